/*
 * Runs the commands of a session against one engine and one host. Choosing a file sets the name
 * from which the caption and the proposed names come; playing draws the page picture that Save and
 * Print then read. Save and Print catch every failure and turn it into a beep and a message, while
 * writeGif() and printPicture() let it through to their caller.
 */
#include "session/session.h"

#include <filesystem>
#include <system_error>

#include "gif/save_picture.h"
#include "platform/bmp.h"
#include "platform/stream.h"
#include "session/ansi_lookup.h"
#include "session/messages.h"
#include "session/name_rules.h"
#include "session/record_options.h"

namespace tapestra::session {

namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  // The error code keeps a failed lookup from throwing: it counts as a file that isn't there.
  return !path.empty() && std::filesystem::exists(path, ec);
}

}  // namespace

Session::Session(Host& host, std::shared_ptr<const GlyphPainter> painter,
                 render::EngineOptions options)
    : host_(host), engine_(host, std::move(painter), options) {}

void Session::chooseFile(const std::string& path) {
  engine_.chooseFile(path);
}

std::string Session::caption() const {
  return std::filesystem::path(fileName()).filename().string();
}

bool Session::choosePreviewedGif(const std::string& gifPath) {
  // When nothing is found the file chosen before stays chosen.
  const auto ansi = findAnsiBeside(gifPath);
  if (!ansi) {
    host_.beep();
    host_.showMessage(kFileNotFoundPrefix + ansiNameBeside(gifPath));
    return false;
  }
  chooseFile(*ansi);
  return true;
}

void Session::open(const std::string& path, std::optional<Size> cell) {
  // The activation gives the cell the probe's size, so it must come before set(), or it would undo
  // the size asked for.
  activate();
  chooseFile(path);
  if (cell) set(cell->width, cell->height);
}

bool Session::checkFileToPlay() {
  if (!exists(fileName())) {
    host_.beep();
    host_.showMessage(kFileNotFound);
    return false;
  }
  host_.setSaveAndPrintEnabled(false);
  return true;
}

std::string Session::proposedPageFileName() const {
  // The qualifier is needed: the bare name would find this member, which takes no argument, and
  // hide the free function.
  return session::proposedPageFileName(caption());
}

void Session::setPageFileName(const std::string& chosen) {
  engine_.setPageFileBase(pageFileBase(chosen));
}

void Session::play() {
  engine_.fitViewToPageImage();
  engine_.play();
}

bool Session::hasPictureToSave() {
  if (!engine_.hasPagePicture()) return false;
  if (const Size size = engine_.pagePictureSize(); size.width == 0 || size.height == 0)
    return false;
  const auto& s = engine_.state();
  // A failed playback counts once it drew one character or finished one page; with both counts at
  // 0 there is nothing to save.
  return !lastPlaybackFailed() || s.charCount > 0 || s.pageCount > 0;
}

std::string Session::proposedSaveName() const {
  return session::proposedSaveName(caption());
}

std::optional<std::string> Session::saveTarget(const std::string& chosen) {
  // The ending is settled before the question, so the file asked about is the one that gets
  // written.
  std::string name = saveFileName(chosen);
  if (exists(name) && !host_.ask(kFileExists)) return std::nullopt;
  return name;
}

std::optional<std::string> Session::recordTarget(const std::string& chosen) {
  if (animationFormatFor(chosen, AnimationFormat::ByName) != AnimationFormat::Webp)
    return saveTarget(chosen);
  if (exists(chosen) && !host_.ask(kFileExists)) return std::nullopt;
  return chosen;
}

void Session::writeGif(const std::string& path) {
  gif::savePictureAsGif(engine_.pagePicture(), path);
}

SaveResult Session::save(const std::string& chosen) {
  try {
    const auto target = saveTarget(chosen);
    if (!target) return SaveResult::Declined;
    // Reached only with a target: a No has already returned Declined, without a beep or message.
    writeGif(*target);
    return SaveResult::Written;
  } catch (...) {
    host_.beep();
    host_.showMessage(kFileError);
    return SaveResult::Failed;
  }
}

Bitmap Session::printPicture() {
  // A bitmap file in memory instead of one in the current folder: nothing there is destroyed,
  // and a read-only folder does not matter.
  MemoryStream file;
  writeBmp(engine_.pagePicture(), file, 24);
  // Writing leaves the position at the end of the stream, so reading must start over from 0.
  file.seek(0);
  return readBmp(file);
}

void Session::print(const std::function<void(const Bitmap&)>& printer) {
  try {
    // The page picture itself keeps its exact colours for a later Save.
    printer(printPicture());
    // Runs only after the printer returned; an exception from the picture or the printer skips it.
    activate();
  } catch (...) {
    host_.beep();
    host_.showMessage(kPrinterError);
  }
}

void Session::setFont(std::shared_ptr<const GlyphPainter> painter, Color foreground,
                      FontStyle style) {
  // If this throws, Save and Print keep the state they had.
  engine_.setFont(std::move(painter), foreground, style);
  host_.setSaveAndPrintEnabled(false);
}

}  // namespace tapestra::session

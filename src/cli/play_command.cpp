// tapestra-cli play FILE [--bmp OUT.bmp] [--display-bmp OUT.bmp] [--save OUT.gif]
//                        [--play-save BASE] [--font NAME|PATH] [--cell WxH] [--slowdown N]
//                        [--stop-at-new-page] [--all-bytes] [--jobs N]

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli/commands.h"
#include "cli/session_args.h"
#include "platform/bmp.h"
#include "platform/str_to_int.h"
#include "platform/terminal_text.h"
#include "session/display_picture.h"
#include "session/headless_host.h"
#include "session/messages.h"
#include "session/session.h"

namespace tapestra::cli {

namespace {

// Plays one file through a session without a window and writes the outputs asked for. The options
// are collected here by the parser and handed to runPlay(), which sets up the host and session,
// opens and plays the file, prints the statistics, then writes the pictures from the state the
// playback left. The host counts page files that could not be written, and that count is turned
// into the exit status at the end. Setup has to come before play(), and the pictures after it.
struct PlayOptions {
  std::string file;
  std::string bmp;
  std::string displayBmp;
  std::string save;
  SessionArgs session;
  std::optional<std::string> slowDown;
  std::optional<std::string> playSaveBase;
  bool stopAtNewPage = false;
};

// The headless host that also counts the page files not written.
class PlayHost : public session::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  // Read by runPlay() after the playback; anything above 0 makes the exit status 1.
  int notWritten = 0;

 protected:
  // Adds the count and leaves the rest of the handling to the base class.
  void pageFileNotWritten(const std::string& path, const std::string& why) override {
    ++notWritten;
    HeadlessHost::pageFileNotWritten(path, why);
  }
};

// As the window's field: at most 10000; a negative value gives no delay.
std::string checkSlowDown(const std::string& text) {
  // "abc" and "10001" are refused, while "10000" and "-5" pass. An empty result tells the parser
  // that the text is accepted.
  const auto v = strToInt(text);
  if (!v) return "\"" + text + "\" is not a number";
  if (*v > 10000) return text + " is more than 10000";
  return {};
}

int runPlay(const PlayOptions& o) {
  const auto painter = fontPainter(o.session.font, "");
  if (!painter) return 2;

  PlayHost host({.playSave = bool(o.playSaveBase), .stopAtNewPage = o.stopAtNewPage});
  host.setPageJobs(o.session.jobs);
  host.setIndexedPageFiles(true);
  session::Session session(host, painter);
  session.engine().setPlayAllBytes(o.session.allBytes);
  // The field's text never changes during the run.
  if (o.slowDown) session.setSlowDown(session::parseSlowDown(*o.slowDown));
  if (o.playSaveBase) session.setPageFileName(*o.playSaveBase);

  std::error_code ec;
  if (std::filesystem::is_directory(o.file, ec)) {
    // The playback fails saying only " Could not complete request.".
    std::fprintf(stderr, "tapestra-cli: %s: is a folder, not a file (batch converts folders)\n",
                 terminalSafe(o.file).c_str());
  }
  try {
    session.open(o.file, o.session.cellSize());
  } catch (const std::exception& e) {
    // As the window's standard error box; the playback then fails on its own.
    std::fprintf(stderr, "tapestra-cli: %s\n", terminalSafe(e.what()).c_str());
  }
  if (!session.checkFileToPlay()) {
    // The window's box names no file; the command line says which.
    std::fprintf(stderr, "tapestra-cli: %s%s\n", session::kFileNotFoundPrefix,
                 terminalSafe(o.file).c_str());
    return 1;
  }
  session.play();

  for (render::Label l :
       {render::Label::Characters, render::Label::Escapes, render::Label::Percent}) {
    if (const auto& text = host.label(l)) std::printf("%s\n", text->c_str());
  }
  std::fflush(stdout);

  int status = session.lastPlaybackFailed() ? 1 : 0;
  // A failed playback that left no picture replaces no file with an empty one.
  const bool picture = session.hasPictureToSave();
  for (const std::string* target : {&o.bmp, &o.save}) {
    if (!target->empty() && !picture)
      std::fprintf(stderr, "tapestra-cli: %s not written: there is no picture\n",
                   terminalSafe(*target).c_str());
  }
  if (!o.bmp.empty() && picture) {
    try {
      writeBmpFile(session.engine().pagePicture(), o.bmp, 24);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli: %s not written: %s\n", terminalSafe(o.bmp).c_str(),
                   terminalSafe(e.what()).c_str());
      status = 1;
    }
  }
  if (!o.displayBmp.empty()) {
    try {
      writeBmpFile(session::displayPicture(session.engine()), o.displayBmp, 24);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli: %s not written: %s\n", terminalSafe(o.displayBmp).c_str(),
                   terminalSafe(e.what()).c_str());
      status = 1;
    }
  }
  if (!o.save.empty() && picture) {
    // Save's naming; an existing file is overwritten, as the headless host answers Yes.
    const auto name = session.saveTarget(o.save);
    try {
      if (name) session.writeGif(*name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli: %s not written: %s\n", terminalSafe(*name).c_str(),
                   terminalSafe(e.what()).c_str());
      status = 1;
    }
  }
  if (host.notWritten > 0) {
    std::fprintf(stderr, "tapestra-cli: %d of %d page files not written\n", host.notWritten,
                 int(session.state().pageCount));
    status = 1;
  }
  return endRun(status);
}

}  // namespace

void addPlayCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<PlayOptions>();
  CLI::App* play = app.add_subcommand(
      "play",
      "Plays FILE as the window's Play command does right after choosing it; prints the "
      "statistics on stdout and every message box on stderr");
  play->add_option("FILE", o->file, "the ANSI file")->required();
  play->add_option("--bmp", o->bmp, "write the final page picture as a 24-bit BMP")
      ->type_name("OUT.bmp");
  play->add_option("--display-bmp", o->displayBmp,
                   "write the display area as the window shows it at the end (the view with the "
                   "page image over it), as a 24-bit BMP")
      ->type_name("OUT.bmp");
  play->add_option("--save", o->save, "write the page picture as one GIF, as Save does")
      ->type_name("OUT.gif");
  play->add_option("--play-save", o->playSaveBase,
                   "write every page as BASE001.gif, BASE002.gif, ... as Play+Save does")
      ->type_name("BASE");
  addSessionOptions(*play, o->session);
  // Added apart from the session options because batch takes those too but defines a --jobs of its
  // own.
  addJobsOption(*play, o->session);
  // Kept as text because the session reads it itself. With N = 4 the wait is 5 x 0.2 = 1 ms per
  // byte, so 10000 bytes take about 10 seconds.
  play->add_option("--slowdown", o->slowDown,
                   "wait (N + 1) x 0.2 ms after each byte, read as the SlowDown field reads it")
      ->type_name("N")
      ->check(CLI::Validator(checkSlowDown, "", "SLOWDOWN"));
  play->add_flag("--stop-at-new-page", o->stopAtNewPage,
                 "show the \"Continue\" question (answered Yes) at every new page");
  play->callback([o, &status] { status = runPlay(*o); });
}

}  // namespace tapestra::cli

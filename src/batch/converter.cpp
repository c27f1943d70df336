#include "batch/converter.h"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "batch/pack_reader.h"
#include "platform/png_file.h"
#include "platform/stream.h"
#include "render/sauce_json.h"
#include "render/sauce_record.h"
#include "session/headless_host.h"
#include "session/session.h"

namespace tapestra::batch {

namespace fs = std::filesystem;

namespace {

struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("stopped") {}
};

// The headless host of one conversion: boxes are kept as the file's messages instead of being
// printed, page files are counted and may be PNG, and a stop request ends the playback.
class BatchHost : public session::HeadlessHost {
 public:
  BatchHost(const Options& o, const std::atomic<bool>& stop)
      : HeadlessHost({.playSave = o.mode == Options::Mode::Pages}), options_(o), stop_(stop) {}

  void beep() override {}
  void refreshPageImage() override {
    if (stop_.load()) throw Stopped();
  }
  void writePageFile(const Bitmap& page, const std::string& path) override {
    if (stop_.load()) throw Stopped();
    if (options_.format == Options::Format::Png) {
      const std::string png = path.substr(0, path.size() - 4) + ".png";
      try {
        writePngFile(page, png);
      } catch (const std::exception& e) {
        pageFileNotWritten(png, e.what());
        throw;
      }
      written.push_back(png);
    } else {
      Host::writePageFile(page, path);
      written.push_back(path);
    }
  }

  std::vector<std::string> messages;
  std::vector<std::string> written;
  int notWritten = 0;
  std::string notWrittenWhy;

 protected:
  void messageBox(const std::string& text) override { messages.push_back(text); }
  void continueBox(const std::string& text) override { messages.push_back(text); }
  void pageFileNotWritten(const std::string& path, const std::string& why) override {
    if (notWritten++ == 0) notWrittenWhy = path + ": " + why;
  }

 private:
  const Options& options_;
  const std::atomic<bool>& stop_;
};

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? s : s.substr(b, e - b + 1);
}

bool newerOrSame(const fs::path& out, const fs::path& in) {
  std::error_code a, b;
  const auto to = fs::last_write_time(out, a), ti = fs::last_write_time(in, b);
  return !a && !b && to >= ti;
}

}  // namespace

const char* statusName(Result::Status s) {
  switch (s) {
    case Result::Status::Done:
      return "ok";
    case Result::Status::Failed:
      return "failed";
    case Result::Status::Skipped:
      return "skipped";
    case Result::Status::Stopped:
      return "stopped";
  }
  return "";
}

Converter::Converter(const Options& options, std::shared_ptr<const GlyphPainter> painter,
                     unsigned worker)
    : options_(options),
      painter_(std::move(painter)),
      copyPath_((options.tempDir / ("member" + std::to_string(worker))).string()) {}

std::string Converter::ending() const {
  return options_.format == Options::Format::Png ? ".png" : ".gif";
}

bool Converter::upToDate(const Item& item) const {
  const std::string base = (options_.outDir / item.outBase).string();
  switch (options_.mode) {
    case Options::Mode::Pages:
      return newerOrSame(base + "001" + ending(), item.source);
    case Options::Mode::Picture:
      return newerOrSame(base + ending(), item.source);
    case Options::Mode::None:
      return false;
  }
  return false;
}

Result Converter::convert(const Item& item, const std::atomic<bool>& stop) {
  Result r;
  if (item.kind == Item::Kind::Refused || item.kind == Item::Kind::Note) {
    r.status = item.kind == Item::Kind::Note ? Result::Status::Skipped : Result::Status::Failed;
    r.message = item.message;
    return r;
  }
  if (options_.skipExisting && upToDate(item)) {
    r.status = Result::Status::Skipped;
    r.message = "outputs are up to date";
    const std::string base = item.outBase;
    if (options_.mode == Options::Mode::Picture) {
      r.outputs.push_back(base + ending());
    } else {
      for (int n = 1; n < 100000; ++n) {
        const std::string num =
            n < 1000 ? std::string(3 - std::to_string(n).size(), '0') + std::to_string(n)
                     : std::to_string(n);
        if (!fs::exists(options_.outDir / (base + num + ending()))) break;
        r.outputs.push_back(base + num + ending());
      }
    }
    return r;
  }
  if (item.kind == Item::Kind::File) return play(item, item.source, stop);
  try {
    extractMember(item.source, item.memberIndex, item.member, copyPath_, options_.maxMemberBytes);
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(copyPath_, ec);
    r.status = Result::Status::Failed;
    r.message = e.what();
    return r;
  }
  r = play(item, copyPath_, stop);
  std::error_code ec;
  fs::remove(copyPath_, ec);
  return r;
}

Result Converter::play(const Item& item, const std::string& source, const std::atomic<bool>& stop) {
  Result r;
  try {
    FileStream in(source, FileStream::Mode::Read);
    r.info = render::sauceInfoJson(item.display, render::readSauce(in));
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
    return r;
  }

  const fs::path base = options_.outDir / item.outBase;
  BatchHost host(options_, stop);
  std::string openError;
  try {
    if (options_.mode != Options::Mode::None) fs::create_directories(base.parent_path());
    session::Session session(host, painter_);
    session.engine().setPlayAllBytes(options_.allBytes);
    if (options_.mode == Options::Mode::Pages) session.setPageFileName(base.string() + ".gif");
    try {
      session.open(source, options_.cell);
    } catch (const std::exception& e) {
      openError = e.what();
    }
    if (!session.checkFileToPlay()) throw std::runtime_error("file not found");
    session.play();
    const bool failed = session.lastPlaybackFailed();
    auto& engine = session.engine();
    r.pages = std::max(0, int(engine.state().PageCount) - host.notWritten);
    if (options_.mode != Options::Mode::Pages) r.pages = engine.state().PageCount;
    if (options_.mode == Options::Mode::Picture && session.hasPictureToSave() && !stop.load()) {
      const std::string path = base.string() + ending();
      if (options_.format == Options::Format::Png) {
        writePngFile(engine.pagePicture(), path);
      } else {
        session.writeGif(path);
      }
      host.written.push_back(path);
    }
    if (failed) {
      r.status = Result::Status::Failed;
      r.message = !openError.empty()       ? openError
                  : !host.messages.empty() ? trimmed(host.messages.back())
                                           : "the playback failed";
    } else if (host.notWritten > 0) {
      r.status = Result::Status::Failed;
      r.message = std::to_string(host.notWritten) + " page file" +
                  (host.notWritten == 1 ? "" : "s") + " not written, " + host.notWrittenWhy;
    }
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
  }
  if (stop.load()) {
    // A file cut short is converted again as a whole when the batch is resumed.
    for (const std::string& p : host.written) {
      std::error_code ec;
      fs::remove(p, ec);
    }
    host.written.clear();
    r.status = Result::Status::Stopped;
    r.message = "stopped";
    r.pages = 0;
  }
  for (const std::string& p : host.written)
    r.outputs.push_back(fs::path(p).lexically_relative(options_.outDir).generic_string());
  return r;
}

}  // namespace tapestra::batch

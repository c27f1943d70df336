#include "batch/converter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "batch/output_names.h"
#include "batch/pack_reader.h"
#include "gif/save_picture.h"
#include "platform/png_file.h"
#include "platform/stream.h"
#include "render/page_canvas.h"
#include "render/sauce_json.h"
#include "render/sauce_record.h"
#include "session/headless_host.h"
#include "session/messages.h"
#include "session/scene_recorder.h"
#include "session/session.h"

namespace tapestra::batch {

namespace fs = std::filesystem;

namespace {

// Outputs go into the batch's own folder: a link or a FIFO found there is not written through.
constexpr auto kInFolder = AtomicFile::Links::Replace;

// The page files of one conversion, written by whichever worker takes them.
struct PageFiles {
  std::mutex m;
  std::condition_variable cv;
  int pending = 0;
  std::vector<std::string> written;
  int notWritten = 0;
  std::string notWrittenWhy;

  void finished(const std::string& path, const char* error) {
    std::lock_guard lock(m);
    if (error) {
      if (notWritten++ == 0) notWrittenWhy = path + ": " + error;
    } else {
      written.push_back(path);
    }
    --pending;
    cv.notify_all();
  }
  // Helps with queued pages (this file's or others') until every page of this file is done.
  void waitForAll(PageJobs* jobs) {
    for (;;) {
      {
        std::unique_lock lock(m);
        if (pending == 0) return;
      }
      if (!jobs || !jobs->runOne()) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return pending == 0; });
      }
    }
  }
};

// The headless host of one conversion, and its page sink: boxes are kept as the file's messages,
// page files may be PNG
// and are handed to the shared queue, and a stop request ends the playback. GIF pages are converted
// to colour indexes straight from the lazy page, so neither their pixels nor a copy of them are
// written.
class BatchHost : public session::CollectingHost, public render::PageSink {
 public:
  BatchHost(const Options& o, Options::Mode mode, const std::atomic<bool>& stop, PageJobs* jobs,
            bool longFile, PageScratch& scratch, const Converter::TakenNames* taken)
      : CollectingHost({.playSave = mode == Options::Mode::Pages}),
        options_(o),
        stop_(stop),
        jobs_(jobs),
        longFile_(longFile),
        scratch_(scratch),
        taken_(taken) {}

  render::PageSink& pageSink() override { return *this; }
  void refreshPageImage() override { stopIfRequested(); }
  void writeCanvasPageFile(render::PageCanvas& page, const std::string& gifPath) override {
    if (options_.format == Options::Format::Png || !page.isDevice()) {
      PageSink::writeCanvasPageFile(page, gifPath);  // the picture, to writePageFile
      return;
    }
    if (stopIfRequested()) return;
    {
      std::lock_guard lock(files.m);
      ++files.pending;
    }
    if (refusedAsTaken(gifPath)) return;
    std::optional<PageBuffer> buffer = jobs_ ? jobs_->reserve(longFile_) : std::nullopt;
    gif::IndexedPicture& indexes = buffer ? buffer->indexes : scratch_.indexes;
    try {
      scratch_.indexer.index(page, indexes);
    } catch (const std::exception& e) {
      if (buffer) jobs_->unreserve(std::move(*buffer));
      return files.finished(gifPath, e.what());
    }
    auto job = [this, path = gifPath](gif::IndexedPicture& picture) {
      if (stop_.load()) return files.finished(path, "stopped");
      try {
        gif::PendingGifFile(picture, path, kInFolder).commit();  // as Play+Save writes it
        files.finished(path, nullptr);
      } catch (const std::exception& e) {
        files.finished(path, e.what());
      }
    };
    if (!buffer) return job(indexes);
    jobs_->queue([job = std::move(job)](PageBuffer& b) { job(b.indexes); }, std::move(*buffer));
  }
  void writePageFile(const Bitmap& page, const std::string& gifPath) override {
    if (stopIfRequested()) return;
    const bool png = options_.format == Options::Format::Png;
    std::string path = png ? gifPath.substr(0, gifPath.size() - 4) + ".png" : gifPath;
    {
      std::lock_guard lock(files.m);
      ++files.pending;
    }
    if (refusedAsTaken(path)) return;
    auto job = [this, path = std::move(path), png](const Bitmap& picture) {
      if (stop_.load()) return files.finished(path, "stopped");
      try {
        if (png) {
          writePngFile(picture, path, kInFolder);
        } else {
          gif::savePictureAsGif(picture, path, kInFolder);  // as Play+Save writes it
        }
        files.finished(path, nullptr);
      } catch (const std::exception& e) {
        files.finished(path, e.what());
      }
    };
    std::optional<PageBuffer> buffer = jobs_ ? jobs_->reserve(longFile_) : std::nullopt;
    if (!buffer) return job(page);
    buffer->pixels = page;  // the same size as the buffer's last page: its storage is used again
    jobs_->queue([job = std::move(job)](PageBuffer& b) { job(b.pixels); }, std::move(*buffer));
  }

  PageFiles files;

 private:
  // A stop request ends the playback as Esc does; the files of a stopped input are removed.
  bool stopIfRequested() {
    if (!stop_.load()) return false;
    requestStop();
    return true;
  }
  // A page file an earlier input of the batch wrote is kept and this page reported instead.
  bool refusedAsTaken(const std::string& path) {
    if (!taken_) return false;
    const std::string rel = fs::path(path).lexically_relative(options_.outDir).generic_string();
    const auto it = taken_->byName.find(comparedName(rel, taken_->foldCase));
    if (it == taken_->byName.end()) return false;
    files.finished(path, ("a page file of " + it->second + " has that name, kept").c_str());
    return true;
  }

  const Options& options_;
  const std::atomic<bool>& stop_;
  PageJobs* jobs_;
  bool longFile_;
  PageScratch& scratch_;
  const Converter::TakenNames* taken_;
};

bool newerOrSame(const fs::path& out, const fs::path& in) {
  std::error_code a, b;
  const auto to = fs::last_write_time(out, a), ti = fs::last_write_time(in, b);
  return !a && !b && to >= ti;
}

// Page files as Play+Save numbers them: 001 to 999, then 1000 and up.
std::string pageNumber(int n) {
  const std::string digits = std::to_string(n);
  return n < 1000 ? std::string(3 - digits.size(), '0') + digits : digits;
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
                     unsigned worker, PageJobs* pages)
    : options_(options),
      painter_(std::move(painter)),
      copyPath_(copyPath(options, worker).string()),
      pages_(pages) {}

fs::path Converter::copyPath(const Options& options, unsigned worker) {
  return options.tempDir / ("member" + std::to_string(worker));
}

std::string Converter::ending() const {
  return options_.format == Options::Format::Png ? ".png" : ".gif";
}

std::string Converter::recordEnding() const {
  return options_.record.format == session::AnimationFormat::Webp ? ".play.webp" : ".play.gif";
}

std::optional<std::vector<std::string>> Converter::upToDate(const Item& item,
                                                            const std::string& source,
                                                            const std::atomic<bool>& stop,
                                                            int& pages) {
  const fs::path& dir = options_.outDir;
  const auto present = [&](const std::vector<std::string>& outputs) {
    return std::all_of(outputs.begin(), outputs.end(), [&](const std::string& o) {
      // A page an earlier input has written is not this file's.
      if (taken_ && taken_->byName.count(comparedName(o, taken_->foldCase))) return false;
      return newerOrSame(dir / o, item.source);
    });
  };
  std::vector<std::string> outputs;
  switch (options_.mode) {
    case Options::Mode::Picture:
      outputs.push_back(item.outBase + ending());
      break;
    case Options::Mode::Record:
      outputs.push_back(item.outBase + recordEnding());
      break;
    case Options::Mode::Render:
      outputs.push_back(item.outBase + ending());
      if (!present(outputs)) return std::nullopt;
      return outputs;
    case Options::Mode::Pages:
      outputs.push_back(item.outBase + "001" + ending());
      break;
    case Options::Mode::None:
      return std::nullopt;
  }
  if (!present(outputs)) return std::nullopt;
  // A file whose playback fails is converted again, so the batch says again that it failed. The
  // pages of a file are written in any order, so a batch killed in the middle of one may have
  // left some of them: only the playback says how many there must be.
  const Result count = play(item, source, stop, Options::Mode::None);
  if (count.status != Result::Status::Done) return std::nullopt;
  // As a conversion counts them: the page files, or the pages the playback filled.
  pages = count.pages;
  if (options_.mode == Options::Mode::Pages) {
    outputs.clear();
    for (int n = 1; n <= count.pages; ++n)
      outputs.push_back(item.outBase + pageNumber(n) + ending());
    if (!present(outputs)) return std::nullopt;
  }
  return outputs;
}

Result Converter::convert(const Item& item, const std::atomic<bool>& stop, bool longFile) {
  longFile_ = longFile;
  Result r;
  if (item.kind == Item::Kind::Refused || item.kind == Item::Kind::Note) {
    r.status = item.kind == Item::Kind::Note ? Result::Status::Skipped : Result::Status::Failed;
    r.message = item.message;
    return r;
  }
  if (item.kind == Item::Kind::File) return convertFrom(item, item.source, stop);
  try {
    std::string copy = copyPath_;
    if (members_) {
      copy = members_->fetch(item);
    } else {
      extractMember(item.source, item.memberIndex, item.member, copy, options_.maxMemberBytes);
    }
    r = convertFrom(item, copy, stop);
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
  }
  if (members_) {
    members_->release(item);
  } else {
    std::error_code ec;
    fs::remove(copyPath_, ec);
  }
  return r;
}

Result Converter::convertFrom(const Item& item, const std::string& source,
                              const std::atomic<bool>& stop) {
  if (options_.skipExisting) {
    int pages = 0;
    if (auto outputs = upToDate(item, source, stop, pages)) {
      Result r;
      r.status = Result::Status::Skipped;
      r.pages = pages;
      r.message = "outputs are up to date";
      r.outputs = std::move(*outputs);
      try {
        FileStream in(source, FileStream::Mode::Read);
        r.info = render::sauceInfoJson(item.display, render::readSauce(in));
      } catch (const std::exception&) {
      }
      return r;
    }
  }
  if (options_.mode == Options::Mode::Render) return renderScene(item, source, stop);
  return play(item, source, stop, options_.mode);
}

Result Converter::renderScene(const Item& item, const std::string& source,
                              const std::atomic<bool>& stop) {
  Result r;
  const fs::path path = options_.outDir / (item.outBase + ending());
  try {
    session::SceneOptions options = options_.scene;
    // A member's private copy has a name of its own: the member's ending tells the format.
    if (options.typeName.empty()) options.typeName = item.member;
    session::SceneBuilder scene(source, options);
    r.info = render::sauceInfoJson(item.display, scene.sauce());
    // Read in steps, so that Ctrl-C stops a long piece between them.
    while (scene.step(1 << 16)) {
      if (stop.load()) break;
    }
    if (stop.load()) {
      r.status = Result::Status::Stopped;
      r.message = "stopped";
      return r;
    }
    fs::create_directories(path.parent_path());
    const auto format = options_.format == Options::Format::Png ? session::PictureFormat::Png
                                                                : session::PictureFormat::Gif;
    // One thread a file: the batch's workers already keep the cores busy.
    const session::ScenePicture picture =
        session::writeScenePicture(scene, options_.renderScale, format, path.string(), 1);
    const canvas::ArtHints& hints = scene.hints();
    r.render = {{"columns", hints.columns},   {"ice", hints.ice},
                {"spacing", hints.spacing},   {"aspect", hints.legacyAspect},
                {"font", hints.font},         {"scale", options_.renderScale},
                {"width", picture.width},     {"height", picture.height},
                {"colours", picture.colours}, {"warnings", hints.warnings}};
    r.outputs.push_back(path.lexically_relative(options_.outDir).generic_string());
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
  }
  return r;
}

Result Converter::recordScene(const Item& item, const std::string& source,
                              const std::atomic<bool>& stop, Result r) {
  const std::string path = (options_.outDir / item.outBase).string() + recordEnding();
  try {
    session::SceneOptions scene = options_.scene;
    if (scene.typeName.empty()) scene.typeName = item.member;
    session::SceneRecordControl control;
    control.stop = [&](std::int64_t) { return stop.load(); };
    fs::create_directories(fs::path(path).parent_path());
    session::recordScene(source, scene, path, options_.record, control, kInFolder);
    if (stop.load()) {
      std::error_code ec;
      fs::remove(path, ec);
      r.status = Result::Status::Stopped;
      r.message = "stopped";
      return r;
    }
    r.outputs.push_back(fs::path(path).lexically_relative(options_.outDir).generic_string());
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
  }
  return r;
}

Result Converter::play(const Item& item, const std::string& source, const std::atomic<bool>& stop,
                       Options::Mode mode) {
  Result r;
  // The page draws ANSI and plain text: the other formats' bytes played as text would be a
  // picture of garbage reported as converted.
  canvas::ArtFormat format = canvas::ArtFormat::Ansi;
  try {
    FileStream in(source, FileStream::Mode::Read);
    const render::SauceInfo sauce = render::readSauce(in);
    r.info = render::sauceInfoJson(item.display, sauce);
    if (mode != Options::Mode::None)
      format = options_.scene.format
                   ? *options_.scene.format
                   : session::sceneFormat(in, sauce, item.member.empty() ? source : item.member);
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
    return r;
  }
  if (format != canvas::ArtFormat::Ansi && format != canvas::ArtFormat::Ascii) {
    if (mode == Options::Mode::Record && options_.sceneRecordings)
      return recordScene(item, source, stop, r);
    r.status = Result::Status::Failed;
    r.message = std::string(canvas::formatTitle(format)) +
                " art: pages, pictures and recordings draw ANSI only; --render draws it";
    return r;
  }

  const fs::path base = options_.outDir / item.outBase;
  BatchHost host(options_, mode, stop, pages_, longFile_, scratch_, taken_);
  std::string openError;
  try {
    if (mode != Options::Mode::None) fs::create_directories(base.parent_path());
    session::Session session(host, painter_);
    session.engine().setPlayAllBytes(options_.allBytes);
    if (mode == Options::Mode::Pages) session.setPageFileName(base.string() + ".gif");
    try {
      session.open(source, options_.cell);
    } catch (const std::exception& e) {
      openError = e.what();
    }
    if (!session.checkFileToPlay()) throw std::runtime_error("file not found");
    if (mode == Options::Mode::Record) {
      // As tapestra-cli record writes it; a playback that fails still gives its animation.
      const std::string path = base.string() + recordEnding();
      session::recordFile(
          session, path, options_.record,
          [&](const session::RecordProgress&) {
            if (stop.load()) session.engine().requestStop();
          },
          kInFolder);
      std::lock_guard lock(host.files.m);
      host.files.written.push_back(path);
    } else {
      session.play();
    }
    host.files.waitForAll(pages_);
    const bool failed = session.lastPlaybackFailed();
    auto& engine = session.engine();
    // Without Play+Save the count holds the pages that filled up, not the one the file ends on.
    const int count = engine.state().pageCount;
    r.pages = mode == Options::Mode::Pages ? std::max(0, count - host.files.notWritten)
                                           : count + (failed ? 0 : 1);
    if (mode == Options::Mode::Picture && session.hasPictureToSave() && !stop.load()) {
      const std::string path = base.string() + ending();
      if (options_.format == Options::Format::Png) {
        writePngFile(engine.pagePicture(), path, kInFolder);
      } else {
        gif::savePictureAsGif(engine.pagePicture(), path, kInFolder);  // as Save writes it
      }
      std::lock_guard lock(host.files.m);
      host.files.written.push_back(path);
    }
    if (failed) {
      r.status = Result::Status::Failed;
      r.message = session::playbackFailure(openError, host.messages);
    } else if (host.files.notWritten > 0) {
      r.status = Result::Status::Failed;
      r.message = std::to_string(host.files.notWritten) + " page file" +
                  (host.files.notWritten == 1 ? "" : "s") + " not written, " +
                  host.files.notWrittenWhy;
    }
  } catch (const std::exception& e) {
    r.status = Result::Status::Failed;
    r.message = e.what();
  }
  host.files.waitForAll(pages_);  // the queued pages refer to this host
  if (stop.load()) {
    // A file cut short is converted again as a whole when the batch is resumed.
    for (const std::string& p : host.files.written) {
      std::error_code ec;
      fs::remove(p, ec);
    }
    host.files.written.clear();
    r.status = Result::Status::Stopped;
    r.message = "stopped";
    r.pages = 0;
  }
  // In page order, however the workers happened to finish them: 999 comes before 1000.
  std::sort(host.files.written.begin(), host.files.written.end(),
            [](const std::string& a, const std::string& b) {
              return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
  for (const std::string& p : host.files.written)
    r.outputs.push_back(fs::path(p).lexically_relative(options_.outDir).generic_string());
  return r;
}

}  // namespace tapestra::batch

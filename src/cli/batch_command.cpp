// tapestra-cli batch INPUT... --out DIR [--pages | --picture | --record] [--index]
//                   [--format gif|png] [-j N] [--skip-existing] [--match GLOB]
//                   [--baud N] [--fps N] [--hold S] [--loop N]
//                   [--font ...] [--cell WxH] [--all-bytes]

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/member_feed.h"
#include "batch/memory_budget.h"
#include "batch/output_names.h"
#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/record_args.h"
#include "cli/scene_args.h"
#include "cli/session_args.h"
#include "platform/atomic_file.h"
#include "platform/cleanup_registry.h"
#include "platform/cpu_count.h"
#include "platform/leftovers.h"
#include "platform/terminal_text.h"

namespace tapestra::cli {

namespace {

namespace fs = std::filesystem;

struct BatchArgs {
  std::vector<std::string> inputs;
  std::string out;
  bool pages = false, picture = false, record = false, render = false, index = false,
       skipExisting = false;
  SceneArgs scene;
  int scale = 1;
  std::string format;  // empty: png with --render, else gif
  unsigned jobs = unsigned(usableCores());
  std::vector<std::string> globs;
  RecordArgs recorder;
  SessionArgs session;
};

class Progress {
 public:
  Progress(std::size_t total, std::int64_t totalBytes) : total_(total), totalBytes_(totalBytes) {}

  void finished(const batch::Item& item, const batch::Result& r) {
    ++done_;
    using S = batch::Result::Status;
    if (r.status != S::Skipped) pages_ += r.pages;  // the pages written by this run
    bytes_ += item.bytes;
    if (r.status == S::Failed) ++failed_;
    if (r.status == S::Skipped) ++skipped_;
    if (r.status == S::Stopped) --done_;
    if ((r.status == S::Failed ||
         (r.status == S::Skipped && item.kind == batch::Item::Kind::Note))) {
      std::lock_guard lock(print_);
      line_.clear();
      std::fprintf(stderr, "%s: %s\n", terminalSafe(item.display).c_str(),
                   terminalSafe(r.message).c_str());
    }
  }

  // On a terminal, rewrites the progress line five times a second until stopShowing().
  void showWhileRunning() {
    if (!line_.on()) return;
    std::unique_lock lock(print_);
    while (!stopShowing_) {
      const double s = seconds();
      const double rate = s > 0 ? double(bytes_.load()) / s : 0;
      const double left = rate > 0 ? double(totalBytes_ - bytes_.load()) / rate : 0;
      char text[160];
      std::snprintf(text, sizeof text, "%zu/%zu files, %lld pages, %.1f MB/s, %.0f s left",
                    done_.load(), total_, (long long)pages_.load(), rate / 1e6, left);
      line_.show(text);
      wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopShowing_; });
    }
    line_.clear();
  }
  // Ends showWhileRunning() at once, not at its next line.
  void stopShowing() {
    {
      std::lock_guard lock(print_);
      stopShowing_ = true;
    }
    wake_.notify_all();
  }
  bool showsProgress() const { return line_.on(); }

  void summary() const {
    if (stopRequested.load())
      std::fprintf(stderr, "stopped: %zu of %zu files done\n", done_.load(), total_);
    std::fprintf(stderr, "%zu files, %lld pages, %zu failed, %zu skipped in %.1f s\n", done_.load(),
                 (long long)pages_.load(), failed_.load(), skipped_.load(), seconds());
  }
  bool anyFailed() const { return failed_.load() > 0; }

 private:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  std::size_t total_;
  std::int64_t totalBytes_;
  ProgressLine line_;
  bool stopShowing_ = false;
  std::mutex print_;
  std::condition_variable wake_;
  std::atomic<std::size_t> done_{0}, failed_{0}, skipped_{0};
  std::atomic<std::int64_t> pages_{0}, bytes_{0};
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void writeIndex(const fs::path& path, const std::vector<batch::Item>& items,
                const std::vector<std::optional<batch::Result>>& results) {
  AtomicFile file(path.string());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!results[i] || results[i]->status == batch::Result::Status::Stopped) continue;
    const std::string line =
        batch::indexLine(items[i], *results[i])
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
        "\n";
    file.stream().write(line.data(), line.size());
  }
  file.commit();
}

int runBatch(const BatchArgs& args) {
  BatchArgs a = args;
  if (a.record && !a.format.empty() && a.format != "gif") {
    std::fprintf(stderr,
                 "tapestra-cli batch: --format %s: a recording is an animated GIF, --format is "
                 "for --pages and --picture\n",
                 a.format.c_str());
    return 2;
  }
  const auto painter = fontPainter(a.session.font, " batch");
  if (!painter) return 2;

  batch::Options o;
  o.outDir = a.out;
  o.mode = a.picture             ? batch::Options::Mode::Picture
           : a.record            ? batch::Options::Mode::Record
           : a.render            ? batch::Options::Mode::Render
           : a.pages || !a.index ? batch::Options::Mode::Pages
                                 : batch::Options::Mode::None;
  // The page draws ANSI only: a folder's or a pack's other formats are taken by --render (and the
  // index alone); named files of those formats are told why they are not drawn.
  const bool pageModes = o.mode == batch::Options::Mode::Picture ||
                         o.mode == batch::Options::Mode::Record ||
                         o.mode == batch::Options::Mode::Pages;
  const std::string format = !a.format.empty() ? a.format : a.render ? "png" : "gif";
  o.format = format == "png" ? batch::Options::Format::Png : batch::Options::Format::Gif;
  o.record = a.recorder.options();
  o.skipExisting = a.skipExisting;
  o.allBytes = a.session.allBytes;
  o.cell = a.session.cellSize();
  o.scene.hints = a.scene.choices();
  o.scene.format = a.scene.format();
  // --font is the batch's own: with --render it names the scene's font, auto when absent.
  o.scene.hints.font = a.session.font.value_or("auto");
  o.scene.allBytes = a.session.allBytes;
  o.renderScale = a.scale;

  std::error_code ec;
  fs::create_directories(o.outDir, ec);
  if (ec || !fs::is_directory(o.outDir)) {
    std::fprintf(stderr, "tapestra-cli batch: %s: %s\n", terminalSafe(a.out).c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 1;
  }
  if (o.mode == batch::Options::Mode::None && a.format != "gif") {
    std::fprintf(stderr,
                 "tapestra-cli batch: --format %s: --index alone writes only the index; add "
                 "--pages or --picture for the pictures\n",
                 a.format.c_str());
  }
  // Caught from here on: a signal removes the private folder and the temporaries with it.
  const cleanup::StopRequests stopRequests;
  PrivateFolder temp("tapestra-batch");
  if (temp.empty()) {
    std::fprintf(stderr, "tapestra-cli batch: %s\n", terminalSafe(temp.error()).c_str());
    return 1;
  }
  o.tempDir = temp.path();
  // Large cells make pictures of a gigabyte: as many workers as the memory holds.
  const Size probe = painter->probeSize();
  const Size cell = o.cell.value_or(Size{probe.width, probe.height});
  const std::int64_t budget = batch::memoryBudget();
  const std::int64_t perWorker = batch::workerBytes(cell);
  if (const unsigned fit = batch::workersWithin(budget, perWorker, a.jobs); fit < a.jobs) {
    std::fprintf(stderr,
                 "tapestra-cli batch: cells of %dx%d take up to %lld MB per worker: %u worker%s "
                 "instead of %u, within %lld MB (half the memory available)\n",
                 cell.width, cell.height, static_cast<long long>(perWorker >> 20), fit,
                 fit == 1 ? "" : "s", a.jobs, static_cast<long long>(budget >> 20));
    a.jobs = fit;
  }

  // Every file gets a session of its own, with a page picture and a view of a megabyte each (8 x
  // 16 font) and a cell cache. Where the pictures are drawn whole (PNG pages, pictures,
  // recordings) their storage stays in the workers' heaps between files: fresh pages from the
  // system for each file would cost more in page faults than the playback. GIF pages (and the
  // index alone) read the lazy page cell by cell and hardly touch its pixels: there a picture
  // (a quarter megabyte or more) is mapped on its own, so only the pages that settled cells wrote
  // are faulted in, and it goes back to the system in the worker that frees it. Kept in the heaps
  // it was cleared for every file, and on 15 cores the 50 MB of heaps were then given back at
  // the process's exit, on one core, in 10 ms.
  const bool lazyPictures =
      o.mode == batch::Options::Mode::None ||
      (o.mode == batch::Options::Mode::Pages && o.format == batch::Options::Format::Gif);
  ::mallopt(M_MMAP_THRESHOLD, lazyPictures ? 256 << 10 : 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);

  o.foldCase = batch::foldsCase(o.outDir);
  const auto items = batch::collectInputs(
      a.inputs, batch::NameFilter(a.globs, /*ansiOnly=*/pageModes), o.maxMemberBytes, o.foldCase);
  // Temporaries a killed batch left in the output folders go, unless a writer is busy there now.
  {
    std::set<fs::path> folders{o.outDir};
    for (const auto& i : items)
      if (!i.outBase.empty()) folders.insert((o.outDir / i.outBase).parent_path());
    removeLeftoverTemporaries({folders.begin(), folders.end()});
  }
  std::int64_t totalBytes = 0;
  for (const auto& i : items) totalBytes += i.bytes;
  Progress progress(items.size(), totalBytes);
  std::thread shower;
  if (progress.showsProgress()) shower = std::thread([&] { progress.showWhileRunning(); });
  const auto results = batch::runBatch(
      items, o, painter, a.jobs, stopRequested,
      [&](std::size_t i, const batch::Result& r) { progress.finished(items[i], r); });
  progress.stopShowing();
  if (shower.joinable()) shower.join();

  int status = progress.anyFailed() || stopRequested.load() ? 1 : 0;
  if (a.index) {
    try {
      writeIndex(o.outDir / "index.jsonl", items, results);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli batch: %s\n", terminalSafe(e.what()).c_str());
      status = 1;
    }
  }
  temp.remove();
  progress.summary();
  return endRun(status);
}

}  // namespace

void addBatchCommand(CLI::App& app, int& status) {
  auto a = std::make_shared<BatchArgs>();
  CLI::App* cmd = app.add_subcommand(
      "batch",
      "Converts files, folders (walked recursively) and art packs (ZIP, LHA, RAR, 7z, tar; ARJ "
      "only where libarchive reads it, not Debian 12's) into "
      "DIR in parallel, outputs named after the inputs; one line per failed file, then a summary");
  cmd->add_option("INPUT", a->inputs, "ANSI files, folders and packs")->required();
  cmd->add_option("--out", a->out, "the folder the outputs go to (made when missing)")
      ->required()
      ->type_name("DIR");
  auto* pages = cmd->add_flag("--pages", a->pages,
                              "every page as NAME001.gif, NAME002.gif, ... as Play+Save (default)");
  auto* picture = cmd->add_flag("--picture", a->picture, "one picture per file, NAME.gif, as Save");
  auto* record = cmd->add_flag("--record", a->record,
                               "the playback's animation per file, NAME.play.gif, as record writes "
                               "it with --baud, --fps, --hold and --loop");
  auto* render = cmd->add_flag("--render", a->render,
                               "the whole piece as one picture per file, NAME.png, as render "
                               "draws it with --columns, --ice, --spacing, --aspect, --font and "
                               "--scale (--format gif for NAME.gif)");
  pages->excludes(picture)->excludes(record)->excludes(render);
  picture->excludes(record)->excludes(render);
  record->excludes(render);
  addSceneOptions(*cmd, a->scene, /*withFont=*/false);
  cmd->add_option("--scale", a->scale, "with --render: every pixel drawn as N x N pixels (1 to 8)")
      ->type_name("N")
      ->check(CLI::Range(1, canvas::kMaxScale));
  cmd->add_flag("--index", a->index,
                "one JSON line per file into DIR/index.jsonl (alone: only the index)");
  cmd->add_option(
         "--format", a->format,
         "gif or png, for pages and pictures (default gif) and with --render (default png)")
      ->check(CLI::IsMember({"gif", "png"}));
  cmd->add_option("-j,--jobs", a->jobs, "workers, each playing one file at a time (default: cores)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_flag(
      "--skip-existing", a->skipExisting,
      "skip a file whose outputs are present and newer than it (resumes a stopped batch)");
  cmd->add_option("--match", a->globs,
                  "also take files and members whose name matches GLOB (besides .ans .asc .diz "
                  ".nfo .ice .drk .bin .xb .adf .idf .pcb .tnd .avt)")
      ->type_name("GLOB");
  addRecordOptions(*cmd, a->recorder);
  addSessionOptions(*cmd, a->session);
  cmd->callback([a, &status] { status = runBatch(*a); });
}

}  // namespace tapestra::cli

// tapestra-cli site INPUT... --out DIR [-j N] [--skip-existing] [--record]: a static web
// gallery of files, folders and packs, drawn by the batch's workers as render draws them.

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/pack_reader.h"
#include "batch/site_pages.h"
#include "cli/commands.h"
#include "cli/session_args.h"
#include "platform/atomic_file.h"
#include "platform/stream.h"

namespace tapestra::cli {

namespace {

namespace fs = std::filesystem;

struct SiteArgs {
  std::vector<std::string> inputs;
  std::string out;
  unsigned jobs = 0;
  bool skipExisting = false;
  bool record = false;
};

std::atomic<bool> stopRequested{false};

// The first Ctrl-C stops after the pieces in progress; a second ends the program at once.
// Temporaries go in both cases.
extern "C" void onSiteStop(int sig) {
  AtomicFile::removeTemporaryFiles();
  if (stopRequested.exchange(true)) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

unsigned usableCores() {
  cpu_set_t cpus;
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
  return 1;
}

// A line rewritten on a terminal: pieces done of all, in the step named.
class SiteProgress {
 public:
  explicit SiteProgress(std::size_t total) : total_(total), tty_(::isatty(STDERR_FILENO) == 1) {}
  void step(const char* what) {
    what_ = what;
    done_ = 0;
  }
  void finished(const batch::Item& item, const batch::Result& r) {
    std::lock_guard lock(m_);
    ++done_;
    if (r.status == batch::Result::Status::Failed) {
      clear();
      std::fprintf(stderr, "%s: %s\n", item.display.c_str(), r.message.c_str());
    }
    if (tty_) {
      std::fprintf(stderr, "\r%s: %zu/%zu\x1b[K", what_, done_, total_);
      shown_ = true;
    }
  }
  void clear() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
    shown_ = false;
  }

 private:
  std::size_t total_;
  bool tty_;
  bool shown_ = false;
  const char* what_ = "";
  std::size_t done_ = 0;
  std::mutex m_;
};

// The size a PNG file says it has (its IHDR), or 0 x 0.
std::pair<int, int> pngSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 0};
  const auto be = [&](int at) {
    return int(std::uint32_t(h[at]) << 24 | std::uint32_t(h[at + 1]) << 16 |
               std::uint32_t(h[at + 2]) << 8 | h[at + 3]);
  };
  return {be(16), be(20)};
}

bool upToDate(const fs::path& copy, const std::string& source) {
  std::error_code ec;
  const auto a = fs::last_write_time(copy, ec);
  if (ec) return false;
  const auto b = fs::last_write_time(source, ec);
  return !ec && a >= b;
}

// The original bytes beside the pictures, for the piece's link: a file copied, a member taken
// out of its pack, each through a temporary name.
void copyOriginal(const batch::Item& item, const fs::path& copy, std::int64_t maxBytes) {
  std::error_code ec;
  fs::create_directories(copy.parent_path(), ec);
  if (item.kind == batch::Item::Kind::Member) {
    std::string temp = (copy.parent_path() / ".member-XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw StreamError("Cannot write into " + copy.parent_path().string());
    ::close(fd);
    try {
      batch::extractMember(item.source, item.memberIndex, item.member, temp, maxBytes);
    } catch (...) {
      fs::remove(temp, ec);
      throw;
    }
    fs::rename(temp, copy, ec);
    if (ec) {
      fs::remove(temp, ec);
      throw StreamError("Cannot write \"" + copy.string() + "\"");
    }
    return;
  }
  FileStream in(item.source, FileStream::Mode::Read);
  AtomicFile out(copy.string());
  std::vector<char> buffer(1 << 16);
  while (const std::size_t n = in.read(buffer.data(), buffer.size()))
    out.stream().write(buffer.data(), n);
  out.commit();
}

std::string packOf(const batch::Item& item) {
  if (item.member.empty()) return {};
  const std::string& d = item.display;
  if (d.size() > item.member.size() + 1 &&
      d.compare(d.size() - item.member.size(), item.member.size(), item.member) == 0)
    return d.substr(0, d.size() - item.member.size() - 1);
  return fs::path(item.source).filename().string();
}

int runSite(const SiteArgs& a) {
  const auto started = std::chrono::steady_clock::now();
  const fs::path dir = a.out;
  std::error_code ec;
  fs::create_directories(dir / "art", ec);
  if (ec || !fs::is_directory(dir / "art")) {
    std::fprintf(stderr, "tapestra-cli site: %s: %s\n", a.out.c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 1;
  }
  std::string temp = (fs::temp_directory_path(ec) / "tapestra-site-XXXXXX").string();
  if (!::mkdtemp(temp.data())) {
    std::fprintf(stderr, "tapestra-cli site: no private temporary folder in %s\n",
                 fs::temp_directory_path(ec).c_str());
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = onSiteStop;
  sigemptyset(&sa.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  sigaction(SIGINT, &sa, &oldInt);
  sigaction(SIGTERM, &sa, &oldTerm);

  batch::Options o;
  o.outDir = dir / "art";
  o.mode = batch::Options::Mode::Render;
  o.format = batch::Options::Format::Png;
  o.skipExisting = a.skipExisting;
  o.tempDir = temp;
  const unsigned workers = a.jobs ? a.jobs : usableCores();

  const auto items = batch::collectInputs(a.inputs, batch::NameFilter(), o.maxMemberBytes);
  SiteProgress progress(items.size());
  progress.step("pictures");
  const auto pictures = batch::runBatch(
      items, o, nullptr, workers, stopRequested,
      [&](std::size_t i, const batch::Result& r) { progress.finished(items[i], r); });
  std::vector<std::optional<batch::Result>> animations(items.size());
  if (a.record && !stopRequested.load()) {
    const auto painter = fontPainter(std::nullopt, " site");
    if (!painter) return 1;
    batch::Options r = o;
    r.mode = batch::Options::Mode::Record;
    r.record.format = session::AnimationFormat::Webp;
    progress.step("animations");
    // A recording's failure is told, and the piece keeps its picture.
    animations = batch::runBatch(
        items, r, painter, workers, stopRequested,
        [&](std::size_t i, const batch::Result& res) { progress.finished(items[i], res); });
  }
  progress.clear();

  // A refused member is told only by its display name: it goes under the pack it names.
  std::vector<std::string> packs;
  for (const batch::Item& item : items)
    if (item.kind == batch::Item::Kind::Member) packs.push_back(packOf(item));
  const auto refusedPlace = [&](const batch::Item& item, batch::SitePiece& p) {
    for (const std::string& pack : packs)
      if (item.display.size() > pack.size() + 1 &&
          item.display.compare(0, pack.size(), pack) == 0 && item.display[pack.size()] == '/') {
        p.pack = pack;
        p.name = fs::path(item.display.substr(pack.size() + 1)).filename().string();
        return;
      }
    p.name = fs::path(item.display).filename().string();
  };

  std::size_t failed = 0, skipped = 0;
  std::vector<batch::SitePiece> pieces;
  for (std::size_t i = 0; i < items.size() && !stopRequested.load(); ++i) {
    const batch::Item& item = items[i];
    const auto& result = pictures[i];
    if (item.kind == batch::Item::Kind::Note || !result) continue;
    if (result->status == batch::Result::Status::Stopped) continue;
    batch::SitePiece p;
    const std::string own = item.member.empty() ? item.source : item.member;
    p.name = fs::path(own).filename().string();
    p.pack = packOf(item);
    if (item.kind == batch::Item::Kind::Refused) refusedPlace(item, p);
    if (p.name.empty()) p.name = item.display;
    p.info = result->info;
    // A refused item has no outputs of its own: its page is named by its place in the list.
    p.page = item.outBase.empty() ? "refused/" + std::to_string(i + 1) + ".html"
                                  : "art/" + item.outBase + ".html";
    if (result->status == batch::Result::Status::Failed) {
      ++failed;
      p.failure = result->message;
    } else {
      if (result->status == batch::Result::Status::Skipped) ++skipped;
      p.picture = "art/" + item.outBase + ".png";
      std::tie(p.width, p.height) = pngSize(dir / p.picture);
    }
    const auto& anim = animations[i];
    if (anim && anim->status != batch::Result::Status::Failed &&
        anim->status != batch::Result::Status::Stopped)
      p.animation = "art/" + item.outBase + ".play.webp";
    if (anim && anim->status == batch::Result::Status::Failed && p.failure.empty()) ++failed;
    if (item.kind != batch::Item::Kind::Refused) {
      const std::string copy = "files/" + item.outBase + fs::path(own).extension().string();
      try {
        if (!(a.skipExisting && upToDate(dir / copy, item.source)))
          copyOriginal(item, dir / copy, o.maxMemberBytes);
        p.original = copy;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: the original file not copied: %s\n", item.display.c_str(),
                     e.what());
        ++failed;
      }
    }
    pieces.push_back(std::move(p));
  }
  fs::remove_all(temp, ec);
  int status = failed || stopRequested.load() ? 1 : 0;
  if (!stopRequested.load()) {
    try {
      batch::writeSitePages(dir, pieces);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli site: %s\n", e.what());
      status = 1;
    }
  } else {
    std::fprintf(stderr, "stopped: the gallery's pages were not written\n");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "%zu pieces, %zu failed, %zu skipped in %.1f s\n", pieces.size(), failed,
               skipped, seconds);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  return endRun(status);
}

}  // namespace

void addSiteCommand(CLI::App& app, int& status) {
  auto a = std::make_shared<SiteArgs>();
  CLI::App* cmd = app.add_subcommand(
      "site",
      "Makes a static web gallery of files, folders and art packs in DIR: index.html with "
      "thumbnails, search and sorting, and a page per piece with its picture and SAUCE record; "
      "works opened from the disk");
  cmd->add_option("INPUT", a->inputs, "ANSI files, folders and packs, as batch takes them")
      ->required();
  cmd->add_option("--out", a->out, "the gallery's folder (made when missing)")
      ->required()
      ->type_name("DIR");
  cmd->add_option("-j,--jobs", a->jobs,
                  "workers, each drawing one piece at a time (default: cores)")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_flag("--skip-existing", a->skipExisting,
                "keep pictures and copies that are present and newer than their file");
  cmd->add_flag("--record", a->record,
                "also the build-up of each piece as an animated WebP on its page");
  cmd->callback([a, &status] { status = runSite(*a); });
}

}  // namespace tapestra::cli

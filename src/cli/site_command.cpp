// tapestra-cli site INPUT... --out DIR [-j N] [--skip-existing] [--record]: a static web
// gallery of files, folders and packs, drawn by the batch's workers as render draws them.

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/member_feed.h"
#include "batch/output_names.h"
#include "batch/pack_reader.h"
#include "batch/site_pages.h"
#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/session_args.h"
#include "platform/atomic_file.h"
#include "platform/cleanup_registry.h"
#include "platform/cpu_count.h"
#include "platform/leftovers.h"
#include "platform/stream.h"
#include "platform/terminal_text.h"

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

// A line rewritten on a terminal: pieces done of all, in the step named.
class SiteProgress {
 public:
  explicit SiteProgress(std::size_t total) : total_(total) {}
  void step(const char* what) {
    what_ = what;
    done_ = 0;
  }
  void finished(const batch::Item& item, const batch::Result& r) {
    std::lock_guard lock(m_);
    ++done_;
    if (r.status == batch::Result::Status::Failed) {
      line_.clear();
      std::fprintf(stderr, "%s: %s\n", terminalSafe(item.display).c_str(),
                   terminalSafe(r.message).c_str());
    }
    line_.show(std::string(what_) + ": " + std::to_string(done_) + "/" + std::to_string(total_));
  }
  void clear() { line_.clear(); }

 private:
  std::size_t total_;
  ProgressLine line_;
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

// Copies `from` to `copy` through a temporary name, replacing a link there instead of writing
// through it.
void copyFile(const std::string& from, const fs::path& copy) {
  std::error_code ec;
  fs::create_directories(copy.parent_path(), ec);
  FileStream in(from, FileStream::Mode::Read);
  AtomicFile out(copy.string(), AtomicFile::Temporary::Unnamed, AtomicFile::Links::Replace);
  std::vector<char> buffer(1 << 16);
  while (const std::size_t n = in.read(buffer.data(), buffer.size()))
    out.stream().write(buffer.data(), n);
  out.commit();
}

// The original bytes beside the pictures, for the pieces' links: files copied, pack members
// taken out of each pack in one pass (through the private folder). `wanted` maps an item to its
// copy; the result maps an item to why its copy failed.
std::map<std::size_t, std::string> copyOriginals(const std::vector<batch::Item>& items,
                                                 const std::map<std::size_t, fs::path>& wanted,
                                                 const fs::path& privateDir,
                                                 std::int64_t maxBytes) {
  std::map<std::size_t, std::string> failed;
  std::map<std::string, std::vector<std::size_t>> byPack;
  for (const auto& [i, copy] : wanted) {
    if (stopRequested.load()) break;
    const batch::Item& item = items[i];
    if (item.kind == batch::Item::Kind::Member) {
      byPack[item.source].push_back(i);
      continue;
    }
    try {
      copyFile(item.source, copy);
    } catch (const std::exception& e) {
      failed[i] = e.what();
    }
  }
  for (auto& entry : byPack) {
    const std::string& pack = entry.first;
    std::vector<std::size_t>& members = entry.second;  // a lambda below takes it
    if (stopRequested.load()) break;
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      return items[a].memberIndex < items[b].memberIndex;
    });
    std::vector<batch::WantedMember> asked;
    for (const std::size_t i : members) asked.push_back({items[i].memberIndex, items[i].member});
    const std::string temp = (privateDir / "original").string();
    batch::extractMembers(
        pack, asked, maxBytes, [&](std::size_t) { return temp; },
        [&](std::size_t k, const std::string& error) {
          const std::size_t i = members[k];
          if (!error.empty()) {
            failed[i] = error;
          } else {
            try {
              copyFile(temp, wanted.at(i));
            } catch (const std::exception& e) {
              failed[i] = e.what();
            }
          }
          std::error_code ec;
          fs::remove(temp, ec);
          return !stopRequested.load();
        });
  }
  return failed;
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
    std::fprintf(stderr, "tapestra-cli site: %s: %s\n", terminalSafe(a.out).c_str(),
                 ec ? ec.message().c_str() : "not a folder");
    return 1;
  }
  // Caught from here on: a signal removes the private folder and the temporaries with it.
  const cleanup::StopRequests stopRequests;
  PrivateFolder temp("tapestra-site");
  if (temp.empty()) {
    std::fprintf(stderr, "tapestra-cli site: %s\n", terminalSafe(temp.error()).c_str());
    return 1;
  }

  batch::Options o;
  o.outDir = dir / "art";
  o.mode = batch::Options::Mode::Render;
  o.format = batch::Options::Format::Png;
  o.skipExisting = a.skipExisting;
  o.tempDir = temp.path();
  o.foldCase = batch::foldsCase(o.outDir);
  const unsigned workers = a.jobs ? a.jobs : unsigned(usableCores());

  const auto items =
      batch::collectInputs(a.inputs, batch::NameFilter(), o.maxMemberBytes, o.foldCase);
  // Temporaries a killed run left in the gallery's folders go, unless a writer is busy there.
  {
    std::set<fs::path> folders{dir, o.outDir};
    for (const auto& i : items)
      if (!i.outBase.empty()) {
        folders.insert((o.outDir / i.outBase).parent_path());
        folders.insert((dir / "files" / i.outBase).parent_path());
      }
    removeLeftoverTemporaries({folders.begin(), folders.end()});
  }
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
    r.sceneRecordings = true;  // the other formats' build-up as record --scene makes it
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
  std::vector<std::size_t> pieceItem;
  std::map<std::size_t, fs::path> copies;
  // Two inputs whose outputs would share a name (the batch keeps the first and fails the other)
  // never share a page or a copy either.
  std::set<std::string> pageNames, copyNames;
  const auto claim = [&](std::set<std::string>& names, const std::string& name) {
    return names.insert(batch::comparedName(name, o.foldCase)).second;
  };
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
    if (!claim(pageNames, p.page)) p.page = "refused/" + std::to_string(i + 1) + ".html";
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
        anim->status != batch::Result::Status::Stopped &&
        fs::is_regular_file(dir / ("art/" + item.outBase + ".play.webp")))
      p.animation = "art/" + item.outBase + ".play.webp";
    if (anim && anim->status == batch::Result::Status::Failed && p.failure.empty()) ++failed;
    if (item.kind != batch::Item::Kind::Refused && !item.outBase.empty()) {
      const std::string copy = "files/" + item.outBase + fs::path(own).extension().string();
      if (claim(copyNames, copy)) {
        p.original = copy;
        if (!(a.skipExisting && upToDate(dir / copy, item.source))) copies[i] = dir / copy;
      }
    }
    pieces.push_back(std::move(p));
    pieceItem.push_back(i);
  }
  const auto notCopied = copyOriginals(items, copies, temp.path(), o.maxMemberBytes);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto it = notCopied.find(pieceItem[k]);
    if (it == notCopied.end()) continue;
    std::fprintf(stderr, "%s: the original file not copied: %s\n",
                 terminalSafe(items[pieceItem[k]].display).c_str(),
                 terminalSafe(it->second).c_str());
    pieces[k].original.clear();
    ++failed;
  }
  temp.remove();
  int status = failed || stopRequested.load() ? 1 : 0;
  if (!stopRequested.load()) {
    try {
      batch::writeSitePages(dir, pieces);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tapestra-cli site: %s\n", terminalSafe(e.what()).c_str());
      status = 1;
    }
  } else {
    std::fprintf(stderr, "stopped: the gallery's pages were not written\n");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "%zu pieces, %zu failed, %zu skipped in %.1f s\n", pieces.size(), failed,
               skipped, seconds);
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

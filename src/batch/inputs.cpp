/*
 * Turns the paths given to a batch into one flat list of items, each either work to convert or a
 * reason why it is not. Each input is sorted into folder, pack or plain file. Folders are walked
 * and their packs listed on the spot, and everything is appended to one shared vector. Clashes of
 * output names are settled in a last pass, once all inputs are in, because two different inputs
 * can claim the same name.
 */
#include "batch/inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "batch/output_names.h"
#include "batch/pack_reader.h"

namespace tapestra::batch {

namespace fs = std::filesystem;

namespace {

// "sub/NAME.ans" -> "sub/NAME"; the folder part stays as it was. A name that would leave "." or
// ".." ("...ans") keeps its ending, so no output base ever names a folder.
std::string withoutEnding(const std::string& rel) {
  // Only the last ending goes: "sub/a.b.ans" gives "sub/a.b", and a name that is all ending, such
  // as ".ans", stays whole.
  const fs::path p(rel);
  const fs::path parent = p.parent_path();
  std::string stem = p.stem().string();
  if (stem == "." || stem == "..") stem = p.filename().string();
  return parent.empty() ? stem : (parent / stem).generic_string();
}

// Compares whole path elements, so "/art2/x" is not inside "/art" as a plain text prefix would
// have it. Both paths must be canonical, since ".." and links are not resolved here.
bool isInside(const fs::path& path, const fs::path& root) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

Item refused(const std::string& display, const std::string& message,
             Item::Kind kind = Item::Kind::Refused) {
  Item i;
  i.kind = kind;
  i.display = display;
  i.message = message;
  return i;
}

// Keeps a reference to the filter, which must outlive it. The order of items_ is the order of the
// result. Call input() for every path first, then take() once, as it moves the list out.
class Collector {
 public:
  Collector(const NameFilter& filter, std::int64_t maxMemberBytes)
      : filter_(filter), maxMemberBytes_(maxMemberBytes) {}

  void input(const std::string& in) {
    std::error_code ec;
    // status() follows links, so a link named directly is taken wherever it leads, unlike one met
    // inside a folder.
    const auto st = fs::status(in, ec);
    if (ec || !fs::exists(st)) {
      items_.push_back(refused(in, "no such file or folder"));
    } else if (fs::is_directory(st)) {
      folder(in);
    } else if (isPackName(in)) {
      pack(in, in, fs::path(in).stem().string());
    } else {
      // The folder part is dropped from the output name: "a/x.ans" and "b/x.ans" both give "x",
      // and take() then refuses the second.
      file(in, in, fs::path(in).filename().string());
    }
  }

  std::vector<Item> take(bool foldCase) {
    // Outputs of one item never replace those of another.
    std::map<std::string, std::string> taken;  // output base -> the input that has it
    for (Item& i : items_) {
      if (i.kind != Item::Kind::File && i.kind != Item::Kind::Member) continue;
      // try_emplace leaves an existing entry alone, so the first item keeps the name and its
      // display is there for the message.
      const auto [it, fresh] = taken.try_emplace(comparedName(i.outBase, foldCase), i.display);
      if (!fresh) {
        Item r = refused(i.display,
                         "its outputs would replace those of " + it->second + ", not converted");
        r.source = i.source;
        r.member = i.member;
        r.bytes = i.bytes;
        // Replaced in place rather than removed, so the refusal is reported where the item stood.
        i = std::move(r);
      }
    }
    return std::move(items_);
  }

 private:
  void file(const std::string& path, const std::string& display, const std::string& rel) {
    Item i;
    i.display = display;
    i.source = path;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A file whose size cannot be read is still listed, with 0 bytes.
    i.bytes = ec ? 0 : std::int64_t(size);
    i.outBase = withoutEnding(rel);
    items_.push_back(std::move(i));
  }

  void folder(const std::string& dir) {
    std::error_code ec;
    // The canonical root serves only to judge where symlinks lead; paths shown and opened keep the
    // spelling the user gave.
    const fs::path root = fs::canonical(dir, ec);
    if (ec) {
      items_.push_back(refused(dir, ec.message()));
      return;
    }
    std::vector<fs::path> found;
    walk(dir, root, found);
    // Directory order is arbitrary; sorting makes the list, and so which of two clashing items
    // wins, the same on every run.
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) {
      const std::string rel = p.lexically_relative(dir).generic_string();
      const std::string path = p.generic_string();
      if (isPackName(rel)) {
        pack(path, path, withoutEnding(rel));
      } else if (filter_.isArt(rel)) {
        file(path, path, rel);
      }
    }
  }

  // Every file of `dir` and its subfolders into `found`; a folder that cannot be read is
  // reported with its reason, and the walk goes on.
  void walk(const fs::path& dir, const fs::path& root, std::vector<fs::path>& found) {
    // ec belongs to the iteration and ends it; errors about a single entry go to e2, so one bad
    // entry does not cut the listing short.
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    std::vector<fs::path> subfolders;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const auto& entry = *it;
      std::error_code e2;
      // Must come first: is_directory() and is_regular_file() look through links. Links to folders
      // are dropped at the check below, so a link cycle cannot trap the walk.
      if (entry.is_symlink(e2)) {
        const fs::path target = fs::canonical(entry.path(), e2);
        const bool regular = !e2 && fs::is_regular_file(target, e2);
        const std::string name = entry.path().generic_string();
        if (!regular || !(filter_.isArt(name) || isPackName(name))) continue;
        if (!isInside(target, root)) {
          items_.push_back(
              refused(name, "symlink leads out of the folder, not followed", Item::Kind::Note));
          continue;
        }
        // The link's own path is kept, not its target, so the outputs are named after the link.
        found.push_back(entry.path());
      } else if (entry.is_directory(e2)) {
        subfolders.push_back(entry.path());
      } else if (entry.is_regular_file(e2)) {
        found.push_back(entry.path());
      }
    }
    if (ec)
      items_.push_back(refused(dir.generic_string(), "folder cannot be read: " + ec.message()));
    // Also done after a failed listing, for the subfolders found before it broke off.
    for (const fs::path& sub : subfolders) walk(sub, root, found);
  }

  void pack(const std::string& path, const std::string& display, const std::string& outFolder) {
    const PackListing listing = listPack(path);
    for (const PackMember& m : listing.members) {
      // Hides the free function of the same name within this loop, adding the pack, member and
      // size to each refusal.
      const std::string shown = display + "/" + m.name;
      // A member refused is indexed as the member of its pack, as one converted is.
      const auto refused = [&](const std::string&, const std::string& message,
                               Item::Kind kind = Item::Kind::Refused) {
        Item i = batch::refused(shown, message, kind);
        i.source = path;
        i.member = m.name;
        i.bytes = std::max<std::int64_t>(m.size, 0);
        return i;
      };
      if (m.type == PackMember::Type::Folder) continue;
      if (isPackName(m.name)) {
        items_.push_back(refused(shown, "a pack inside a pack is not opened", Item::Kind::Note));
        continue;
      }
      // Tested before the member's type, so links and special members without an art name are
      // passed over silently.
      if (!filter_.isArt(m.name)) continue;
      if (m.type != PackMember::Type::File) {
        items_.push_back(refused(shown, m.type == PackMember::Type::Link
                                            ? "member is a link, not followed"
                                            : "member is not a file, not extracted"));
        continue;
      }
      const MemberPath safe = safeMemberPath(m.name);
      if (!safe.refusal.empty()) {
        items_.push_back(refused(shown, safe.refusal));
        continue;
      }
      // A member of exactly the limit passes. So does a negative size, which is recorded as 0
      // bytes below.
      if (m.size > maxMemberBytes_) {
        items_.push_back(refused(shown, "member declares " + std::to_string(m.size) +
                                            " bytes, more than the limit of " +
                                            std::to_string(maxMemberBytes_) + ", not extracted"));
        continue;
      }
      Item i;
      i.kind = Item::Kind::Member;
      i.display = shown;
      i.source = path;
      i.member = m.name;
      i.memberIndex = m.index;
      i.bytes = std::max<std::int64_t>(m.size, 0);
      // The cleaned path names the outputs only; i.member keeps the stored name. With outFolder
      // "sub/PACK", "a/x.ans" becomes "sub/PACK/a/x".
      i.outBase = outFolder + "/" + withoutEnding(safe.path);
      items_.push_back(std::move(i));
    }
    // Added last, so members listed before the pack failed are still converted.
    if (!listing.error.empty()) items_.push_back(refused(display, listing.error));
  }

  const NameFilter& filter_;
  std::int64_t maxMemberBytes_;
  std::vector<Item> items_;
};

}  // namespace

std::vector<Item> collectInputs(const std::vector<std::string>& inputs, const NameFilter& filter,
                                std::int64_t maxMemberBytes, bool foldCase) {
  Collector c(filter, maxMemberBytes);
  for (const std::string& in : inputs) c.input(in);
  return c.take(foldCase);
}

}  // namespace tapestra::batch

/*
 * Builds the gallery's listing from a folder on disk or from a pack's members. Problems are
 * returned in the listing's error text, which can stand beside items that were still found, so
 * callers should look at both.
 */
#include "gallery/gallery_items.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "batch/inputs.h"
#include "batch/member_names.h"

namespace tapestra::gallery {

namespace fs = std::filesystem;

Listing listFolder(const std::string& folder) {
  Listing listing;
  listing.title = folder;
  const batch::NameFilter art;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    listing.error = folder + ": " + ec.message();
    return listing;
  }
  std::vector<fs::path> found;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // A separate error code: a failed type query skips this one entry, while ec would end the
    // loop.
    std::error_code e2;
    if (it->is_regular_file(e2) && art.isArt(it->path().filename().string()))
      found.push_back(it->path());
  }
  // Set when the walk broke off midway; the entries found before that are still listed.
  if (ec) listing.error = folder + ": " + ec.message();
  // Directory iteration gives no fixed order.
  std::sort(found.begin(), found.end());
  for (const fs::path& p : found) {
    Item i;
    i.name = p.filename().string();
    i.source = p.string();
    listing.items.push_back(std::move(i));
  }
  return listing;
}

Listing listPack(const std::string& pack) {
  Listing listing;
  listing.title = pack;
  if (!batch::isPackName(pack)) {
    listing.error = pack + ": not named as a pack (.zip .lha .lzh .arj .rar .7z .tar .tgz)";
    return listing;
  }
  std::error_code ec;
  if (!fs::is_regular_file(pack, ec)) {
    listing.error = pack + ": no such file";
    return listing;
  }
  const std::string prefix = pack + "/";
  for (const batch::Item& b : batch::collectInputs({pack}, batch::NameFilter())) {
    if (b.display == pack) {  // the pack itself: it could not be read (to its end)
      listing.error = pack + ": " + b.message;
      continue;
    }
    Item i;
    // With pack "a.zip", the display "a.zip/art/x.ans" is shown as "art/x.ans".
    i.name = b.display.rfind(prefix, 0) == 0 ? b.display.substr(prefix.size()) : b.display;
    i.source = pack;
    if (b.kind == batch::Item::Kind::Member) {
      i.member = b.member;
      i.memberIndex = b.memberIndex;
    } else {
      // memberIndex stays -1 here, so isMember() is false and PrivateFolder::copyMember() throws
      // for a refused item.
      i.refusal = b.message;
    }
    listing.items.push_back(std::move(i));
  }
  return listing;
}

}  // namespace tapestra::gallery

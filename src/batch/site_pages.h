#pragma once
// The pages of a static web gallery of pieces: an index of thumbnails with a search field and
// sorting, one page per piece with its picture, its metadata and links to its files, and the
// style sheet and script they share. Plain files that work opened from the disk: no server,
// no network.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tapestra::batch {

struct SitePiece {
  std::string name;     // the file's or member's own name, without folders
  std::string pack;     // the pack it is a member of (its path as given), or empty; pages show
                        // only its file name
  std::string page;     // the piece's page, relative to the site: "art/sub/NAME.html"
  std::string picture;  // relative to the site, or empty when it could not be drawn
  int width = 0, height = 0;
  std::string animation;        // the build-up, relative to the site, or empty
  std::string original;         // the copy of the file, relative to the site, or empty
  nlohmann::ordered_json info;  // the info object (null when the file was not read)
  std::string failure;          // why it could not be drawn; empty when it was
};

// Text for HTML, in an element or a quoted attribute.
std::string htmlText(std::string_view text);
// A relative path as a URL: every byte but letters, digits, "-._~/" percent-encoded.
std::string urlPath(std::string_view path);

// Writes `dir`/index.html, site.css, site.js and every piece's page, each atomically. Pieces
// are listed in the order given, members under their pack. Raises StreamError.
void writeSitePages(const std::filesystem::path& dir, const std::vector<SitePiece>& pieces);

}  // namespace tapestra::batch

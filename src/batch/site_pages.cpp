/*
 * Builds a static gallery as strings and writes it out: a style sheet, a script, a page for each
 * piece and an index with a tile for each. writeSitePages drives it; piecePage and indexPage
 * assemble the markup from shared helpers, which read titles, authors and dates from a piece's
 * SAUCE data and cope with absent ones. Text from the pieces passes through htmlText and paths
 * through urlPath only on the way into the markup, so the helpers hand each other unescaped
 * strings. The script finds its elements by the ids, classes and data attributes written here, so
 * both have to change together.
 */
#include "batch/site_pages.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/atomic_file.h"

namespace tapestra::batch {

namespace fs = std::filesystem;

namespace {

// clang-format off
const char* const kStyle = R"css(/* The gallery's look: tiles in a grid, pieces at their own size. */
:root { color-scheme: dark; --fg: #e0e0e0; --dim: #a8a8a8; --bg: #101010; --tile: #1c1c1c;
  --accent: #55ffff; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--fg);
  font: 15px/1.4 system-ui, sans-serif; }
a { color: var(--accent); }
a:focus-visible, button:focus-visible, input:focus-visible, select:focus-visible {
  outline: 3px solid #ffff55; outline-offset: 2px; }
header, main, nav { padding: 0 1rem; }
h1 { font-size: 1.4rem; margin: 1rem 0 0.5rem; }
h2 { font-size: 1.1rem; margin: 1.2rem 0 0.5rem; color: var(--dim); }
.controls { display: flex; flex-wrap: wrap; gap: 0.5rem 1.5rem; align-items: center;
  margin-bottom: 1rem; }
.controls input, .controls select { font: inherit; padding: 0.2rem 0.4rem; }
.controls input { width: 18rem; max-width: 100%; }
.grid { list-style: none; margin: 0; padding: 0; display: grid; gap: 0.8rem;
  grid-template-columns: repeat(auto-fill, minmax(170px, 1fr)); }
.tile a { display: block; height: 100%; padding: 5px; background: var(--tile);
  text-decoration: none; color: var(--fg); border-radius: 4px; }
.tile a:hover { background: #2a2a2a; }
.tile img, .tile .missing { display: block; width: 160px; height: 120px; object-fit: cover;
  object-position: top left; image-rendering: pixelated; background: #000; }
.tile .missing { padding: 0.5rem; color: #ff5555; font-size: 0.85rem; overflow: hidden;
  white-space: normal; }
.tile span { display: block; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.tile .title { font-weight: bold; }
.tile .name, .tile .by { color: var(--dim); font-size: 0.85rem; }
[hidden] { display: none !important; }
nav { display: flex; flex-wrap: wrap; gap: 0.5rem 1.2rem; padding-top: 0.8rem; }
.zoom button { font: inherit; padding: 0.2rem 0.8rem; }
.zoom button[aria-pressed="true"] { background: var(--accent); color: #000; }
figure { margin: 1rem 0; overflow: auto; }
figure img { display: block; image-rendering: pixelated; }
.failed { color: #ff5555; }
dl { display: grid; grid-template-columns: max-content auto; gap: 0.2rem 1rem; }
dt { color: var(--dim); }
dd { margin: 0; }
pre { white-space: pre-wrap; }
)css";

// One script serves both kinds of page: the first half runs where the search field is, the second
// where the picture is. A tile matches when each word typed occurs in its data-search text, and
// sorting moves tiles within their own grid, so members stay with their pack. Up and down move by
// the number of tiles level with the focused one: with four in a row, down from the tile at 1 goes
// to 5, and a move past either end does nothing.
const char* const kScript = R"js(// The gallery's behaviour: searching and sorting the tiles, moving between them with the
// arrow keys, and the zoom of a piece's picture.
"use strict";
(function () {
  function all(selector) {
    return Array.prototype.slice.call(document.querySelectorAll(selector));
  }
  var search = document.getElementById("search");
  var sort = document.getElementById("sort");
  var count = document.getElementById("count");
  if (search) {
    var tiles = all(".tile");
    var filter = function () {
      var words = search.value.toLowerCase().split(/\s+/).filter(Boolean);
      var shown = 0;
      tiles.forEach(function (tile) {
        var text = tile.getAttribute("data-search");
        var match = words.every(function (w) { return text.indexOf(w) >= 0; });
        tile.hidden = !match;
        if (match) shown++;
      });
      all(".group").forEach(function (group) {
        group.hidden = !group.querySelector(".tile:not([hidden])");
      });
      count.textContent = shown + (shown === 1 ? " piece" : " pieces");
    };
    var order = function () {
      var key = "data-" + sort.value;
      all(".grid").forEach(function (grid) {
        var items = Array.prototype.slice.call(grid.children);
        items.sort(function (a, b) {
          return a.getAttribute(key).localeCompare(b.getAttribute(key)) ||
            a.getAttribute("data-name").localeCompare(b.getAttribute("data-name"));
        });
        items.forEach(function (item) { grid.appendChild(item); });
      });
    };
    search.addEventListener("input", filter);
    sort.addEventListener("change", order);
    filter();
    order();
    // "/" goes to the search field; the arrow keys move between the tiles shown.
    document.addEventListener("keydown", function (e) {
      if (e.key === "/" && document.activeElement !== search) {
        e.preventDefault();
        search.focus();
        return;
      }
      var links = all(".tile:not([hidden]) a").filter(function (a) {
        return a.offsetParent !== null;
      });
      if (e.key === "ArrowDown" && document.activeElement === search && links.length) {
        e.preventDefault();
        links[0].focus();
        return;
      }
      var at = links.indexOf(document.activeElement);
      if (at < 0) return;
      var top = links[at].getBoundingClientRect().top;
      var perRow = links.filter(function (a) {
        return a.getBoundingClientRect().top === top;
      }).length || 1;
      var step = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: perRow, ArrowUp: -perRow }[e.key];
      if (!step) return;
      var next = at + step;
      if (next >= 0 && next < links.length) {
        e.preventDefault();
        links[next].focus();
      }
    });
  }
  var picture = document.getElementById("picture");
  if (picture) {
    var buttons = all(".zoom button");
    var zoom = function (scale) {
      picture.style.width = picture.naturalWidth * scale + "px";
      picture.style.height = picture.naturalHeight * scale + "px";
      buttons.forEach(function (b) {
        b.setAttribute("aria-pressed", String(b.getAttribute("data-scale") === String(scale)));
      });
    };
    buttons.forEach(function (b) {
      b.addEventListener("click", function () { zoom(Number(b.getAttribute("data-scale"))); });
    });
    // 1 and 2 zoom; the arrow keys go to the piece before and after while the picture fits.
    document.addEventListener("keydown", function (e) {
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      if (e.key === "1" || e.key === "2") zoom(Number(e.key));
      var rel = { ArrowLeft: "prev", ArrowRight: "next" }[e.key];
      var link = rel && document.querySelector("nav a[rel=" + rel + "]");
      if (link && picture.offsetWidth <= window.innerWidth) window.location.href = link.href;
    });
  }
})();
)js";
// clang-format on

std::string stringOf(const nlohmann::ordered_json& j, const char* key) {
  // The order of the tests matters: contains comes before the lookup because operator[] on a
  // constant object must not be given an absent key. A value of another type counts as absent too.
  if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
  return j[key].get<std::string>();
}

// Returns a reference into the piece, valid as long as the piece is, or to a shared null value.
// Callers can tell the two apart with is_object, and stringOf gives an empty string for the null
// one.
const nlohmann::ordered_json& sauceOf(const SitePiece& p) {
  static const nlohmann::ordered_json none;
  if (p.info.is_object() && p.info.contains("sauce") && p.info["sauce"].is_object())
    return p.info["sauce"];
  return none;
}

// SAUCE pads its text fields with spaces at the end. Leading spaces are kept as they are.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string titleOf(const SitePiece& p) {
  const std::string t = trimmed(stringOf(sauceOf(p), "title"));
  // A title made only of spaces is empty after trimming, so it gives way to the file name as well.
  return t.empty() ? p.name : t;
}

std::string lower(std::string s) {
  // The cast is needed because tolower is undefined for the negative values a plain char can have.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "1996-05-01" from a record's "19960501"; the text as it is when it is no such date.
std::string dateText(const std::string& d) {
  if (d.size() == 8 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  return trimmed(d);
}

// The way from a page at `page` (relative to the site) back to the site's folder.
std::string rootOf(const std::string& page) {
  // One step up for each folder in the path: "pack/sub/a.html" gives "../../", and a page at the
  // top gives an empty string. This holds for paths with forward slashes and no ".." parts.
  std::string root;
  for (char c : page)
    if (c == '/') root += "../";
  return root;
}

// The path of `target` as a link from the page at `page`, both relative to the site.
std::string linkFrom(const std::string& page, const std::string& target) {
  // From "p/a.html" to "p/b.png" this gives "../p/b.png": it goes up to the site's folder first
  // even when both lie in the same one.
  return urlPath(rootOf(page) + target);
}

// Takes the title and the root unescaped and escapes them itself. It ends after the head element,
// so the caller opens the body.
std::string head(const std::string& title, const std::string& root) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         htmlText(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + urlPath(root) +
         "site.css\">\n</head>\n";
}

std::string byLine(const std::string& author, const std::string& group) {
  // The separator appears only when both names are there; with one of them missing the other
  // stands alone, and with neither the result is empty.
  if (!author.empty() && !group.empty()) return author + " / " + group;
  return author.empty() ? group : author;
}

std::string tile(const SitePiece& p) {
  const auto& sauce = sauceOf(p);
  const std::string title = titleOf(p), author = trimmed(stringOf(sauce, "author")),
                    group = trimmed(stringOf(sauce, "group")),
                    date = trimmed(stringOf(sauce, "date"));
  // The spaces keep the fields apart: the script splits what is typed at blanks, so no single word
  // can match across the end of one field and the start of the next. Lower case is needed because
  // the script lowers only what is typed.
  const std::string searchText = lower(title + " " + author + " " + group + " " + p.name);
  // The script sorts by these attributes as text. The date therefore stays in its stored form,
  // where "19951231" comes before "19960501", and is not given dashes. Links need no way back to
  // the root, as the index lies in the site's folder itself.
  std::string s = "<li class=\"tile\" data-name=\"" + htmlText(lower(p.name)) + "\" data-date=\"" +
                  htmlText(date) + "\" data-author=\"" + htmlText(lower(author)) +
                  "\" data-search=\"" + htmlText(searchText) + "\"><a href=\"" + urlPath(p.page) +
                  "\">";
  // An empty picture path is what marks a piece as not drawn; its failure text then takes the
  // place of the image.
  if (!p.picture.empty()) {
    const std::string alt = author.empty() ? title : title + " by " + author;
    s += "<img src=\"" + urlPath(p.picture) + "\" alt=\"" + htmlText(alt) +
         "\" loading=\"lazy\" width=\"160\" height=\"120\">";
  } else {
    s += "<span class=\"missing\">Not drawn: " + htmlText(p.failure) + "</span>";
  }
  s += "<span class=\"title\">" + htmlText(title) + "</span><span class=\"name\">" +
       htmlText(p.name) + "</span><span class=\"by\">" + htmlText(byLine(author, group)) +
       "</span></a></li>\n";
  return s;
}

std::string indexPage(const std::vector<SitePiece>& pieces) {
  std::string s = head("Gallery", "");
  s += "<body>\n<header>\n<h1>Gallery</h1>\n<div class=\"controls\">\n"
       "<label>Search <input type=\"search\" id=\"search\" "
       "placeholder=\"title, author, group or file name\" autocomplete=\"off\"></label>\n"
       "<label>Sort by <select id=\"sort\"><option value=\"name\">name</option>"
       "<option value=\"date\">date</option><option value=\"author\">author</option>"
       "</select></label>\n<span id=\"count\" aria-live=\"polite\">" +
       std::to_string(pieces.size()) + (pieces.size() == 1 ? " piece" : " pieces") +
       "</span>\n</div>\n</header>\n<main>\n";
  // Files first, in their order, then each pack with its members, in the order they came.
  std::vector<std::string> packs;
  // Keyed by the pack's whole path, so two packs with the same file name in different folders get
  // a section each. The map sorts its keys, which is why the order of first appearance is kept
  // apart in packs.
  std::map<std::string, std::string> tiles;
  std::string loose;
  for (const SitePiece& p : pieces) {
    if (p.pack.empty()) {
      loose += tile(p);
      continue;
    }
    // Has to come before the next line, which creates the entry and would make each pack look
    // known already. Members of a pack that do not follow one another still end up in its one
    // section.
    if (!tiles.count(p.pack)) packs.push_back(p.pack);
    tiles[p.pack] += tile(p);
  }
  // Without loose files there is no empty section above the packs.
  if (!loose.empty())
    s += "<section class=\"group\">\n<ul class=\"grid\">\n" + loose + "</ul>\n</section>\n";
  for (const std::string& pack : packs)
    s += "<section class=\"group\">\n<h2>" + htmlText(fs::path(pack).filename().string()) +
         "</h2>\n<ul class=\"grid\">\n" + tiles[pack] + "</ul>\n</section>\n";
  // The script stands at the end of the body because it looks its elements up as soon as it runs.
  s += "</main>\n<script src=\"site.js\"></script>\n</body>\n</html>\n";
  return s;
}

// Escapes both strings, so values are passed in plain. An empty value still gets its row, with
// nothing beside the name.
void field(std::string& s, const std::string& name, const std::string& value) {
  s += "<dt>" + htmlText(name) + "</dt><dd>" + htmlText(value) + "</dd>\n";
}

// The links to the neighbours follow the order of `pieces`, whatever grouping or sorting the index
// shows. The first piece gets no link back and the last none onwards.
std::string piecePage(const std::vector<SitePiece>& pieces, std::size_t i) {
  const SitePiece& p = pieces[i];
  const auto& sauce = sauceOf(p);
  const std::string title = titleOf(p), author = trimmed(stringOf(sauce, "author")),
                    group = trimmed(stringOf(sauce, "group"));
  const std::string root = rootOf(p.page);
  std::string s = head(title + " - Gallery", root);
  s += "<body>\n<nav aria-label=\"Pieces\"><a href=\"" + urlPath(root) + "index.html\">Gallery</a>";
  // The script's arrow keys find these links by their rel values; where one is left out, its key
  // does nothing.
  if (i > 0)
    s += "<a rel=\"prev\" href=\"" + linkFrom(p.page, pieces[i - 1].page) +
         "\">Previous: " + htmlText(titleOf(pieces[i - 1])) + "</a>";
  if (i + 1 < pieces.size())
    s += "<a rel=\"next\" href=\"" + linkFrom(p.page, pieces[i + 1].page) +
         "\">Next: " + htmlText(titleOf(pieces[i + 1])) + "</a>";
  s += "</nav>\n<main>\n<h1>" + htmlText(title) + "</h1>\n";
  if (!author.empty() || !group.empty()) s += "<p>" + htmlText(byLine(author, group)) + "</p>\n";
  if (!p.picture.empty()) {
    const std::string alt = author.empty() ? title : title + " by " + author;
    // The script marks the button whose data-scale equals the current zoom, so the values must be
    // written as it prints the numbers 1 and 2. The picture starts at its own size, which is why
    // 1x is the one pressed here.
    s += "<div class=\"zoom\" role=\"group\" aria-label=\"Zoom\">"
         "<button type=\"button\" data-scale=\"1\" aria-pressed=\"true\">1x</button> "
         "<button type=\"button\" data-scale=\"2\" aria-pressed=\"false\">2x</button></div>\n"
         "<figure><img id=\"picture\" src=\"" +
         linkFrom(p.page, p.picture) + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
         std::to_string(p.height) + "\" alt=\"" + htmlText(alt) + "\"></figure>\n";
  } else {
    s += "<p class=\"failed\">Not drawn: " + htmlText(p.failure) + "</p>\n";
  }
  s += "<p>";
  // Collected first, since each of the three may be missing and the separator belongs only between
  // two that are there.
  std::vector<std::string> links;
  if (!p.original.empty())
    links.push_back("<a href=\"" + linkFrom(p.page, p.original) + "\">The original file (" +
                    htmlText(p.name) + ")</a>");
  if (!p.picture.empty())
    links.push_back("<a href=\"" + linkFrom(p.page, p.picture) + "\">The picture (PNG)</a>");
  if (!p.animation.empty())
    links.push_back("<a href=\"" + linkFrom(p.page, p.animation) +
                    "\">The build-up (animated WebP)</a>");
  // The separator goes before each link but the first.
  for (std::size_t k = 0; k < links.size(); ++k) s += (k ? " &middot; " : "") + links[k];
  s += "</p>\n";
  if (!p.animation.empty())
    s += "<h2>Build-up</h2>\n<figure><img src=\"" + linkFrom(p.page, p.animation) + "\" alt=\"" +
         htmlText(title) + " drawn as a modem brought it\"></figure>\n";
  s += "<h2>SAUCE record</h2>\n";
  // False for the null value sauceOf gives when the piece has no record.
  if (sauce.is_object()) {
    s += "<dl>\n";
    field(s, "Title", trimmed(stringOf(sauce, "title")));
    field(s, "Author", author);
    field(s, "Group", group);
    // Shown with dashes here, while the tile keeps the stored digits for sorting.
    field(s, "Date", dateText(stringOf(sauce, "date")));
    // Gives the value as JSON text, so 12345 and true appear just so, and an absent key leaves the
    // field empty.
    const auto number = [&](const char* key) {
      return sauce.contains(key) ? sauce[key].dump() : std::string();
    };
    field(s, "File size", number("file_size"));
    field(s, "Data type", number("data_type"));
    field(s, "File type", number("file_type"));
    // The array counts from 0 and the names from 1: its first value is shown as TInfo1.
    if (sauce.contains("tinfo") && sauce["tinfo"].is_array())
      for (std::size_t k = 0; k < sauce["tinfo"].size(); ++k)
        field(s, "TInfo" + std::to_string(k + 1), sauce["tinfo"][k].dump());
    field(s, "TInfoS", trimmed(stringOf(sauce, "tinfos")));
    field(s, "iCE colours", number("ice_colors"));
    field(s, "Letter spacing", number("letter_spacing"));
    field(s, "Aspect", stringOf(sauce, "aspect"));
    s += "</dl>\n";
    if (sauce.contains("comments") && sauce["comments"].is_array() && !sauce["comments"].empty()) {
      s += "<h2>Comments</h2>\n<pre>";
      // Entries that are not strings are passed over; the others keep a line each, as the pre
      // element shows the line breaks.
      for (const auto& line : sauce["comments"])
        if (line.is_string()) s += htmlText(line.get<std::string>()) + "\n";
      s += "</pre>\n";
    }
  } else {
    s += "<p>No SAUCE record.</p>\n";
  }
  // Only the pack's name: the folders of the machine that made the site are not the web's.
  if (!p.pack.empty())
    s += "<p>A member of " + htmlText(fs::path(p.pack).filename().string()) + "</p>\n";
  s += "</main>\n<script src=\"" + urlPath(root) + "site.js\"></script>\n</body>\n</html>\n";
  return s;
}

void writeText(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  AtomicFile file(path.string());
  file.stream().write(text.data(), text.size());
  // Comes last, once the whole text has been given to the stream.
  file.commit();
}

}  // namespace

// Both kinds of quote are escaped as well, so the result fits an attribute value as well as the
// text of an element. It must be applied once only: "A&B" becomes "A&amp;B", and a second pass
// would escape that ampersand again.
std::string htmlText(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&#39;";
        break;
      // The cast to unsigned char keeps bytes from 0x80 up, as in UTF-8 text, from counting as
      // negative and so as control characters; they pass unchanged. Line feeds and tabs stay too.
      default:
        // Control characters are no text of HTML.
        s +=
            (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F ? ' ' : c;
    }
  }
  return s;
}

// Encodes a whole path, so slashes stay separators. "50% #1.ans" becomes "50%25%20%231.ans"; left
// as it is, the # would cut the link short. What comes out holds no quote, ampersand or angle
// bracket, so it can go into an attribute without htmlText.
std::string urlPath(std::string_view path) {
  static const char* const digits = "0123456789ABCDEF";
  std::string s;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      s += ch;
    } else {
      s += '%';
      // The high four bits give the first digit and the low four the second: # is 0x23 and becomes
      // "%23".
      s += digits[c >> 4];
      s += digits[c & 15];
    }
  }
  return s;
}

// The index goes last, after the pages it links to; if writing one of them throws, index.html is
// not reached. The page paths are relative to `dir`, and the same paths serve as links.
void writeSitePages(const fs::path& dir, const std::vector<SitePiece>& pieces) {
  writeText(dir / "site.css", kStyle);
  writeText(dir / "site.js", kScript);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    writeText(dir / pieces[i].page, piecePage(pieces, i));
  writeText(dir / "index.html", indexPage(pieces));
}

}  // namespace tapestra::batch

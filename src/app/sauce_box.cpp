/*
 * Turns a file's metadata into the text of a box, one labelled line per field, then the comments
 * and the warnings. Without a record the fixed sentence is the whole text.
 */
#include "app/sauce_box.h"

#include "render/sauce_json.h"

namespace tapestra::app {

std::string sauceDateText(const std::string& date) {
  // CCYYMMDD as stored; shown as a date when it has that form.
  if (date.size() != 8) return date;
  // Only digits are checked, not the calendar: "19941399" becomes "1994-13-99", while "1994 101"
  // stays as stored.
  for (char c : date)
    if (c < '0' || c > '9') return date;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::string sauceBoxText(const render::SauceInfo& info) {
  if (!info.record) return kNoSauceRecord;
  const render::SauceRecord& r = *info.record;
  const char cr = '\r';
  std::string text;
  // The separator goes in front of each line but the first, so the text does not end with a CR.
  auto line = [&](const std::string& s) {
    if (!text.empty()) text += cr;
    text += s;
  };
  line("Title: " + r.title);
  line("Author: " + r.author);
  line("Group: " + r.group);
  line("Date: " + sauceDateText(r.date));
  line("Size: " + std::to_string(r.fileSize) + " bytes (file: " + std::to_string(info.fileBytes) +
       ", art: " + std::to_string(info.artBytes) + ")");
  line("Font: " + (r.tinfos.empty() ? std::string("(none)") : r.tinfos));
  const int spacing = r.letterSpacing();
  // A letter spacing of 0 means that the record gives none.
  line(std::string("Flags: iCE colors ") + (r.iceColors() ? "on" : "off") + ", letter spacing " +
       (spacing ? std::to_string(spacing) : std::string("not given")) + ", aspect " +
       render::aspectName(r.aspect()));
  if (r.comments.empty()) {
    line("Comments: none");
  } else {
    line("Comments:");
    for (const std::string& comment : r.comments) line("  " + comment);
  }
  for (const std::string& warning : info.warnings) line("Warning: " + warning);
  return text;
}

}  // namespace tapestra::app

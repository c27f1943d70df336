/*
 * Gathers the preview line by line from the file's name, its size and its SAUCE record, and keeps
 * the lines already gathered when reading throws.
 */
#include "app/file_preview_text.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "app/sauce_box.h"
#include "platform/stream.h"

namespace tapestra::app {

std::string artCredit(const render::SauceRecord& record) {
  if (record.title.empty()) return record.author.empty() ? std::string() : "by " + record.author;
  return record.author.empty() ? record.title : record.title + " by " + record.author;
}

std::string filePreviewText(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error_code the test answers false instead of throwing, so a path that cannot be
  // examined gives an empty preview.
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return {};
  std::string text = fs::path(path).filename().string();
  // The LF goes in front of each added line, because the file name already stands first.
  auto line = [&text](const std::string& s) { text += '\n' + s; };
  try {
    FileStream in(path, FileStream::Mode::Read);
    const render::SauceInfo info = render::readSauce(in);
    line(std::to_string(info.fileBytes) + (info.fileBytes == 1 ? " byte" : " bytes"));
    if (!info.record) {
      line(kNoSauceRecord);
      return text;
    }
    const render::SauceRecord& r = *info.record;
    // Kept in a variable, as it is tested for empty before it is shown.
    const std::string credit = artCredit(r);
    line(credit.empty() ? "(no title or author)" : credit);
    if (!r.group.empty()) line("Group: " + r.group);
    if (!r.date.empty()) line("Date: " + sauceDateText(r.date));
  } catch (const std::exception& e) {
    // The dialog still opens the file if the user wants; the preview says why it shows nothing.
    line(e.what());
  }
  return text;
}

}  // namespace tapestra::app

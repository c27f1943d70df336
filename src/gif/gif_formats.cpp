/*
 * Maps file name extensions to loader functions in one process-wide table and opens a picture
 * through the entry its name selects. Extensions are stored as given but compared in upper case,
 * so "a.gif" and "a.GIF" reach the same loader.
 */
#include "gif/gif_formats.h"

#include <algorithm>
#include <cctype>

namespace tapestra::gif {

namespace {

std::string upper(std::string s) {
  // The cast matters: toupper is undefined for negative char values other than EOF.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

PictureFormats& PictureFormats::instance() {
  static PictureFormats* formats = [] {
    auto* f = new PictureFormats;  // lives as long as the process
    f->add("GIF", "GIF Image", [](const std::string& path) -> std::unique_ptr<Graphic> {
      auto image = std::make_unique<GifImage>();
      image->LoadFromFile(path);
      return image;
    });
    return f;
  }();
  return *formats;
}

void PictureFormats::add(const std::string& extension, const std::string& description,
                         PictureFactory load) {
  // Removing first makes a second registration replace the earlier one, in whatever case it was
  // written.
  remove(extension);
  formats_.push_back(PictureFormat{extension, description, std::move(load)});
}

void PictureFormats::remove(const std::string& extension) {
  const std::string key = upper(extension);
  formats_.erase(std::remove_if(formats_.begin(), formats_.end(),
                                [&](const PictureFormat& f) { return upper(f.extension) == key; }),
                 formats_.end());
}

// The result points into the vector, so a later add or remove can invalidate it.
const PictureFormat* PictureFormats::find(const std::string& fileName) const {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const std::string key = upper(fileName.substr(dot + 1));
  for (auto it = formats_.rbegin(); it != formats_.rend(); ++it)
    if (upper(it->extension) == key) return &*it;
  return nullptr;
}

std::unique_ptr<Graphic> loadPicture(const std::string& path) {
  const PictureFormat* format = PictureFormats::instance().find(path);
  if (!format) throw GIFException("Unknown picture file extension");
  return format->load(path);
}

}  // namespace tapestra::gif

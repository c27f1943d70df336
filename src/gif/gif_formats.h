#pragma once
// The picture formats that a file name's extension selects: the preview dialog loads a file
// through them. The GIF unit registers "GIF" ("GIF Image", GifImage) once per process.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"

namespace tapestra::gif {

using PictureFactory = std::function<std::unique_ptr<Graphic>(const std::string& path)>;

struct PictureFormat {
  std::string extension;  // without the dot, as registered ("GIF")
  std::string description;
  PictureFactory load;
};

class PictureFormats {
 public:
  // The process-wide registry; the GIF format is in it from the first use on.
  static PictureFormats& instance();

  void add(const std::string& extension, const std::string& description, PictureFactory load);
  void remove(const std::string& extension);
  // The format for a file name's extension, in any case; null when none is registered.
  const PictureFormat* find(const std::string& fileName) const;
  const std::vector<PictureFormat>& formats() const { return formats_; }

 private:
  std::vector<PictureFormat> formats_;
};

// Loads a picture through the format its name selects. Raises GIFException "Unknown picture
// file extension" when none does, and what the format's loader raises.
std::unique_ptr<Graphic> loadPicture(const std::string& path);

}  // namespace tapestra::gif

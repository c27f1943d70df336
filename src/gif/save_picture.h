#pragma once
// Writing a picture as a one-image GIF file, as the Save command and the page files do.

#include <memory>
#include <string>

#include "gif/indexed_picture.h"
#include "platform/atomic_file.h"
#include "platform/bitmap.h"

namespace tapestra::gif {

using AtomicFileLinks = AtomicFile::Links;

// Converts the picture (exact colours for Device pictures, at most 256) and writes it to `path`
// through a temporary file, so a failure leaves an existing file of that name untouched.
// Raises GIFException (too many colours, a side above 65535 pixels) or StreamError.
// `links` as for AtomicFile.
void savePictureAsGif(const Bitmap& picture, const std::string& path,
                      AtomicFileLinks links = AtomicFileLinks::Follow);

// savePictureAsGif in two halves, for writers that encode several files at once but put them in
// place in an order of their own: the constructor converts, encodes and writes the temporary
// file (it needs the picture no longer), commit() puts it into place. The temporary is an
// unnamed one where it can be (AtomicFile::Temporary::Unnamed): many of these files go into one
// folder at once. Each half raises what
// savePictureAsGif raises at that point; without commit() nothing is left behind.
class PendingGifFile {
 public:
  PendingGifFile(const Bitmap& picture, const std::string& path,
                 AtomicFileLinks links = AtomicFileLinks::Follow);
  // The same for a Device picture converted beforehand (indexPicture); its buffer is lent to
  // the encoding and given back.
  PendingGifFile(IndexedPicture& picture, const std::string& path,
                 AtomicFileLinks links = AtomicFileLinks::Follow);
  ~PendingGifFile();
  PendingGifFile(PendingGifFile&&) noexcept;
  PendingGifFile& operator=(PendingGifFile&&) noexcept;
  void commit();

 private:
  std::unique_ptr<AtomicFile> file_;
};

}  // namespace tapestra::gif

/*
 * Encodes a picture completely inside the constructor, with a GifImage that lives no longer than
 * that, and keeps only the AtomicFile holding the result. All that remains for commit() is to put
 * the file in place.
 */
#include "gif/save_picture.h"

#include "gif/gif_image.h"
#include "platform/atomic_file.h"

namespace tapestra::gif {

void savePictureAsGif(const Bitmap& picture, const std::string& path, AtomicFileLinks links) {
  PendingGifFile(picture, path, links).commit();
}

PendingGifFile::PendingGifFile(const Bitmap& picture, const std::string& path,
                               AtomicFileLinks links) {
  GifImage gif;
  gif.AssignToEncode(picture);
  // As GifImage::SaveToFile, with the rename left to commit().
  file_ = std::make_unique<AtomicFile>(path, AtomicFile::Temporary::Unnamed, links);
  gif.SaveToStream(file_->stream());
}

PendingGifFile::PendingGifFile(IndexedPicture& picture, const std::string& path,
                               AtomicFileLinks links) {
  GifImage gif;
  gif.AssignToEncode(picture);
  // Its destructor also runs when opening the file or encoding throws, so the caller gets the lent
  // buffer back either way. Declared after gif, it is destroyed first, while gif still exists.
  struct GiveBack {
    GifImage& gif;
    IndexedPicture& picture;
    ~GiveBack() { gif.ReturnData(picture); }
  } giveBack{gif, picture};
  file_ = std::make_unique<AtomicFile>(path, AtomicFile::Temporary::Unnamed, links);
  gif.SaveToStream(file_->stream());
}

PendingGifFile::~PendingGifFile() = default;
PendingGifFile::PendingGifFile(PendingGifFile&&) noexcept = default;
PendingGifFile& PendingGifFile::operator=(PendingGifFile&&) noexcept = default;

void PendingGifFile::commit() {
  file_->commit();
}

}  // namespace tapestra::gif

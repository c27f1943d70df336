#include "gif/save_picture.h"

#include "gif/gif_image.h"

namespace tapestra::gif {

void savePictureAsGif(const Bitmap& picture, const std::string& path) {
  TGIFImage gif;
  gif.Assign(picture);
  gif.SaveToFile(path);
}

}  // namespace tapestra::gif

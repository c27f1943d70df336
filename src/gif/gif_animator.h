#pragma once
// Frame composition of an animated GIF: each frame drawn over what the previous ones left, as
// their graphic control blocks say (delay, disposal, transparency), looping as the loop block
// says. The window drives it with a timer; nothing here waits or starts a thread.

#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap.h"

namespace tapestra::gif {

class GifAnimator {
 public:
  // The image must outlive the animator and stay unchanged while it is used.
  explicit GifAnimator(GifImage& image);

  // Frames are the images that carry a picture, in file order.
  int frameCount() const { return int(frames_.size()); }
  // The frame's delay from its graphic control block; below 20 ms (0 included) it is 100 ms,
  // as browsers show such frames.
  int delayMs(int frame) const;
  // How often the whole animation plays: 0 for ever. A loop block's count n means n + 1 plays
  // (0 for ever); without one, or with the loop option off, it plays once; the option of
  // looping continuously plays for ever.
  int loopCount() const;
  // The frame composed last; -1 before the first.
  int currentFrame() const { return current_; }
  // The logical screen (a side of 0 is taken from the frames).
  Size size() const { return size_; }
  // The colour of "restore to background" and of the canvas at each start: the global table's
  // background entry, else black.
  Color background() const { return background_; }

  // Composes the next frame onto `canvas` (made a Device bitmap of size() when it is not one).
  // Returns false, leaving the canvas as it is, once the last play has ended.
  bool composeNext(Bitmap& canvas);
  // Back to before the first frame.
  void reset();

 private:
  Rect frameRect(const GifSubImage& frame) const;
  void start(Bitmap& canvas);

  GifImage& image_;
  std::vector<GifSubImage*> frames_;
  Size size_;
  Color background_ = kBlack;
  int current_ = -1;
  int played_ = 0;
  Bitmap saved_;  // what a "restore to previous" frame covered
  bool haveSaved_ = false;
};

}  // namespace tapestra::gif

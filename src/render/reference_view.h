#pragma once
// The view as the straightforward algorithm keeps it: one plain bitmap that every flush and
// scroll step writes at once. Slow; the fast view is tested against it.

#include "render/page_view.h"

namespace tapestra::render {

class ReferenceView : public PageView {
 public:
  // `page` is the engine's page canvas, which outlives the view.
  explicit ReferenceView(PageCanvas& page) : page_(page) {}

  Size size() const override { return size_; }
  void resize(Size size) override;
  // Unallocated pixels read as black; they are allocated (zeroed) when next drawn into.
  void fillBlack() override {
    pixels_ = Bitmap();
    allocated_ = false;
  }
  void restore(const Bitmap& picture) override {
    size_ = picture.size();
    pixels_ = picture;
    allocated_ = true;
  }
  void rowsChanging(int, int) override {}
  void flush(Size pageImage) override;
  void scroll(int t, int h, int pageImageHeight) override;
  const Bitmap& picture() override;

 private:
  Bitmap& pixels();

  PageCanvas& page_;
  Size size_;
  Bitmap pixels_;
  bool allocated_ = false;
};

}  // namespace tapestra::render

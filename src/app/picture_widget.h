#pragma once
// A control that shows a bitmap from the top-left corner, read from its owner only when the
// control is painted (the engine computes its pictures lazily). A zoom factor magnifies it by
// pixel replication, so every pixel stays a crisp square, also on a screen of two device pixels
// per logical pixel.

#include <QWidget>
#include <functional>

#include "platform/bitmap.h"

namespace tapestra::app {

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  using Source = std::function<const Bitmap*()>;
  explicit PictureWidget(Source source, QWidget* parent = nullptr);
  // A picture too large to hold whole: the pixels of a rectangle (in picture pixels) are asked
  // for as they are painted.
  using RegionSource = std::function<QImage(QRect)>;
  explicit PictureWidget(RegionSource source, QWidget* parent = nullptr);

  // Bitmap pixels per side of one logical pixel square; 1 is the natural size.
  void setZoom(int factor);
  int zoom() const { return zoom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Source source_;
  RegionSource regionSource_;
  int zoom_ = 1;
};

}  // namespace tapestra::app

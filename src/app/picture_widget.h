#pragma once
// A control that shows a bitmap at its natural size from the top-left corner, read from its
// owner only when the control is painted (the engine computes its pictures lazily).

#include <QWidget>
#include <functional>

#include "platform/bitmap.h"

namespace tapestra::app {

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  using Source = std::function<const Bitmap*()>;
  explicit PictureWidget(Source source, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Source source_;
};

}  // namespace tapestra::app

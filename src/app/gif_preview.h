#pragma once
// The picture open dialog of the GIFpv command: a file dialog on GIF files with a preview pane
// that loads the file under the cursor through our own GIF reader and draws it with our own
// drawing code (Qt's GIF support is not used); an animated file animates.

#include <QFileDialog>
#include <QWidget>
#include <memory>

#include "app/dialog_provider.h"

class QLabel;
class QTimer;

namespace tapestra::gif {
class GifAnimator;
class Graphic;
}  // namespace tapestra::gif

namespace tapestra::app {

// Size of the box the preview is drawn into.
inline constexpr int kPreviewBoxSize = 200;

class GifPreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit GifPreviewPane(QWidget* parent = nullptr);
  ~GifPreviewPane() override;

  // Loads a file (nothing for an empty path); never throws. The caption gets a second line with
  // the title and author of the ANSI file beside the GIF when its metadata record has them.
  void load(const QString& path);
  QString caption() const;
  bool hasPicture() const { return picture_ != nullptr; }
  // An animated file plays in the box, driven by a timer.
  bool animating() const { return animator_ != nullptr; }
  // Where the picture lands in the preview box.
  QRect pictureRect() const;
  // The preview box as last drawn (for tests).
  QImage boxImage();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void stop();
  void nextFrame();

  QLabel* label_;
  QWidget* box_;
  QTimer* timer_;
  std::unique_ptr<gif::Graphic> picture_;
  std::unique_ptr<gif::GifAnimator> animator_;
  Bitmap frame_;
};

class GifPreviewDialog : public QFileDialog {
  Q_OBJECT
 public:
  GifPreviewDialog(const FileDialogOptions& options, QWidget* parent = nullptr);
  GifPreviewPane* pane() const { return pane_; }

 private:
  GifPreviewPane* pane_;
};

}  // namespace tapestra::app

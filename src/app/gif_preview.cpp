#include "app/gif_preview.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/bitmap_image.h"
#include "gif/gif_image.h"

namespace tapestra::app {

namespace {

// What stands in the box while no picture is shown.
constexpr Color kBoxBackground = rgb(255, 255, 255);

}  // namespace

GifPreviewPane::GifPreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("previewPane");
  label_ = new QLabel("Bild:", this);
  label_->setObjectName("pictureLabel");
  box_ = new QWidget(this);
  box_->setObjectName("pictureBox");
  box_->setFixedSize(kPreviewBoxSize, kPreviewBoxSize);
  box_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(box_);
  layout->addStretch();
}

GifPreviewPane::~GifPreviewPane() = default;

void GifPreviewPane::load(const QString& path) {
  image_.reset();
  label_->setText("Bild:");
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    try {
      auto image = std::make_unique<gif::TGIFImage>();
      image->LoadFromFile(QFile::encodeName(path).toStdString());
      if (image->Width() == 0) {
        label_->setText("Bild:(Leer)");
      } else {
        label_->setText(QString("Bild: (%1x%2)").arg(image->Width()).arg(image->Height()));
      }
      image_ = std::move(image);
    } catch (...) {
      // A file that does not load shows the bare label and no picture.
      image_.reset();
    }
  }
  update();
}

QString GifPreviewPane::caption() const { return label_->text(); }

QRect GifPreviewPane::pictureRect() const {
  if (!image_) return {};
  const int w = image_->Width();
  const int h = image_->Height();
  const int box = kPreviewBoxSize;
  if (w <= box && h <= box) return QRect((box - w) / 2, (box - h) / 2, w, h);
  // Scaled down, keeping the aspect ratio, from the box's top-left corner.
  if (w > h) return QRect(0, 0, box, int((long long)h * box / w));
  return QRect(0, 0, int((long long)w * box / h), box);
}

QImage GifPreviewPane::boxImage() {
  Bitmap target(kPreviewBoxSize, kPreviewBoxSize);
  target.fill(kBoxBackground);
  if (image_ && image_->Width() > 0 && image_->Height() > 0) {
    const QRect r = pictureRect();
    try {
      image_->Draw(target, Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    } catch (...) {
      // A picture that cannot be drawn (no colour table) leaves the box empty.
      target.fill(kBoxBackground);
    }
  }
  return toImage(target);
}

void GifPreviewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(box_->geometry().topLeft(), boxImage());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(box_->geometry().adjusted(-1, -1, 0, 0));
}

GifPreviewDialog::GifPreviewDialog(const FileDialogOptions& options, QWidget* parent)
    : QFileDialog(parent, options.title, options.folder, options.filter) {
  setObjectName("OpenPictureDialog");
  // Only Qt's own dialog takes an extra pane.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  if (!options.fileName.isEmpty()) selectFile(options.fileName);
  pane_ = new GifPreviewPane(this);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  connect(this, &QFileDialog::currentChanged, pane_, &GifPreviewPane::load);
}

}  // namespace tapestra::app

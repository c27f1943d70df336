#include "app/gif_preview.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/bitmap_image.h"
#include "app/file_preview_text.h"
#include "app/local_path.h"
#include "gif/gif_animator.h"
#include "gif/gif_formats.h"
#include "gif/gif_image.h"
#include "platform/stream.h"
#include "render/sauce_record.h"
#include "session/ansi_lookup.h"

namespace tapestra::app {

namespace {

// What stands in the box while no picture is shown.
constexpr Color kBoxBackground = rgb(255, 255, 255);

// "Title by Author" from the metadata record of the ANSI file GIFpv would open for this GIF;
// empty when there is no such file, no record, or neither field is filled in.
QString creditBeside(const QString& gifPath) {
  try {
    const auto ansi = session::findAnsiBeside(localPath(gifPath));
    if (!ansi) return {};
    FileStream in(*ansi, FileStream::Mode::Read);
    const render::SauceInfo info = render::readSauce(in);
    if (!info.record) return {};
    return QString::fromStdString(artCredit(*info.record));
  } catch (...) {
    return {};  // an unreadable ANSI file only costs the credit line
  }
}

}  // namespace

GifPreviewPane::GifPreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName("previewPane");
  label_ = new QLabel("Bild:", this);
  label_->setObjectName("pictureLabel");
  // Titles are the art's own text, never markup; a long one wraps within the box's width.
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setMaximumWidth(kPreviewBoxSize);
  box_ = new QWidget(this);
  box_->setObjectName("pictureBox");
  box_->setFixedSize(kPreviewBoxSize, kPreviewBoxSize);
  box_->setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &GifPreviewPane::nextFrame);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(box_);
  layout->addStretch();
}

GifPreviewPane::~GifPreviewPane() = default;

void GifPreviewPane::stop() {
  timer_->stop();
  animator_.reset();
  frame_ = Bitmap();
}

void GifPreviewPane::load(const QString& path) {
  stop();
  picture_.reset();
  label_->setText("Bild:");
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    try {
      // Through the registered picture formats, as the extension selects.
      auto picture = gif::loadPicture(localPath(path));
      if (picture->Width() == 0) {
        label_->setText("Bild:(Leer)");
      } else {
        label_->setText(QString("Bild: (%1x%2)").arg(picture->Width()).arg(picture->Height()));
      }
      picture_ = std::move(picture);
      auto* image = dynamic_cast<gif::GifImage*>(picture_.get());
      if (image && image->Images().Count() > 1 && (image->DrawOptions & gif::goAnimate)) {
        animator_ = std::make_unique<gif::GifAnimator>(*image);
        if (animator_->frameCount() > 1) {
          nextFrame();
        } else {
          animator_.reset();
        }
      }
    } catch (...) {
      // A file that does not load shows the bare label and no picture.
      stop();
      picture_.reset();
    }
    if (const QString credit = creditBeside(path); !credit.isEmpty())
      label_->setText(label_->text() + "\n" + credit);
  }
  update();
}

void GifPreviewPane::nextFrame() {
  if (!animator_) return;
  try {
    if (!animator_->composeNext(frame_)) return;  // the last play has ended: the frame stays
    timer_->start(animator_->delayMs(animator_->currentFrame()));
  } catch (...) {
    stop();
  }
  update();
}

QString GifPreviewPane::caption() const {
  return label_->text();
}

QRect GifPreviewPane::pictureRect() const {
  if (!picture_) return {};
  const int w = picture_->Width();
  const int h = picture_->Height();
  const int box = kPreviewBoxSize;
  if (w <= box && h <= box) return QRect((box - w) / 2, (box - h) / 2, w, h);
  // Scaled down, keeping the aspect ratio, from the box's top-left corner.
  if (w > h) return QRect(0, 0, box, int((long long)h * box / w));
  return QRect(0, 0, int((long long)w * box / h), box);
}

QImage GifPreviewPane::boxImage() {
  Bitmap target(kPreviewBoxSize, kPreviewBoxSize);
  target.fill(kBoxBackground);
  if (picture_ && picture_->Width() > 0 && picture_->Height() > 0) {
    const QRect q = pictureRect();
    const Rect r{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    try {
      if (animator_ && !frame_.empty()) {
        copyRect(target, r, frame_, Rect{0, 0, frame_.width(), frame_.height()});
      } else {
        picture_->Draw(target, r);
      }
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
  setObjectName("openPictureDialog");
  // Only Qt's own dialog takes an extra pane.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  if (!options.fileName.isEmpty()) selectFile(options.fileName);
  pane_ = new GifPreviewPane(this);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  // The list keeps the width Qt's dialog gives it for its columns; the pane comes beside it.
  resize(sizeHint() + QSize(pane_->sizeHint().width(), 0));
  connect(this, &QFileDialog::currentChanged, pane_, &GifPreviewPane::load);
}

}  // namespace tapestra::app

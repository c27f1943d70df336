#include "app/file_preview.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>

#include "app/file_preview_text.h"
#include "app/local_path.h"

namespace tapestra::app {

namespace {

// As wide as the GIFpv dialog's preview box.
constexpr int kPaneWidth = 200;

}  // namespace

FilePreviewDialog::FilePreviewDialog(const FileDialogOptions& options, QWidget* parent)
    : QFileDialog(parent, options.title, options.folder, options.filter) {
  setObjectName("openDialog");
  // Only Qt's own dialog takes an extra pane.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  if (!options.fileName.isEmpty()) selectFile(options.fileName);
  pane_ = new QLabel(this);
  pane_->setObjectName("filePreview");
  // Titles are the art's own text, never markup; long ones wrap within the pane.
  pane_->setTextFormat(Qt::PlainText);
  pane_->setWordWrap(true);
  pane_->setFixedWidth(kPaneWidth);
  pane_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pane_->setMargin(6);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(pane_, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  // The list keeps its width beside the pane.
  resize(sizeHint() + QSize(kPaneWidth, 0));
  connect(this, &QFileDialog::currentChanged, this, &FilePreviewDialog::showPreview);
  // A name typed into the dialog selects its file without making it the current one.
  if (auto* list = findChild<QAbstractItemView*>("listView"); list && list->selectionModel()) {
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
      const QStringList chosen = selectedFiles();
      if (chosen.size() == 1) showPreview(chosen.front());
    });
  }
}

QString FilePreviewDialog::preview() const {
  return pane_->text();
}

void FilePreviewDialog::showPreview(const QString& path) {
  pane_->setText(QString::fromStdString(filePreviewText(localPath(path))));
}

}  // namespace tapestra::app

#pragma once
// The open dialog of the File command: Qt's own file dialog with a pane beside the list that
// names the file under the cursor, its size and the title, author, group and date of its
// metadata record (the text comes from filePreviewText).

#include <QFileDialog>

#include "app/dialog_provider.h"

class QLabel;

namespace tapestra::app {

class FilePreviewDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit FilePreviewDialog(const FileDialogOptions& options, QWidget* parent = nullptr);
  // What the pane shows now.
  QString preview() const;

 private:
  void showPreview(const QString& path);

  QLabel* pane_;
};

}  // namespace tapestra::app

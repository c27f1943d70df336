/*
 * Puts up one modal dialog per call and hands its outcome back as a plain value. The file, font
 * and record rate calls return an empty optional when the user cancels, and confirm returns an
 * Answer. Each dialog is a local of its call, so nothing is kept between calls but the parent.
 * That parent is a QPointer, which turns null once the widget is destroyed.
 */
#include "app/qt_dialog_provider.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/file_preview.h"
#include "app/font_dialog.h"
#include "app/gif_preview.h"
#include "app/print_launcher.h"
#include "app/record_rate_dialog.h"

namespace tapestra::app {

namespace {

constexpr const char* kBoxTitle = "Tapestra";

// Accepting with nothing selected counts as cancelling, so front() is not reached on an empty
// list. Of several selected files only the first is returned.
std::optional<QString> runFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace

QString displayText(const QString& text) {
  QString shown = text;
  // CR LF pairs have to go first. In the other order "a", CR, LF, "b" would become two LFs and
  // show a blank line between a and b.
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QChar(13), QChar(10));
  return shown;
}

std::optional<QString> QtDialogProvider::openFile(const FileDialogOptions& options) {
  FilePreviewDialog dialog(options, parent_);
  return runFileDialog(dialog);
}

std::optional<QString> QtDialogProvider::openPicture(const FileDialogOptions& options) {
  GifPreviewDialog dialog(options, parent_);
  return runFileDialog(dialog);
}

std::optional<QString> QtDialogProvider::saveFile(const FileDialogOptions& options) {
  QFileDialog dialog(parent_, options.title, options.folder, options.filter);
  dialog.setObjectName("saveDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The commands ask about overwriting themselves; no default extension is added.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setDefaultSuffix(QString());
  if (!options.fileName.isEmpty()) dialog.selectFile(options.fileName);
  return runFileDialog(dialog);
}

std::optional<FontChoice> QtDialogProvider::chooseFont(const FontChoice& current) {
  FontDialog dialog(current, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

std::optional<session::RecordOptions> QtDialogProvider::chooseRecordRate(
    const session::RecordOptions& current, std::int64_t bytes) {
  RecordRateDialog dialog(current, bytes, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.options();
}

void QtDialogProvider::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kBoxTitle, displayText(text), QMessageBox::Ok, parent_);
  // With Qt's default format, text that looks like HTML would be rendered as rich text, dropping
  // tags and line breaks.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Answer QtDialogProvider::confirm(const QString& text, bool withNo, std::optional<QPoint> topLeft) {
  // Without withNo the box has a single button, which Qt also uses for Escape and the close
  // button, so dismissing it gives Yes as well.
  const auto buttons = withNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Yes;
  QMessageBox box(QMessageBox::Question, kBoxTitle, displayText(text), buttons, parent_);
  box.setTextFormat(Qt::PlainText);
  if (topLeft) {
    box.ensurePolished();
    // A position set before the box is shown keeps QDialog from centring it over the parent.
    box.move(*topLeft);
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Closed;
  }
}

void QtDialogProvider::print(const Bitmap& picture) {
  PrintLauncher launcher;
  // The launcher gets the address of the caller's bitmap, not a copy, so the picture must stay
  // alive while run works.
  launcher.picture = &picture;
  // The window's caption names the file played.
  if (parent_) launcher.title = parent_->window()->windowTitle();
  launcher.run(parent_);
}

void QtDialogProvider::beep() {
  QApplication::beep();
}

}  // namespace tapestra::app

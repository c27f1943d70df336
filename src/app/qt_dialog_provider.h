#pragma once
// The real dialogs and message boxes of the window, shown modally over it.

#include <QPointer>
#include <QWidget>

#include "app/dialog_provider.h"

namespace tapestra::app {

class QtDialogProvider : public DialogProvider {
 public:
  explicit QtDialogProvider(QWidget* parent) : parent_(parent) {}

  std::optional<QString> openFile(const FileDialogOptions& options) override;
  std::optional<QString> openPicture(const FileDialogOptions& options) override;
  std::optional<QString> saveFile(const FileDialogOptions& options) override;
  std::optional<FontChoice> chooseFont(const FontChoice& current) override;
  std::optional<session::RecordOptions> chooseRecordRate(const session::RecordOptions& current,
                                                         std::int64_t bytes) override;
  void message(const QString& text) override;
  Answer confirm(const QString& text, bool withNo, std::optional<QPoint> topLeft) override;
  void print(const Bitmap& picture) override;
  void beep() override;

 private:
  QPointer<QWidget> parent_;
};

// Message texts separate their lines with CR; Qt breaks lines at LF.
QString displayText(const QString& text);

}  // namespace tapestra::app

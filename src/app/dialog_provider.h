#pragma once
// Every dialog and message box of the main window goes through this interface, so that the
// window can be driven headless by tests with scripted answers.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/font_choice.h"
#include "platform/bitmap.h"
#include "session/record_options.h"

namespace tapestra::app {

struct FileDialogOptions {
  QString title;
  // Qt filter text, entries separated by ";;"; the first one is selected.
  QString filter;
  QString folder;
  QString fileName;
};

enum class Answer { Yes, No, Closed };

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;

  // The open dialog of the File command; the chosen path or nothing when cancelled.
  virtual std::optional<QString> openFile(const FileDialogOptions& options) = 0;
  // The GIF picture open dialog with its preview pane (the file must exist).
  virtual std::optional<QString> openPicture(const FileDialogOptions& options) = 0;
  // The save dialog (no default extension, no overwrite question of its own).
  virtual std::optional<QString> saveFile(const FileDialogOptions& options) = 0;
  // The font dialog, starting from the current choice.
  virtual std::optional<FontChoice> chooseFont(const FontChoice& current) = 0;
  // The Record command's rate dialog (rate, frames per second, hold), starting from `current`;
  // `bytes` is what the file plays, for the time it takes.
  virtual std::optional<session::RecordOptions> chooseRecordRate(
      const session::RecordOptions& current, std::int64_t bytes) = 0;

  // A plain message box with an OK button, titled with the program's name.
  virtual void message(const QString& text) = 0;
  // A confirmation box with a question sign: Yes and No buttons, or Yes alone when `withNo` is
  // false. `topLeft` places the box in screen coordinates.
  virtual Answer confirm(const QString& text, bool withNo,
                         std::optional<QPoint> topLeft = std::nullopt) = 0;
  // The modal print dialog on a picture (the print launcher's run).
  virtual void print(const Bitmap& picture) = 0;

  virtual void beep() = 0;
};

}  // namespace tapestra::app

#pragma once
// A DialogProvider for window tests: each dialog takes the next scripted answer (cancel when
// none is left) and every box, beep and print is recorded.

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/dialog_provider.h"

namespace tapestra::app::testing {

struct ConfirmCall {
  QString text;
  bool withNo = false;
  std::optional<QPoint> topLeft;
};

class ScriptedDialogs : public DialogProvider {
 public:
  std::deque<std::optional<QString>> openFileAnswers;
  std::deque<std::optional<QString>> openPictureAnswers;
  std::deque<std::optional<QString>> saveFileAnswers;
  std::deque<std::optional<FontChoice>> fontAnswers;
  std::deque<std::optional<session::RecordOptions>> recordRateAnswers;
  std::deque<Answer> confirmAnswers;  // Yes when none is left
  // Runs while a box is open (state checks, events sent during a playback).
  std::function<void(const QString& text)> onBox;
  // Raised by print() when set.
  bool printFails = false;

  std::vector<FileDialogOptions> openFileCalls;
  std::vector<FileDialogOptions> openPictureCalls;
  std::vector<FileDialogOptions> saveFileCalls;
  std::vector<FontChoice> fontCalls;
  struct RecordRateCall {
    session::RecordOptions current;
    std::int64_t bytes = 0;
  };
  std::vector<RecordRateCall> recordRateCalls;
  QStringList messages;
  std::vector<ConfirmCall> confirms;
  std::vector<Bitmap> printed;
  int beeps = 0;

  std::optional<QString> openFile(const FileDialogOptions& options) override;
  std::optional<QString> openPicture(const FileDialogOptions& options) override;
  std::optional<QString> saveFile(const FileDialogOptions& options) override;
  std::optional<FontChoice> chooseFont(const FontChoice& current) override;
  std::optional<session::RecordOptions> chooseRecordRate(const session::RecordOptions& current,
                                                         std::int64_t bytes) override;
  void message(const QString& text) override;
  Answer confirm(const QString& text, bool withNo, std::optional<QPoint> topLeft) override;
  void print(const Bitmap& picture) override;
  void beep() override { ++beeps; }

  void clearRecords();
};

}  // namespace tapestra::app::testing

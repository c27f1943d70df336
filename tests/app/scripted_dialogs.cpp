/*
 * Answers dialog requests from queues the test fills beforehand, so a window can be driven without
 * a user. A request that returns an answer is recorded first and then takes the front of its own
 * queue, so it is on record even when nothing was scripted for it. Answers and records are
 * separate: clearRecords() leaves unused answers, `onBox` and `printFails` in place.
 */
#include "app/scripted_dialogs.h"

#include <stdexcept>

namespace tapestra::app::testing {

namespace {

// An empty queue and a scripted nullopt both read as cancel, but only the second uses up an entry.
template <typename T>
std::optional<T> next(std::deque<std::optional<T>>& answers) {
  if (answers.empty()) return std::nullopt;
  // Through a plain value: moving the optional itself draws a false "maybe uninitialized" from
  // GCC at -O3.
  const bool given = answers.front().has_value();
  T value = given ? *answers.front() : T();
  answers.pop_front();
  if (!given) return std::nullopt;
  return value;
}

}  // namespace

std::optional<QString> ScriptedDialogs::openFile(const FileDialogOptions& options) {
  openFileCalls.push_back(options);
  return next(openFileAnswers);
}

std::optional<QString> ScriptedDialogs::openPicture(const FileDialogOptions& options) {
  openPictureCalls.push_back(options);
  return next(openPictureAnswers);
}

std::optional<QString> ScriptedDialogs::saveFile(const FileDialogOptions& options) {
  saveFileCalls.push_back(options);
  return next(saveFileAnswers);
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontChoice& current) {
  fontCalls.push_back(current);
  return next(fontAnswers);
}

std::optional<session::RecordOptions> ScriptedDialogs::chooseRecordRate(
    const session::RecordOptions& current, std::int64_t bytes) {
  recordRateCalls.push_back({current, bytes});
  return next(recordRateAnswers);
}

void ScriptedDialogs::message(const QString& text) {
  messages << text;
  if (onBox) onBox(text);
}

Answer ScriptedDialogs::confirm(const QString& text, bool withNo, std::optional<QPoint> topLeft) {
  confirms.push_back({text, withNo, topLeft});
  // The hook runs before the queue is read, so it can still push the answer to this very question.
  if (onBox) onBox(text);
  if (confirmAnswers.empty()) return Answer::Yes;
  const Answer answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

void ScriptedDialogs::print(const Bitmap& picture) {
  // Thrown before the picture is stored: a failed print leaves no entry.
  if (printFails) throw std::runtime_error("no printer");
  printed.push_back(picture);
}

void ScriptedDialogs::clearRecords() {
  openFileCalls.clear();
  openPictureCalls.clear();
  saveFileCalls.clear();
  fontCalls.clear();
  recordRateCalls.clear();
  messages.clear();
  confirms.clear();
  printed.clear();
  beeps = 0;
}

}  // namespace tapestra::app::testing

#pragma once
// The progress line of the long commands (record, batch, site): one line on standard error,
// rewritten in place, on a terminal only (a log or a pipe gets the other lines alone). Before
// any other line goes to standard error, the line shown is cleared, or ended to keep it.
// Not locked: a command that reports from several threads holds its own lock around it.

#include <string>

namespace tapestra::cli {

class ProgressLine {
 public:
  ProgressLine();
  // Standard error is a terminal: the line is shown.
  bool on() const { return on_; }
  // Rewrites the line with `text` (nothing when off).
  void show(const std::string& text);
  // Erases the line shown, the next text takes its place.
  void clear();
  // Keeps the line shown, the next text starts below it.
  void end();

 private:
  bool on_;
  bool shown_ = false;
};

}  // namespace tapestra::cli

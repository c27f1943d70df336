/*
 * Redraws one stderr line in place with terminal control codes, remembering whether a line is
 * showing so that a repeated clear or end prints nothing.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace tapestra::cli {

ProgressLine::ProgressLine() : on_(::isatty(STDERR_FILENO) == 1) {}

void ProgressLine::show(const std::string& text) {
  if (!on_) return;
  std::fprintf(stderr, "\r%s\x1b[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::clear() {
  if (shown_) std::fputs("\r\x1b[K", stderr);
  shown_ = false;
}

void ProgressLine::end() {
  if (shown_) std::fputc('\n', stderr);
  shown_ = false;
}

}  // namespace tapestra::cli

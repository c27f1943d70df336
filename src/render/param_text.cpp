/*
 * Filters parameter text byte by byte, tracking where the current part starts so that it can be
 * cut back.
 */
#include "render/param_text.h"

namespace tapestra::render {

void ParamTextBuilder::append(char c) {
  if (semicolons_ >= kMaxSemicolons) return;
  if (c == ';') {
    ++semicolons_;
    text_.push_back(c);
    partStart_ = text_.size();
    zeroRun_ = 0;
    partInvalid_ = false;
    return;
  }
  if (partInvalid_) return;
  if (c == ' ' && text_.size() > partStart_ && text_.back() == ' ') return;
  if (c == '0') {
    if (zeroRun_ >= kMaxZeroRun) return;
    ++zeroRun_;
  } else {
    zeroRun_ = 0;
  }
  text_.push_back(c);
  // The 65th character collapses the part to kInvalid; further characters are ignored until the
  // next semicolon.
  if (text_.size() - partStart_ > kMaxPartLength) {
    text_.resize(partStart_);
    text_.push_back(kInvalid);
    partInvalid_ = true;
  }
}

}  // namespace tapestra::render

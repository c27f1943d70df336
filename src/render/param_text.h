#pragma once
// Collecting the parameter text of an escape sequence in bounded memory. Every parser of the
// text (the number conversion of a part, splitting at ";") reads a long text exactly as it
// reads a short one made by these rules, so sequences of any length use a few hundred bytes:
// - a run of blanks reads like one blank (leading blanks are skipped, others fail);
// - more than 16 zeros in a row read like 16 (leading zeros, or an overflow either way);
// - a part between ";" longer than any valid number becomes one invalid character;
// - after 16 ";" nothing but the final byte matters (colours use 12 parts, H and the
//   cursor moves only ask whether there is a ";").

#include <string>

namespace tapestra::render {

class ParamTextBuilder {
 public:
  explicit ParamTextBuilder(std::string& text) : text_(text) { text_.clear(); }
  // A byte of the sequence other than "[" and other than the final byte.
  void append(char c);
  // The final byte, which is always kept.
  void finish(char c) { text_.push_back(c); }

  static constexpr int kMaxSemicolons = 16;
  static constexpr int kMaxZeroRun = 16;
  static constexpr std::size_t kMaxPartLength = 64;
  static constexpr char kInvalid = '\x01';

 private:
  std::string& text_;
  int semicolons_ = 0;
  std::size_t partStart_ = 0;
  int zeroRun_ = 0;
  bool partInvalid_ = false;
};

}  // namespace tapestra::render

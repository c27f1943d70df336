#pragma once
// The escape parser: the bytes after an ESC in, the sequence's final byte and its parameters
// out. It reads the parameter text without changing it; what a command does with the
// parameters is the engine's business.
//
// The text is kept in bounded memory. Every reading of it (the number conversion of a part,
// splitting at ";") gives for a long text exactly what it gives for the short one made by these
// rules, so sequences of any length use about a kilobyte:
// - a run of blanks reads like one blank (leading blanks are skipped, others fail);
// - more than 16 zeros in a row read like 16 (leading zeros, or an overflow either way);
// - a part between ";" longer than any valid number becomes one invalid character;
// - after 16 ";" nothing but the final byte matters (colours use 12 parts, H and the cursor
//   moves only ask whether there is a ";").

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tapestra::render {

// Control bytes of an ANSI file.
inline constexpr std::uint8_t kEsc = 27;  // starts an escape sequence
inline constexpr std::uint8_t kCr = 13;   // one row down, the column stays
inline constexpr std::uint8_t kLf = 10;   // back to column 0, the row stays
// Dropped wherever it stands inside a sequence.
inline constexpr std::uint8_t kSequenceBracket = '[';

// Room for colour parameters in one sequence; parameters after the 12th are ignored.
constexpr int kSgrSlots = 12;

// A letter, CR or ESC ends a sequence; every other byte belongs to it.
constexpr bool endsEscapeSequence(int b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == kCr || b == kEsc;
}

// The colour parameters of one sequence: how many parts it has (at most 12) and each part's
// value modulo 256, absent where the part is no number.
struct ColourParameters {
  int count = 0;
  std::array<std::optional<std::uint8_t>, kSgrSlots> values{};
};

// The numbers of a position command with a parameter. With a ";" the column is read from what
// the row part leaves: the text after the first ";" when the row is a number, the whole text
// otherwise, with the first ";" of it taken out.
struct PositionParameters {
  bool hasSemicolon = false;
  std::optional<std::int32_t> row;
  std::optional<std::int32_t> column;  // only with a ";"
};

// One finished sequence. The view points into the parser that made it.
struct EscapeSequence {
  char finalByte = 0;
  std::string_view parameter;  // the parameter text without the final byte

  bool hasParameter() const { return !parameter.empty(); }
  // The whole parameter as one number.
  std::optional<std::int32_t> number() const;
  PositionParameters position() const;
  ColourParameters colours() const;
};

class EscapeParser {
 public:
  // Forgets the last sequence: the next byte is the first after an ESC.
  void start();
  // Takes the next byte of the sequence; true when it was the final byte. After that, feed
  // only after start().
  bool feed(std::uint8_t b) {
    if (endsEscapeSequence(b)) {
      push(char(b));
      return true;
    }
    if (b != kSequenceBracket) append(char(b));
    return false;
  }
  // The sequence the last final byte ended; it points into the parser until the next start().
  EscapeSequence sequence() const {
    if (size_ == 0) return {};
    return {text_[size_ - 1], std::string_view(text_.data(), size_ - 1)};
  }
  // The parameter text with its final byte (when one came), in its bounded form.
  std::string_view text() const { return {text_.data(), size_}; }

  static constexpr int kMaxSemicolons = 16;
  static constexpr int kMaxZeroRun = 16;
  static constexpr std::size_t kMaxPartLength = 64;
  // The longest text the rules leave: 16 parts, each with its ";", and the final byte. The
  // parser holds it in place and never allocates.
  static constexpr std::size_t kMaxTextLength = kMaxSemicolons * (kMaxPartLength + 1) + 1;
  static constexpr char kInvalid = '\x01';

 private:
  void append(char c);
  // The rules keep every text within the buffer; a byte beyond it could only come from a fault
  // in them and is dropped.
  void push(char c) {
    if (size_ < text_.size()) text_[size_++] = c;
  }

  std::array<char, kMaxTextLength> text_;
  std::size_t size_ = 0;
  int semicolons_ = 0;
  std::size_t partStart_ = 0;
  int zeroRun_ = 0;
  bool partInvalid_ = false;
};

}  // namespace tapestra::render

// PCBoard (.PCB): text with @ codes: @X and two hex digits (background, foreground) set the
// colours, @CLS@ clears the screen, @POS:n@ moves to column n. Any other @ is text.

#include <array>
#include <cctype>
#include <string_view>

#include "canvas/ansi_interpreter.h"
#include "canvas/art_loader.h"
#include "canvas/text_cursor.h"

namespace tapestra::canvas {

namespace {

// The longest code: "@POS:" and up to four digits and "@".
constexpr std::size_t kMaxCode = 10;

int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = std::uint8_t(std::toupper(c));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class PcBoardLoader : public ArtLoader {
 public:
  PcBoardLoader(CellCanvas& canvas, const LoaderOptions& options)
      : cursor_(canvas, options.ice), stopAtEndMarker_(options.stopAtEndMarker) {}

  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    std::size_t taken = 0;
    for (const std::uint8_t b : bytes) {
      if (ended_) break;
      ++taken;
      take(b);
    }
    return taken;
  }
  bool ended() const override { return ended_; }
  void finish() override { drawHeld(); }

 private:
  void take(std::uint8_t b) {
    if (length_ > 0) {
      code_[length_++] = char(b);
      switch (readCode()) {
        case Code::Partial:
          return;
        case Code::Done:
          length_ = 0;
          return;
        case Code::NotACode:
          // The @ was text; what followed it is read again.
          const std::array<char, kMaxCode> held = code_;
          const std::size_t n = length_;
          length_ = 0;
          cursor_.draw('@');
          for (std::size_t i = 1; i < n; ++i) take(std::uint8_t(held[i]));
          return;
      }
    }
    if (b == '@') {
      code_[0] = '@';
      length_ = 1;
      return;
    }
    if (b == kEndOfArt && stopAtEndMarker_) {
      ended_ = true;
      return;
    }
    if (!cursor_.control(b)) cursor_.draw(b);
  }

  enum class Code { Partial, Done, NotACode };

  Code readCode() {
    const std::string_view c(code_.data(), length_);
    const auto prefixOf = [&](std::string_view word) {
      return c.size() <= word.size() && word.substr(0, c.size()) == c;
    };
    if (c.size() >= 2 && (c[1] == 'X' || c[1] == 'x')) {
      if (c.size() == 2) return Code::Partial;
      if (hexValue(std::uint8_t(c.back())) < 0) return Code::NotACode;
      if (c.size() < 4) return Code::Partial;
      cursor_.attribute =
          std::uint8_t(hexValue(std::uint8_t(c[2])) << 4 | hexValue(std::uint8_t(c[3])));
      return Code::Done;
    }
    if (prefixOf("@CLS@")) {
      if (c.size() < 5) return Code::Partial;
      cursor_.clear();
      return Code::Done;
    }
    if (prefixOf("@POS:")) return Code::Partial;
    if (c.substr(0, 5) == "@POS:") {
      if (std::isdigit(std::uint8_t(c.back())) && c.size() < kMaxCode) return Code::Partial;
      if (c.back() == '@' && c.size() > 6) {
        int column = 0;
        for (const char d : c.substr(5, c.size() - 6)) column = column * 10 + (d - '0');
        cursor_.moveTo(cursor_.row, column - 1);
        return Code::Done;
      }
    }
    return Code::NotACode;
  }

  // A code cut short by the end of the art is text.
  void drawHeld() {
    for (std::size_t i = 0; i < length_; ++i) cursor_.draw(std::uint8_t(code_[i]));
    length_ = 0;
  }

  TextCursor cursor_;
  bool stopAtEndMarker_;
  bool ended_ = false;
  std::array<char, kMaxCode> code_{};  // an @ code being read
  std::size_t length_ = 0;
};

}  // namespace

std::unique_ptr<ArtLoader> makePcBoardLoader(CellCanvas& canvas, const LoaderOptions& options) {
  return std::make_unique<PcBoardLoader>(canvas, options);
}

}  // namespace tapestra::canvas

// Avatar/0 (.AVT): text with commands: ^L clears the screen, ^Y c n draws c n times, and ^V
// with ^A a (attribute), ^B (blink), ^C ^D ^E ^F (cursor up, down, left, right), ^G (clear to
// the end of the line), ^H r c (move to row r, column c, from 1).

#include <array>

#include "canvas/ansi_interpreter.h"
#include "canvas/art_loader.h"
#include "canvas/text_cursor.h"

namespace tapestra::canvas {

namespace {

constexpr std::uint8_t kClear = 12, kRepeat = 25, kCommand = 22;

class AvatarLoader : public ArtLoader {
 public:
  AvatarLoader(CellCanvas& canvas, const LoaderOptions& options)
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

 private:
  // Bytes a sequence needs in all, from its first; 0 while that is not yet known.
  std::size_t needed() const {
    if (held_[0] == kRepeat) return 3;
    if (count_ < 2) return 0;
    switch (held_[1]) {
      case 1:
        return 3;
      case 8:
        return 4;
      default:
        return 2;
    }
  }

  void take(std::uint8_t b) {
    if (count_ > 0) {
      held_[count_++] = b;
      const std::size_t n = needed();
      if (n && count_ >= n) {
        run();
        count_ = 0;
      }
      return;
    }
    if (b == kRepeat || b == kCommand) {
      held_[count_++] = b;
      return;
    }
    if (b == kClear) {
      cursor_.clear();
      cursor_.attribute = 3;
      return;
    }
    if (b == kEndOfArt && stopAtEndMarker_) {
      ended_ = true;
      return;
    }
    if (!cursor_.control(b)) cursor_.draw(b);
  }

  void run() {
    if (held_[0] == kRepeat) {
      for (int i = 0; i < held_[2]; ++i) cursor_.draw(held_[1]);
      return;
    }
    auto& c = cursor_;
    switch (held_[1]) {
      case 1:
        c.attribute = held_[2] & 0x7F;
        break;
      case 2:
        c.attribute |= 0x80;
        break;
      case 3:
        c.moveTo(c.row - 1, c.column);
        break;
      case 4:
        c.moveTo(c.row + 1, c.column);
        break;
      case 5:
        c.moveTo(c.row, c.column - 1);
        break;
      case 6:
        c.moveTo(c.row, c.column + 1);
        break;
      case 7:
        c.canvas().fill(c.row, c.column, c.canvas().width(), c.blank());
        break;
      case 8:
        c.moveTo(std::int64_t(held_[2]) - 1, std::int64_t(held_[3]) - 1);
        break;
      default:
        break;
    }
  }

  TextCursor cursor_;
  bool stopAtEndMarker_;
  bool ended_ = false;
  std::array<std::uint8_t, 4> held_{};
  std::size_t count_ = 0;
};

}  // namespace

std::unique_ptr<ArtLoader> makeAvatarLoader(CellCanvas& canvas, const LoaderOptions& options) {
  return std::make_unique<AvatarLoader>(canvas, options);
}

}  // namespace tapestra::canvas

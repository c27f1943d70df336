// TundraDraw (.TND): a 9-byte header, then characters drawn at the cursor and four commands:
// 1 moves the cursor (row, column: 32-bit big-endian each), 2 and 4 set the foreground and the
// background (4 bytes, the last three red, green and blue), 6 sets both.

#include <algorithm>
#include <array>
#include <cstring>

#include "canvas/art_loader.h"

namespace tapestra::canvas {

namespace {

constexpr std::size_t kHeaderBytes = 9;
constexpr std::uint8_t kPosition = 1, kForeground = 2, kBackground = 4, kBoth = 6;

int argumentBytes(std::uint8_t command) {
  switch (command) {
    case kPosition:
    case kBoth:
      return 8;
    case kForeground:
    case kBackground:
      return 4;
    default:
      return 0;
  }
}

class TundraLoader : public ArtLoader {
 public:
  explicit TundraLoader(CellCanvas& canvas) : canvas_(canvas) {}

  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    for (const std::uint8_t b : bytes) {
      if (command_) {
        args_[std::size_t(held_++)] = b;
        if (held_ == argumentBytes(command_)) run();
        continue;
      }
      if (argumentBytes(b)) {
        command_ = b;
        held_ = 0;
        continue;
      }
      draw(b);
    }
    return bytes.size();
  }
  void finish() override {
    if (command_) throw CanvasError("The TundraDraw data ends in the middle of a command");
  }

 private:
  std::uint32_t number(int at) const {
    return std::uint32_t(args_[std::size_t(at)]) << 24 | args_[std::size_t(at + 1)] << 16 |
           args_[std::size_t(at + 2)] << 8 | args_[std::size_t(at + 3)];
  }
  ColourId colourAt(int at) {
    return canvas_.rgbColour(
        rgb(args_[std::size_t(at + 1)], args_[std::size_t(at + 2)], args_[std::size_t(at + 3)]));
  }
  void run() {
    switch (command_) {
      case kPosition:
        // Rows past the limit stay one past it, so that a write there says the art is too long.
        row_ = std::min<std::int64_t>(number(0), kMaxRows);
        column_ = int(std::min<std::uint32_t>(number(4), std::uint32_t(canvas_.width() - 1)));
        break;
      case kForeground:
        fg_ = colourAt(0);
        break;
      case kBackground:
        bg_ = colourAt(0);
        break;
      default:
        fg_ = colourAt(0);
        bg_ = colourAt(4);
        break;
    }
    command_ = 0;
  }
  void draw(std::uint8_t ch) {
    canvas_.put(row_, column_, Cell{fg_, bg_, ch});
    if (++column_ == canvas_.width()) {
      column_ = 0;
      ++row_;
    }
  }

  CellCanvas& canvas_;
  std::uint8_t command_ = 0;
  std::array<std::uint8_t, 8> args_{};
  int held_ = 0;
  std::int64_t row_ = 0;
  int column_ = 0;
  ColourId fg_ = 7;
  ColourId bg_ = 0;
};

}  // namespace

ArtLayout readTundraLayout(const LayoutSource& source) {
  if (source.head.size() < kHeaderBytes ||
      std::memcmp(source.head.data(), "\x18TUNDRA24", kHeaderBytes) != 0)
    throw CanvasError("The file does not start as a TundraDraw file does (0x18 \"TUNDRA24\")");
  ArtLayout layout;
  layout.columns = source.columns;
  layout.dataStart = std::int64_t(kHeaderBytes);
  layout.dataEnd = source.artBytes;
  return layout;
}

std::unique_ptr<ArtLoader> makeTundraLoader(CellCanvas& canvas) {
  return std::make_unique<TundraLoader>(canvas);
}

}  // namespace tapestra::canvas

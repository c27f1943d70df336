/*
 * Picks, for each format, the function that reads its layout and the loader that fills the canvas.
 * The caller reads the layout first, since the canvas takes its width from it and the XBin and iCE
 * Draw loaders need its other fields. Text formats share one plain layout, and ANSI and ASCII
 * share one loader around the ANSI interpreter.
 */
#include "canvas/art_loader.h"

#include "canvas/ansi_interpreter.h"

namespace tapestra::canvas {

namespace {

// ANSI and plain text through the canvas's interpreter.
class AnsiLoader : public ArtLoader {
 public:
  // The base class's empty finish() is kept, so text may stop at any byte without an error at the
  // end.
  AnsiLoader(CellCanvas& canvas, const LoaderOptions& options)
      : interpreter_(canvas, options.ice, options.stopAtEndMarker) {}
  std::size_t feed(std::span<const std::uint8_t> bytes) override {
    return interpreter_.feed(bytes);
  }
  bool ended() const override { return interpreter_.ended(); }

 private:
  AnsiInterpreter interpreter_;
};

// The formats whose width is the record's or the user's and whose data starts at once.
ArtLayout textLayout(const LayoutSource& source) {
  // The data starts at byte 0, the layout's default, and runs to the end of the art.
  ArtLayout layout;
  layout.columns = source.columns;
  layout.dataEnd = source.artBytes;
  return layout;
}

}  // namespace

std::unique_ptr<ArtLoader> makeAnsiLoader(CellCanvas& canvas, const LoaderOptions& options) {
  return std::make_unique<AnsiLoader>(canvas, options);
}

ArtLayout readLayout(ArtFormat format, const LayoutSource& source) {
  switch (format) {
    case ArtFormat::Bin:
      return readBinLayout(source);
    case ArtFormat::XBin:
      return readXBinLayout(source);
    case ArtFormat::Adf:
      return readAdfLayout(source);
    case ArtFormat::Idf:
      return readIdfLayout(source);
    case ArtFormat::Tundra:
      return readTundraLayout(source);
    // The text formats are listed instead of using a default label, so a compiler that checks enum
    // switches can point out a newly added format.
    case ArtFormat::Ansi:
    case ArtFormat::Ascii:
    case ArtFormat::PcBoard:
    case ArtFormat::Avatar:
      break;
  }
  return textLayout(source);
}

// The canvas has to outlive the loader: AttributeCells, for one, keeps a reference to it.
std::unique_ptr<ArtLoader> makeLoader(ArtFormat format, CellCanvas& canvas, const ArtLayout& layout,
                                      const LoaderOptions& options) {
  switch (format) {
    // ADF data is the same pairs as BIN, but BinLoader pairs bytes from the first one it gets. It
    // must be fed from dataStart on, or the palette and font would be drawn as cells.
    case ArtFormat::Bin:
    case ArtFormat::Adf:
      return makeBinLoader(canvas, options);
    case ArtFormat::XBin:
      return makeXBinLoader(canvas, layout, options);
    case ArtFormat::Idf:
      return makeIdfLoader(canvas, layout, options);
    case ArtFormat::PcBoard:
      return makePcBoardLoader(canvas, options);
    case ArtFormat::Tundra:
      return makeTundraLoader(canvas);
    case ArtFormat::Avatar:
      return makeAvatarLoader(canvas, options);
    case ArtFormat::Ansi:
    case ArtFormat::Ascii:
      break;
  }
  return makeAnsiLoader(canvas, options);
}

}  // namespace tapestra::canvas

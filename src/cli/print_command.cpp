// tapestra-cli print: plays an ANSI file headlessly and prints the page picture through the
// print dialog's size model and print job into a one-page PDF file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_host.h"
#include "cli/commands.h"
#include "cli/size_arg.h"
#include "platform/bitmap.h"
#include "platform/bitmap_font_painter.h"
#include "platform/float_text.h"
#include "platform/font_lookup.h"
#include "print/pdf_print_device.h"
#include "print/print_job.h"
#include "print/print_size_model.h"
#include "render/engine.h"

namespace tapestra::cli {

namespace {

// Device pixels per inch of the PDF page.
constexpr int kPdfDotsPerInch = 600;

struct PrintArgs {
  std::string input;
  std::string pdf;
  std::optional<std::string> resolution;
  std::optional<std::string> widthInches;
  std::optional<std::string> heightInches;
  bool max = false;
  bool center = true;
  print::Paper paper = print::Paper::A4;
  bool landscape = false;
  std::optional<std::string> font;
  std::optional<Size> cell;
  std::optional<Size> testPicture;  // hidden: a generated picture instead of playing a file
};

int badArguments(const std::string& message) {
  std::fprintf(stderr, "tapestra-cli print: %s\n", message.c_str());
  return 2;
}

// The range of the window's cell-size controls.
constexpr int kMaxSide = 5000;

// Returns the status 2 message when the arguments are bad, nothing when they are fine.
std::optional<std::string> parseArgs(const Args& args, PrintArgs& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--pdf" || a == "--resolution" || a == "--width-inches" || a == "--height-inches" ||
        a == "--paper" || a == "--font" || a == "--cell" || a == "--test-picture") {
      const auto v = value();
      if (!v) return a + " needs a value";
      if (a == "--pdf") {
        out.pdf = *v;
      } else if (a == "--resolution") {
        out.resolution = *v;
      } else if (a == "--width-inches" || a == "--height-inches") {
        // A text the field would refill at once is refused here instead of being replaced.
        if (!textToFloat(*v)) return a + " needs a number, not \"" + *v + "\"";
        (a == "--width-inches" ? out.widthInches : out.heightInches) = *v;
      } else if (a == "--paper") {
        if (*v == "A4") {
          out.paper = print::Paper::A4;
        } else if (*v == "Letter") {
          out.paper = print::Paper::Letter;
        } else {
          return "--paper is A4 or Letter, not \"" + *v + "\"";
        }
      } else if (a == "--test-picture") {
        out.testPicture = parseSize(*v, kMaxSide);
        if (!out.testPicture) return "--test-picture needs WxH";
      } else if (a == "--cell") {
        out.cell = parseSize(*v, kMaxSide);
        if (!out.cell) return "--cell needs WxH with sides 1..5000, not \"" + *v + "\"";
      } else {
        out.font = *v;
      }
    } else if (a == "--max") {
      out.max = true;
    } else if (a == "--no-center") {
      out.center = false;
    } else if (a == "--landscape") {
      out.landscape = true;
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else if (out.input.empty()) {
      out.input = a;
    } else {
      return "more than one input file";
    }
  }
  if (out.input.empty() && !out.testPicture) return "no input file";
  if (out.pdf.empty()) return "--pdf OUT.pdf is required";
  if (out.widthInches && out.heightInches) return "give --width-inches or --height-inches";
  return std::nullopt;
}

// A generated picture: red with a black top-left quarter, so that its place and its
// orientation can be measured on the printed page.
Bitmap testPicture(Size size) {
  Bitmap picture(size.width, size.height);
  picture.fill(rgb(255, 0, 0));
  fillRect(picture, {0, 0, picture.width() / 2, picture.height() / 2}, kBlack);
  return picture;
}

// Plays the file as `tapestra-cli play` does (activation, File, Set, Play) and returns the page
// picture, or nothing when the playback took its failure path (its host said why).
std::optional<Bitmap> playedPicture(const PrintArgs& args, std::shared_ptr<const BitmapFont> font) {
  CliHost host(CliHost::Controls{});
  render::Engine engine(host, std::make_shared<BitmapFontPainter>(std::move(font)));
  host.attach(engine);
  engine.activate();
  engine.chooseFile(args.input);
  if (args.cell) engine.set(args.cell->width, args.cell->height);
  engine.fitViewToPageImage();
  engine.Convert();
  if (engine.lastPlaybackFailed()) return std::nullopt;
  return engine.pagePicture();
}

}  // namespace

int runPrint(const Args& args) {
  PrintArgs options;
  if (const auto error = parseArgs(args, options)) return badArguments(*error);

  Bitmap picture;
  if (options.testPicture) {
    picture = testPicture(*options.testPicture);
  } else {
    std::shared_ptr<const BitmapFont> font;
    try {
      font = options.font ? loadBitmapFont(*options.font) : loadDefaultBitmapFont();
    } catch (const std::exception& e) {
      return badArguments(e.what());
    }
    std::error_code ec;
    if (!std::filesystem::exists(options.input, ec)) {
      std::fprintf(stderr, "tapestra-cli: File not found: %s\n", options.input.c_str());
      return 1;
    }
    auto played = playedPicture(options, std::move(font));
    if (!played) return 1;
    picture = std::move(*played);
  }

  // The dialog's fields, as the user would set them: resolution first, then the size with
  // Enter, then the check boxes.
  print::StoredSizes stored;
  print::PrintSizeModel model(picture.size(), ".", stored);
  model.FormCreate();
  if (options.resolution) {
    model.setText(print::Field::ComboBox1, *options.resolution);
    model.ComboBox1Change();
  }
  if (options.widthInches) {
    model.setText(print::Field::Edit3, *options.widthInches);
    model.Edit3KeyPress('\r');
  }
  if (options.heightInches) {
    model.setText(print::Field::Edit4, *options.heightInches);
    model.Edit4KeyPress('\r');
  }
  if (options.max) {
    model.setMaxChecked(true);
    model.CheckBox1Click();
  }
  model.setCenterChecked(options.center);

  print::PdfPrintDevice device(options.paper, options.landscape, kPdfDotsPerInch);
  const Rect rect = print::printPicture(device, picture, model);
  // Only a job without error replaces the file; a failed one leaves what was there.
  device.save(options.pdf);
  const Size page = device.pageSize();
  std::printf("page %dx%d\n", page.width, page.height);
  std::printf("rect %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom);
  return 0;
}

}  // namespace tapestra::cli

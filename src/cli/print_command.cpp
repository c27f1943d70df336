// tapestra-cli print: plays an ANSI file headlessly and prints the page picture through the
// print dialog's size model and print job into a one-page PDF file or on a CUPS queue.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/session_args.h"
#include "platform/bitmap.h"
#include "platform/float_text.h"
#include "platform/str_to_int.h"
#include "platform/terminal_text.h"
#include "print/pdf_print_device.h"
#include "print/print_destination.h"
#include "print/print_error.h"
#include "print/print_size_model.h"
#include "session/headless_host.h"
#include "session/messages.h"
#include "session/session.h"

namespace tapestra::cli {

namespace {

struct PrintArgs {
  std::string input;
  std::string pdf;
  std::string printer;
  int copies = 1;
  bool wait = false;
  std::optional<std::string> resolution;
  std::optional<std::string> widthInches;
  std::optional<std::string> heightInches;
  bool max = false;
  bool noCenter = false;
  std::string paper = "A4";
  bool landscape = false;
  SessionArgs session;
  std::optional<std::string> testPicture;  // hidden: a generated picture instead of playing a file
};

constexpr double kLongestWait = 600;

// A generated picture: red with a black top-left quarter, so that its place and its
// orientation can be measured on the printed page.
Bitmap testPicture(Size size) {
  Bitmap picture(size.width, size.height);
  picture.fill(rgb(255, 0, 0));
  fillRect(picture, {0, 0, picture.width() / 2, picture.height() / 2}, kBlack);
  return picture;
}

// A text the dialog's size field would refill at once is refused here instead of replaced; so
// is a size the dialog cannot print (none, negative, or past any sheet).
constexpr long double kMostInches = 10000;
std::string inchesCheck(const std::string& text) {
  const auto v = textToFloat(text);
  if (!v) return "needs a number, not \"" + text + "\"";
  if (!(*v > 0) || *v > kMostInches)
    return "needs more than 0 and at most 10000 inches, not " + text;
  return {};
}

// The dialog's resolution list takes whole dots per inch (the PDF's own falls back to 600 past
// 10000, as documented).
std::string resolutionCheck(const std::string& text) {
  const auto v = strToInt(text);
  if (!v || *v < 1) return "needs a whole number of dots per inch from 1 up, not \"" + text + "\"";
  return {};
}

// The size in pixels the model makes of the size in inches: at least one, and within an int.
std::string pixelsCheck(const char* option, const std::string& inches, int dotsPerInch) {
  const long double pixels = *textToFloat(inches) * dotsPerInch;
  if (pixels < 1)
    return std::string(option) + ": " + inches + " inches is less than one pixel at " +
           std::to_string(dotsPerInch) + " dots per inch";
  if (pixels > 1e9L)
    return std::string(option) + ": " + inches + " inches is more pixels than a page holds at " +
           std::to_string(dotsPerInch) + " dots per inch";
  return {};
}

int runPrint(const PrintArgs& options) {
  Bitmap picture;
  if (options.testPicture) {
    picture = testPicture(*parseSize(*options.testPicture, kMaxCellSide));
  } else {
    if (options.input.empty()) {
      std::fputs("tapestra-cli print: no input file\n", stderr);
      return 2;
    }
    const auto painter = fontPainter(options.session.font, " print");
    if (!painter) return 2;
    std::error_code ec;
    if (!std::filesystem::exists(options.input, ec)) {
      std::fprintf(stderr, "tapestra-cli: %s%s\n", session::kFileNotFoundPrefix,
                   terminalSafe(options.input).c_str());
      return 1;
    }
    // Played as `tapestra-cli play` plays it; a failed playback has said why.
    session::HeadlessHost host;
    session::Session session(host, painter);
    session.engine().setPlayAllBytes(options.session.allBytes);
    session.open(options.input, options.session.cellSize());
    session.play();
    if (session.lastPlaybackFailed()) return 1;
    picture = session.engine().pagePicture();
  }

  // The dialog's fields, as the user would set them: resolution first, then the size with
  // Enter, then the check boxes.
  const int dotsPerInch = options.resolution ? *strToInt(*options.resolution) : 320;
  for (const auto& [option, value] : {std::pair{"--width-inches", options.widthInches},
                                      std::pair{"--height-inches", options.heightInches}}) {
    if (!value) continue;
    if (const std::string why = pixelsCheck(option, *value, dotsPerInch); !why.empty()) {
      std::fprintf(stderr, "tapestra-cli: %s\n", terminalSafe(why).c_str());
      return 2;
    }
  }
  print::StoredSizes stored;
  print::PrintSizeModel model(picture.size(), ".", stored);
  model.initialise();
  if (options.resolution) {
    model.setText(print::Field::ResolutionX, *options.resolution);
    model.resolutionXChanged();
  }
  if (options.widthInches) {
    model.setText(print::Field::WidthInches, *options.widthInches);
    model.widthKeyPressed('\r');
  }
  if (options.heightInches) {
    model.setText(print::Field::HeightInches, *options.heightInches);
    model.heightKeyPressed('\r');
  }
  if (options.max) {
    model.setMaxChecked(true);
    model.maxClicked();
  }
  model.setCenterChecked(!options.noCenter);

  // The print dialog's job: at the chosen resolution, so that the picture prints at the size in
  // inches the model says. Only a job without error replaces the file or reaches the queue.
  print::PrintChoice choice;
  choice.pdfFile = options.pdf;
  choice.queue = options.printer;
  setPaper(choice, options.paper == "Letter" ? print::Paper::Letter : print::Paper::A4);
  choice.landscape = options.landscape;
  choice.copies = options.copies;
  choice.title = options.testPicture ? "test picture"
                                     : std::filesystem::path(options.input).filename().string();
  const print::PrintOutcome outcome = print::runPrintJob(picture, model, choice);
  const Rect& rect = outcome.rect;
  std::printf("page %dx%d\n", outcome.page.width, outcome.page.height);
  std::printf("rect %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom);
  if (!outcome.job) return 0;
  print::JobStatus job = *outcome.job;
  if (options.wait) job = print::waitForJob(job, kLongestWait);
  std::printf("%s\n", job.describe().c_str());
  std::fflush(stdout);
  if (job.failed()) {
    std::fprintf(stderr, "tapestra-cli: %s\n", job.describe().c_str());
    return 1;
  }
  if (options.wait && !job.finished()) {
    std::fprintf(stderr, "tapestra-cli: %s after %g s of waiting\n", job.describe().c_str(),
                 kLongestWait);
    return 1;
  }
  return 0;
}

}  // namespace

void addPrintCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<PrintArgs>();
  CLI::App* print = app.add_subcommand(
      "print",
      "Plays FILE and prints the page picture into a one-page PDF or on a CUPS queue through "
      "the print dialog's size model; prints the printable area and the rectangle drawn into "
      "(and the job's status on a queue)");
  print->add_option("FILE", o->input, "the ANSI file");
  // Exactly one of the two destinations.
  CLI::Option_group* destination = print->add_option_group("destination");
  destination->add_option("--pdf", o->pdf, "the PDF file to write")->type_name("OUT.pdf");
  CLI::Option* printer =
      destination->add_option("--printer", o->printer, "the CUPS queue to print on")
          ->type_name("QUEUE");
  destination->require_option(1);
  print->add_option("--copies", o->copies, "copies, on a queue")
      ->type_name("N")
      ->check(CLI::Range(1, 999))
      ->needs(printer);
  print->add_flag("--wait", o->wait, "wait until the job has ended (at most 10 minutes)")
      ->needs(printer);
  print->add_option("--resolution", o->resolution, "printer resolution, as the dialog's list")
      ->type_name("N")
      ->check(resolutionCheck);
  auto* width = print->add_option("--width-inches", o->widthInches, "print width in inches")
                    ->type_name("X")
                    ->check(inchesCheck);
  auto* height = print->add_option("--height-inches", o->heightInches, "print height in inches")
                     ->type_name("Y")
                     ->check(inchesCheck);
  width->excludes(height);
  print->add_flag("--max", o->max, "the largest size that fits the page");
  print->add_flag("--no-center", o->noCenter, "place the picture at the top left");
  print->add_option("--paper", o->paper, "A4 or Letter")
      ->type_name("A4|Letter")
      ->check(CLI::IsMember({"A4", "Letter"}));
  print->add_flag("--landscape", o->landscape, "landscape orientation");
  addSessionOptions(*print, o->session);
  print->add_option("--test-picture", o->testPicture)->group("")->check(sizeCheck(kMaxCellSide));
  print->callback([o, &status] { status = runPrint(*o); });
}

}  // namespace tapestra::cli

// tapestra-cli cat FILE: the piece as text in the terminal, CP437 as UTF-8 in SGR colours, as
// the scene draws its cells; with --baud, at the pace a modem brought it.

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/terminal_text.h"
#include "cli/commands.h"
#include "cli/scene_args.h"
#include "platform/terminal_text.h"
#include "session/line_clock.h"
#include "session/scene.h"

namespace tapestra::cli {

namespace {

struct CatArgs {
  std::string file;
  std::string colours = "auto";
  SceneArgs scene;
  bool allBytes = false;
  int baud = 0;
};

volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) {
  interrupted = 1;
}

// Ctrl-C (and a TERM) end the output between writes, so the last thing written is a reset.
void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool writeOut(const std::string& text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

// Sleeps until `deadline` in short naps; false when interrupted.
bool sleepUntil(std::chrono::steady_clock::time_point deadline) {
  while (!interrupted) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    const auto nap = std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(50));
    timespec ts{time_t(nap.count() / 1'000'000'000), long(nap.count() % 1'000'000'000)};
    nanosleep(&ts, nullptr);
  }
  return false;
}

canvas::TerminalColours coloursFor(const std::string& choice) {
  if (choice == "16") return canvas::TerminalColours::Sixteen;
  if (choice == "256") return canvas::TerminalColours::Xterm256;
  if (choice == "truecolor") return canvas::TerminalColours::TrueColour;
  return canvas::terminalColoursFor(std::getenv("COLORTERM"), std::getenv("TERM"));
}

// When each row may appear: once the art has drawn below it, as the bytes arrive at `baud`.
// Read ahead in full, so the text is the same as without pacing.
struct RowTime {
  std::int64_t bytes;  // bytes of the art read
  std::int64_t rows;   // rows above the last one drawn by then
};

std::vector<RowTime> readPaced(session::SceneBuilder& scene, int baud) {
  // A slice of about a twentieth of a second of the modem's bytes.
  const std::int64_t slice = std::max<std::int64_t>(1, baud / 10 / 20);
  std::vector<RowTime> times;
  std::int64_t passed = 0;
  while (scene.step(slice)) {
    const std::int64_t row = scene.canvas().rows() - 1;
    if (row > passed) {
      passed = row;
      times.push_back({scene.bytesRead(), passed});
    }
  }
  return times;
}

int runCat(const CatArgs& a) {
  catchInterrupts();
  try {
    std::error_code ec;
    if (std::filesystem::is_directory(a.file, ec))
      throw StreamError("Cannot read file \"" + a.file + "\": it is a folder");
    session::SceneOptions options;
    options.hints = a.scene.choices();
    options.allBytes = a.allBytes;
    session::SceneBuilder scene(a.file, options);
    for (const std::string& w : scene.hints().warnings)
      std::fprintf(stderr, "tapestra-cli cat: warning: %s\n", terminalSafe(w).c_str());
    std::vector<RowTime> times;
    if (a.baud > 0)
      times = readPaced(scene, a.baud);
    else
      scene.finish();

    canvas::TerminalText text(scene.canvas(), coloursFor(a.colours));
    const std::int64_t rows = scene.canvas().rows();
    const auto start = std::chrono::steady_clock::now();
    const auto timeOf = [&](std::int64_t bytes) {
      return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         session::timeToArrive(bytes, a.baud));
    };
    std::string out;
    std::int64_t written = 0;
    bool ok = true;
    // Writes the rows up to `end` in pieces of about 64 KB.
    const auto writeRows = [&](std::int64_t end) {
      end = std::min(end, rows);
      while (ok && !interrupted && written < end) {
        text.appendRow(written++, out);
        if (out.size() >= 64 * 1024 || written == end) {
          ok = writeOut(out);
          out.clear();
        }
      }
    };
    for (const RowTime& t : times) {
      if (!sleepUntil(timeOf(t.bytes))) break;
      writeRows(t.rows);
    }
    if (a.baud > 0 && !interrupted) sleepUntil(timeOf(scene.bytesRead()));
    writeRows(rows);
    if (interrupted) {
      // A row cut short by the signal may have left its colours set.
      writeOut("\x1b[0m\n");
      return 130;
    }
    if (!ok) throw StreamError("Cannot write the text to the standard output");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli cat: %s\n", terminalSafe(e.what()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void addCatCommand(CLI::App& app, int& status) {
  auto a = std::make_shared<CatArgs>();
  CLI::App* cat = app.add_subcommand(
      "cat",
      "Writes the piece to the terminal as UTF-8 text in colours, cell for cell as render "
      "draws it; the SAUCE record is left out");
  cat->add_option("FILE", a->file, "the ANSI file")->required();
  cat->add_option("--colors", a->colours,
                  "16 (the classic codes, bright colours as 90-97 and 100-107), 256 (the "
                  "nearest xterm colours), truecolor (the exact VGA colours) or auto (from "
                  "COLORTERM and TERM)")
      ->type_name("16|256|truecolor|auto")
      ->check(CLI::IsMember({"16", "256", "truecolor", "auto"}));
  addSceneOptions(*cat, a->scene);
  cat->add_flag("--all-bytes", a->allBytes,
                "write every byte of a file that ends with a SAUCE record, the record too (by "
                "default the text ends where the art ends)");
  cat->add_option("--baud", a->baud,
                  "replay at the pace of a modem of N bits a second (N / 10 bytes of the file "
                  "a second)")
      ->type_name("N")
      ->check(CLI::Range(1, 100'000'000));
  cat->callback([a, &status] { status = endRun(runCat(*a)); });
}

}  // namespace tapestra::cli

// tapestra-cli printers: the CUPS queues with their state, resolutions and paper, as the print
// command and the print dialog see them.

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "print/cups_queues.h"

namespace tapestra::cli {

namespace {

// Points to millimetres, to a hundredth, without trailing zeros.
std::string millimetres(double points) {
  char text[32];
  // One point is 1/72 inch, so points * 2540 / 72 is in hundredths of a millimetre. Rounding there
  // and dividing by 100 keeps two decimals, and %g drops trailing zeros: 612 points gives 21590,
  // printed as 215.9.
  std::snprintf(text, sizeof text, "%g", std::round(points * 2540 / 72) / 100);
  return text;
}

void show(const print::QueueInfo& q) {
  std::printf("%s:%s %s, %s, reasons %s\n", q.name.c_str(), q.isDefault ? " default," : "",
              q.state.c_str(), q.accepting ? "accepting jobs" : "not accepting jobs",
              q.reasons.c_str());
  // A queue with a problem gets its state line and the problem alone; its resolutions and media
  // are left out.
  if (!q.problem.empty()) {
    std::printf("  %s\n", q.problem.c_str());
    return;
  }
  std::string line = "  resolutions";
  for (int dpi : q.resolutions) line += " " + std::to_string(dpi);
  if (q.resolutions.empty()) line += " none";
  // A default resolution of 0 or less counts as none and is not printed.
  if (q.defaultResolution > 0) line += " (default " + std::to_string(q.defaultResolution) + ")";
  std::printf("%s\n", line.c_str());
  for (const print::QueueMedia& m : q.media) {
    const print::Sheet& s = m.sheet;
    std::printf("  media %s%s: %s x %s mm, margins left %s top %s right %s bottom %s mm\n",
                m.name.c_str(), m.name == q.defaultMedia ? " (default)" : "",
                millimetres(s.widthPoints).c_str(), millimetres(s.heightPoints).c_str(),
                millimetres(s.leftPoints).c_str(), millimetres(s.topPoints).c_str(),
                millimetres(s.rightPoints).c_str(), millimetres(s.bottomPoints).c_str());
  }
}

}  // namespace

void addQueuesCommand(CLI::App& app, int& status) {
  // The callback runs during parsing, after this function has returned, so it shares ownership of
  // the string; status is held by reference and must outlive the parse.
  auto queue = std::make_shared<std::string>();
  CLI::App* printers = app.add_subcommand(
      "printers",
      "Lists the CUPS queues (or QUEUE alone) with their state, resolutions and paper sizes "
      "with the printable margins");
  printers->add_option("QUEUE", *queue, "one queue only");
  printers->callback([queue, &status] {
    if (!queue->empty()) {
      show(print::describeQueue(*queue));
      status = 0;
      return;
    }
    // Reached with no QUEUE or an empty one. Finding no queues puts a note on stderr, but the
    // status stays 0.
    const auto queues = print::listQueues();
    if (queues.empty()) std::fputs("tapestra-cli printers: CUPS knows no printers\n", stderr);
    for (const auto& q : queues) show(q);
    status = 0;
  });
}

}  // namespace tapestra::cli

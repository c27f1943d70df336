#pragma once
// The subcommands of tapestra-cli. Each adds itself, its options and its help to the parser;
// when it is the one given, it runs after parsing and leaves its exit status in `status`:
// 0 success, 1 failure of the work, 2 bad arguments.

#include <CLI/CLI.hpp>
#include <atomic>

#include "platform/cleanup_registry.h"

namespace tapestra::cli {

// For batch and site: the first Ctrl-C stops the run after the files in progress (their partial
// outputs are removed); a second one ends the program at once (platform/cleanup_registry.h).
inline const std::atomic<bool>& stopRequested = cleanup::StopRequests::requested();

void addPlayCommand(CLI::App& app, int& status);     // play FILE [options]
void addPrintCommand(CLI::App& app, int& status);    // print FILE (--pdf OUT | --printer Q) [...]
void addGifInfoCommand(CLI::App& app, int& status);  // gif-info FILE.gif
void addGifDrawCommand(CLI::App& app, int& status);  // gif-draw FILE.gif OUT.bmp [--size WxH]
void addInfoCommand(CLI::App& app, int& status);     // info FILE [--json]
void addRecordCommand(CLI::App& app, int& status);   // record FILE --out OUT.gif [options]
void addBatchCommand(CLI::App& app, int& status);    // batch INPUT... --out DIR [options]
void addRenderCommand(CLI::App& app, int& status);   // render FILE --out OUT.png [options]
void addQueuesCommand(CLI::App& app, int& status);   // printers [QUEUE]
void addCatCommand(CLI::App& app, int& status);      // cat FILE [options]
void addSiteCommand(CLI::App& app, int& status);     // site INPUT... --out DIR [options]

// Ends the process with `status` once a command has written, closed and reported everything,
// without taking its session, pictures and caches down piece by piece: the system frees them
// at once, and the piecewise teardown cost a one-page playback a quarter of a millisecond, as
// much as converting a page. Under the sanitizers it only returns `status`, so that the leak
// check at the exit still runs.
int endRun(int status);

}  // namespace tapestra::cli

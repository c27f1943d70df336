// The files the package installs beside the programs: manual pages and completions.

#include <cstdio>
#include <exception>

#include "cli/docs_writer.h"
#include "platform/atomic_file.h"
#include "platform/version.h"
#include "session/window_arguments.h"

namespace tapestra::cli {

namespace {

// Manual page source: .TP makes the next line the tag and the text after it its description. Each
// request must begin a line, so every entry ends with a newline.
constexpr char kCliExitStatus[] =
    ".TP\n0\nsuccess\n"
    ".TP\n1\nthe work failed (the message says why; a playback that fails prints "
    "\" Could not complete request.\")\n"
    ".TP\n2\nbad arguments (the message names the option and its value)\n";

// The doubled backslash leaves \- in the page, which prints as a plain minus that can be copied
// into a shell, not as a hyphen.
constexpr char kCliFiles[] =
    "Every file is written to a temporary name beside the target and renamed into place, so a "
    "failed write never destroys an existing file.\n"
    ".TP\n/usr/share/consolefonts\n"
    "the console fonts \\-\\-font looks names up in (Debian's console\\-data)\n";

// Typed by hand, unlike the options, which come from the parser: a changed key must be changed
// here too.
constexpr char kWindowKeys[] =
    "Every command has a button and a letter key; H shows the list.\n"
    ".TP\nO\nopen a file\n.TP\nV\nplay it\n.TP\nS\nsave the picture as GIF\n"
    ".TP\nP\nprint it\n.TP\nD\nchoose the font\n.TP\nR\nrecord the playback as an animated GIF\n"
    ".TP\nG\nthe gallery of the folder's art\n.TP\nI\nthe SAUCE record of the file\n"
    ".TP\nM, B, F\nhide the control panel, toggle the scroll bars, full screen\n"
    ".TP\nEsc\nstop a playback\n.TP\nX\nclose the program\n"
    ".TP\nCtrl++, Ctrl+\\-, Ctrl+0\nzoom in, out, natural size\n";

constexpr char kWindowFiles[] =
    ".TP\n~/.config/Tapestra/Tapestra.conf\nthe zoom, the recent files and the end\\-of\\-file "
    "setting, kept between runs\n"
    ".TP\n$XDG_CACHE_HOME/tapestra/thumbnails\nthe gallery's thumbnails (else "
    "~/.cache/tapestra/thumbnails)\n"
    ".TP\n/usr/share/consolefonts\nthe console fonts of the Font command\n";

// commit() comes last, after the whole text has gone to the stream; if the write throws, it is not
// reached.
void writeFile(const std::string& path, const std::string& text) {
  AtomicFile file(path);
  file.stream().write(text.data(), text.size());
  file.commit();
}

}  // namespace

int writeDocFiles(const CLI::App& cli, const std::string& folder) {
  // This parser is never run. It is filled with the window's options only so that describe() can
  // read them, and args is there because the options need variables to bind to.
  CLI::App window(session::kWindowDescription, "tapestra");
  session::WindowArgs args;
  session::addWindowOptions(window, args);
  // Described once for three outputs, so the manual page and both completions list the same
  // commands and options.
  const ProgramDoc cliDoc = describe(cli);
  // The files are written one after another and the first failure ends the work: those already
  // committed stay, the rest are not written, and the result is 1.
  try {
    writeFile(folder + "/tapestra-cli.1",
              manPage(cliDoc, {kVersion,
                               "play, export and print DOS-era ANSI art without a window",
                               {{"EXIT STATUS", kCliExitStatus},
                                {"FILES", kCliFiles},
                                {"SEE ALSO", ".BR tapestra (1)"}}}));
    writeFile(folder + "/tapestra.1",
              manPage(describe(window), {kVersion,
                                         "watch DOS-era ANSI art draw itself, save and print it",
                                         {{"KEYS", kWindowKeys},
                                          {"FILES", kWindowFiles},
                                          {"SEE ALSO", ".BR tapestra\\-cli (1)"}}}));
    writeFile(folder + "/tapestra-cli.bash", bashCompletion(cliDoc));
    // The leading underscore is zsh's convention for the completion file of a command.
    writeFile(folder + "/_tapestra-cli", zshCompletion(cliDoc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tapestra-cli: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace tapestra::cli

// tapestra-cli's parsing: every subcommand explains itself with --help, and a bad value is
// named in a message with exit status 2.

#include <gtest/gtest.h>

#include <string>

#include "cli/cli_runner.h"

namespace {

using tapestra::testing::ansiFixture;
using tapestra::testing::CliResult;

class Arguments : public tapestra::testing::CliTest {};

// Help is an ordinary result: it goes to stdout with status 0 and leaves stderr empty. The usage
// line must carry the subcommand's own name, so one general text for all of them would fail here.
TEST_F(Arguments, EverySubcommandHasHelp) {
  for (const std::string command : {"play", "print", "gif-info", "gif-draw", "record"}) {
    const CliResult r = run(command + " --help");
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find("Usage: tapestra-cli " + command), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const CliResult r = run("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* command : {"play", "print", "gif-info", "gif-draw", "record"})
    EXPECT_NE(r.out.find(command), std::string::npos) << command;
}

// Each row is a command line tail and a fragment that stderr must contain. A few rows fix the
// whole message; the others only ask that the offending option or word is named.
TEST_F(Arguments, BadValuesAreNamedWithStatus2) {
  // Playing empty.ans ends with status 1, so a 2 from the play rows shows that the arguments were
  // refused before playback.
  const std::string ans = ansiFixture("empty.ans");
  struct Case {
    std::string args, said;
  };
  // Numeric options are tried on both sides of what is allowed, as with --fps 0 and 51. The --hold
  // value 1.234 lies within 0..600 and is refused for its third decimal alone. Names like o.gif
  // are relative to the working directory, not to dir_, because run() does not change folder.
  const Case cases[] = {
      {"", "subcommand"},
      {"dance", "dance"},
      {"play " + ans + " --cell 8", "--cell: wants WxH with sides 1..5000, not \"8\""},
      {"play " + ans + " --cell 5001x2", "--cell"},
      {"play " + ans + " --bogus", "--bogus"},
      {"print " + ans, "--pdf"},
      {"print " + ans + " --pdf o.pdf --paper B5", "--paper"},
      {"print " + ans + " --pdf o.pdf --width-inches x", "--width-inches: needs a number"},
      {"print " + ans + " --pdf o.pdf --width-inches 2 --height-inches 3", "excludes"},
      {"print --pdf o.pdf", "no input file"},
      {"gif-draw a.gif", "OUT"},
      {"gif-draw a.gif o.bmp --size 0x5", "--size"},
      {"record " + ans, "--out"},
      {"record " + ans + " --out o.gif --baud 299", "--baud"},
      {"record " + ans + " --out o.gif --baud 115201", "--baud"},
      {"record " + ans + " --out o.gif --baud fast", "--baud"},
      {"record " + ans + " --out o.gif --fps 0", "--fps"},
      {"record " + ans + " --out o.gif --fps 51", "--fps"},
      {"record " + ans + " --out o.gif --hold -1", "--hold"},
      {"record " + ans + " --out o.gif --hold 1.234",
       "--hold: wants seconds 0..600 with at most two decimals, not \"1.234\""},
      {"record " + ans + " --out o.gif --hold 601", "--hold"},
      {"record " + ans + " --out o.gif --hold nan", "--hold"},
      {"record " + ans + " --out o.gif --loop 65536", "--loop"},
      {"record " + ans + " --out o.gif --cell 0x1", "--cell"},
  };
  for (const auto& c : cases) {
    const CliResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
  }
}

}  // namespace

// tapestra-cli cat as a user runs it: the text, its ends, the pacing and an interrupt.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "cli/cli_runner.h"

namespace tapestra::testing {
namespace {

namespace fs = std::filesystem;

class CatCommand : public CliTest {
 protected:
  // The name is fixed, so a second call in the same test replaces the first file. The temporary
  // stream is closed at the end of its statement, so the bytes are on disk before the path is
  // returned.
  std::string art(const std::string& bytes) {
    const fs::path p = dir_ / "art.ans";
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

// A SAUCE record of a character file `columns` wide with a title.
std::string sauceRecord(const std::string& title, int columns) {
  std::string r = "SAUCE00";
  // The title may have at most 35 characters: with more, the unsigned difference wraps and the
  // string constructor throws.
  r += title + std::string(35 - title.size(), ' ');
  r += std::string(40, ' ') + "20261231";
  // Zero bytes are added by count, because appending a literal would stop at its first zero.
  r += std::string(4, '\0') + "\x01\x01";
  // The width is stored low byte first: 200 gives C8 00, and 300 gives 2C 01.
  r += char(columns & 0xFF);
  r += char(columns >> 8);
  // The last 22 bytes are the font name, left empty here. They bring the record to the 128 bytes
  // SAUCE prescribes: 7 + 35 + 40 + 8 + 4 + 2 + 2 + 6 + 2 + 22.
  r += std::string(6, '\0') + std::string(2, '\0') + std::string(22, '\0');
  return r;
}

TEST_F(CatCommand, RowsInColoursEachEndingReset) {
  // Two rows of 4 columns: the second never drawn past its first cell.
  const auto r =
      run("cat " + art("\x1b[1;31mA\x1b[44mB\x1b[0m\xdb\r\n\x01") + " --columns 4 --colors 16");
  EXPECT_EQ(r.status, 0) << r.err;
  // Bold red becomes 91, and B needs only a background code as its foreground is unchanged. The
  // undrawn cells are written as blanks up to column 4, and the second row states its colours
  // again after the reset.
  EXPECT_EQ(r.out,
            "\x1b[91;40mA\x1b[44mB\x1b[37;40m\u2588 \x1b[0m\n"
            "\x1b[37;40m\u263A   \x1b[0m\n");
}

TEST_F(CatCommand, LeavesOutTheRecordAndTheEndMarker) {
  const std::string file = art("AB\x1a" + sauceRecord("Title", 2));
  const auto r = run("cat " + file + " --colors truecolor");
  EXPECT_EQ(r.status, 0) << r.err;
  // No width is given on the command line, so the row of exactly two cells shows that the record's
  // width was used although the record itself is not printed.
  EXPECT_EQ(r.out, "\x1b[38;2;170;170;170;48;2;0;0;0mAB\x1b[0m\n");
  EXPECT_EQ(r.out.find("SAUCE"), std::string::npos);
  EXPECT_EQ(r.out.find('\x1a'), std::string::npos);
  EXPECT_EQ(r.out.find("\u2192"), std::string::npos);  // 0x1A drawn as its DOS arrow
  // With fewer than 5 characters the subtraction below would wrap and substr would throw, ending
  // the test without a clear message.
  ASSERT_GE(r.out.size(), 5u);
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "\x1b[0m\n");
  // With --all-bytes the record is text like the rest.
  const auto all = run("cat " + file + " --all-bytes --columns 200");
  // The art, the marker and the record make 2 + 1 + 128 = 131 bytes. They fit in a row of 200, so
  // no row end can split the text searched for.
  EXPECT_NE(all.out.find("AB\u2192SAUCE00Title"), std::string::npos);
}

TEST_F(CatCommand, ColoursFromTheEnvironmentUnlessGiven) {
  const std::string file = art("\x1b[33mX");
  struct Case {
    std::string env, options, start;
  };
  // An empty COLORTERM overrides one inherited from the terminal the tests run in, which would
  // otherwise decide the result. The last case shows the option winning over the environment.
  const Case cases[] = {
      {"COLORTERM=truecolor TERM=xterm", "", "\x1b[38;2;170;85;0;48;2;0;0;0mX"},
      {"COLORTERM= TERM=xterm-256color", "", "\x1b[38;5;130;48;5;16mX"},
      {"COLORTERM= TERM=vt100", "", "\x1b[33;40mX"},
      {"COLORTERM=truecolor", "--colors 16", "\x1b[33;40mX"},
  };
  for (const Case& c : cases) {
    const std::string cmd = "env " + c.env + " " + std::string(TAPESTRA_CLI) + " cat " + file +
                            " " + c.options + " >" + (dir_ / "o").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Only the start is compared, as blanks up to the canvas's width follow the X.
    EXPECT_EQ(slurp(dir_ / "o").substr(0, c.start.size()), c.start) << c.env << " " << c.options;
  }
}

TEST_F(CatCommand, Failures) {
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  // Status 1 stands for an input that cannot be read, 2 for an option value that is refused. In
  // both cases standard output must stay empty, so a pipe never receives half a result.
  const Case cases[] = {
      {"cat " + (dir_ / "absent.ans").string(), 1, "absent.ans"},
      {"cat " + dir_.string(), 1, "it is a folder"},
      {"cat " + art("x") + " --colors 88", 2, "--colors"},
      {"cat " + art("x") + " --baud 0", 2, "--baud"},
  };
  for (const Case& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST_F(CatCommand, AFontNameFromTheFileReachesTheTerminalEscaped) {
  // The record's font name would set the terminal's title and clear it.
  std::string record = sauceRecord("Title", 2);
  const std::string font = "\x1b]0;x\x07\x1b[2J";
  // Ten bytes replace ten at the start of the font field. The record keeps its length, and the
  // zeros left behind them end the name.
  record.replace(record.size() - 22, font.size(), font);
  const std::string file = art("AB\x1a" + record);
  for (const char* command : {"cat ", "info "}) {
    const auto r = run(command + file);
    EXPECT_EQ(r.status, 0) << r.err;
    // The output of cat rightly contains escape codes for its colours, so only its messages are
    // searched; info should have none in either stream.
    const std::string said = r.err + (std::string(command) == "info " ? r.out : "");
    EXPECT_NE(said.find("is not one we know"), std::string::npos) << command << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << command;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << command;
  }
  const auto r = run("render " + file + " --out " + (dir_ / "out.png").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

TEST_F(CatCommand, BaudPacesTheSameText) {
  // 400 bytes at 9600 baud take 0.4 s to arrive.
  std::string bytes;
  // Each round adds 5 + 30 + 2 = 37 bytes, 370 in all; the resize then fills up with dots to
  // exactly 400.
  for (int i = 0; i < 10; ++i)
    bytes += "\x1b[3" + std::to_string(i % 8) + "m" + std::string(30, '#') + "\r\n";
  bytes.resize(400, '.');
  const std::string file = art(bytes);
  const auto plain = run("cat " + file + " --colors 256");
  const auto start = std::chrono::steady_clock::now();
  const auto paced = run("cat " + file + " --colors 256 --baud 9600");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(paced.status, 0) << paced.err;
  EXPECT_EQ(paced.out, plain.out);
  // Only a lower bound, set a little under the expected time: a slow machine makes the run longer
  // and must not fail the test.
  EXPECT_GE(seconds, 0.35);
}

TEST_F(CatCommand, InterruptLeavesTheTerminalReset) {
  std::string bytes;
  for (int i = 0; i < 50; ++i) bytes += "\x1b[1;44;3" + std::to_string(i % 8) + "mrow\r\n";
  const std::string file = art(bytes);
  // About 17 s at 300 baud; interrupted after a few rows.
  const std::string cmd = std::string(TAPESTRA_CLI) + " cat " + file + " --colors 16 --baud 300 >" +
                          (dir_ / "o").string() + " & pid=$!; sleep 0.6; kill -INT $pid; wait $pid";
  // The shell ends with the status of wait, which is how the program's own status gets here. A
  // shell without job control starts background commands with SIGINT ignored, so the signal takes
  // effect only if the program installs its own handler.
  const int rc = std::system(cmd.c_str());
  // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
  EXPECT_EQ(WEXITSTATUS(rc), 130);
  const std::string out = slurp(dir_ / "o");
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out.substr(out.size() - 5), "\x1b[0m\n");
  // Fifty complete rows would take at least 400 bytes, counting just "row" and the five bytes that
  // end each.
  EXPECT_LT(out.size(), 200u) << "the output was not cut short";
}

}  // namespace
}  // namespace tapestra::testing

// Printing on CUPS queues with `tapestra-cli print --printer` and `tapestra-cli printers`,
// against a private cupsd with cups-pdf queues: the PDF the virtual printer makes of each job
// is measured with poppler (size on the page, the stored picture pixel for pixel).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "print/print_test_tools.h"
#include "print/private_cupsd.h"

namespace tapestra::testing {
namespace {

bool havePoppler() {
  // The exit status is 0 only if the shell found the program and it ran without error. Both tools
  // are needed: one renders the page, the other extracts the stored picture.
  return std::system("pdftoppm -v > /dev/null 2>&1") == 0 &&
         std::system("pdfimages -v > /dev/null 2>&1") == 0;
}

class CupsPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A reason to skip is asked for first, so that a machine unable to run the private server
    // skips the test, while a server that should have started and did not fails it.
    if (!cupsd_.skipReason().empty()) GTEST_SKIP() << cupsd_.skipReason();
    ASSERT_TRUE(cupsd_.running()) << cupsd_.startError();
    if (!havePoppler()) GTEST_SKIP() << "pdftoppm / pdfimages (poppler-utils) are not installed";
    dir_ = fs::temp_directory_path() /
           ("tapestra-cups-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown also runs after SetUp skipped or failed, and dir_ is still empty then because it is
    // set last.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the command with CUPS_SERVER pointing at the private server unless another is named, so
  // that jobs do not go to the machine's own queues. The arguments are taken by value because the
  // program's path is put in front of them.
  CommandRun cli(std::vector<std::string> args, const std::string& server = "") {
    args.insert(args.begin(), TAPESTRA_CLI);
    return runProgram(args, dir_, {{"CUPS_SERVER", server.empty() ? cupsd_.server() : server}});
  }

  // GoogleTest makes a new fixture object for each test, so each has its own server, built before
  // SetUp and destroyed after TearDown.
  PrivateCupsd cupsd_;
  fs::path dir_;
};

// The job's number from the status line "request tpdf-N (...".
int jobId(const std::string& out) {
  const auto at = out.find("request tpdf-");
  // 13 is the length of "request tpdf-", and atoi stops at the space after the digits: "request
  // tpdf-7 (" gives 7. Without such a line the result is 0.
  return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 13);
}

// The rectangle the command reports, in device pixels with right and bottom exclusive. A missing
// line or fewer than four numbers gives a default Rect, not a half-filled one.
Rect rectOf(const std::string& out) {
  Rect r;
  const auto at = out.find("rect ");
  if (at == std::string::npos ||
      std::sscanf(out.c_str() + at, "rect %d %d %d %d", &r.left, &r.top, &r.right, &r.bottom) != 4)
    return {};
  return r;
}

TEST_F(CupsPrintTest, PrintsAtTheChosenSizeLosslessly) {
  struct Case {
    std::vector<std::string> options;
    int dpi;
    double widthInches;  // 0: as wide as the page (Max)
    bool landscape;
  };
  const Case cases[] = {
      {{"--resolution", "300", "--width-inches", "4"}, 300, 4, false},
      {{}, 320, 0.75, false},  // the dialog's own start: 240 pixels at 320
      {{"--resolution", "600", "--max"}, 600, 0, false},
      {{"--resolution", "600", "--width-inches", "5", "--landscape"}, 600, 5, true},
      {{"--paper", "Letter", "--resolution", "1200", "--width-inches", "2.5"}, 1200, 2.5, false},
      {{"--paper", "Letter", "--landscape", "--resolution", "72", "--max"}, 72, 0, true},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& o : c.options) label += o + " ";
    SCOPED_TRACE(label);
    // With --wait the status line can already say "completed", and the PDF is looked up straight
    // after the command returns.
    std::vector<std::string> args = {"print",     "--test-picture", "240x150",
                                     "--printer", "tpdf",           "--wait"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandRun run = cli(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("(\"test picture\") on \"tpdf\": completed"), std::string::npos)
        << run.out;
    const int id = jobId(run.out);
    const Rect rect = rectOf(run.out);
    int pageWidth = 0;
    // sscanf matches from the start of the output, so the page line has to come first; %d stops at
    // the "x" between width and height.
    ASSERT_EQ(std::sscanf(run.out.c_str(), "page %d", &pageWidth), 1);
    // With --max the picture is to fill the page's width, so the expected inches come from the
    // reported page itself.
    const double wanted = c.widthInches > 0 ? c.widthInches : double(pageWidth) / c.dpi;
    // At 72 dots per inch one pixel is about 0.014 inches, so this tolerance allows no pixel of
    // error there; at 600 it allows three.
    EXPECT_NEAR(double(rect.right - rect.left) / c.dpi, wanted, 0.005);

    const fs::path printed = cupsd_.output(id);
    ASSERT_FALSE(printed.empty()) << "no PDF from cups-pdf for job " << id;

    // The picture is stored as it was sent: Flate, not resampled, our pixels exactly.
    ASSERT_EQ(
        std::system(
            ("pdfimages -list " + printed.string() + " > " + (dir_ / "list.txt").string()).c_str()),
        0);
    std::ifstream list(dir_ / "list.txt");
    std::string header, rule, row;
    // pdfimages -list prints a line of column names and a line of dashes before the first
    // picture's row.
    std::getline(list, header);
    std::getline(list, rule);
    std::getline(list, row);
    std::istringstream fields(row);
    std::string page, num, type, width, height, color, comp, bpc, enc, interp;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp;
    EXPECT_EQ(width + "x" + height, "240x150");
    // "image" is the tool's word for plain raster data; a picture recompressed as JPEG would be
    // listed as "jpeg".
    EXPECT_EQ(enc, "image");
    EXPECT_EQ(interp, "no");
    ASSERT_EQ(
        std::system(("pdfimages " + printed.string() + " " + (dir_ / "stored").string()).c_str()),
        0);
    const Raster stored = readPpm(dir_ / "stored-000.ppm");
    ASSERT_EQ(stored.width, 240);
    ASSERT_EQ(stored.height, 150);
    // Mismatches are counted and checked once, so a wrong picture gives one failure instead of up
    // to 36000. The test picture is black in its top-left quarter and pure red elsewhere, and a
    // pixel adds at most 1 however many of its channels differ.
    int wrong = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 240; ++x) {
        const bool black = x < 120 && y < 75;
        const unsigned char* p = stored.at(x, y);
        wrong += p[0] != (black ? 0 : 255) || p[1] != 0 || p[2] != 0;
      }
    }
    EXPECT_EQ(wrong, 0);

    // On the printed page, at 300 pixels per inch: the picture's size and place. A landscape
    // page may come out turned onto the portrait sheet; its picture is then upright on the
    // page's own axes turned too.
    constexpr int kRender = 300;
    ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(kRender) + " " + printed.string() + " " +
                           (dir_ / "page").string())
                              .c_str()),
              0);
    const Raster sheet = readPpm(dir_ / "page-1.ppm");
    ASSERT_GT(sheet.width, 0);
    const Rect ink = inkBox(sheet);
    // True when the sheet's orientation is not the one asked for. A landscape job on a sheet 2480
    // wide and 3508 high gives false != true, so the picture's width is then measured down the
    // sheet.
    const bool turned = (sheet.width > sheet.height) != c.landscape;
    const double inkWidth = double(turned ? ink.bottom - ink.top : ink.right - ink.left) / kRender;
    const double inkHeight = double(turned ? ink.right - ink.left : ink.bottom - ink.top) / kRender;
    // 0.01 inches is three pixels at the rendering resolution, which leaves room for rounding at
    // the edges.
    EXPECT_NEAR(inkWidth, wanted, 0.01);
    EXPECT_NEAR(inkHeight, double(rect.bottom - rect.top) / c.dpi, 0.01);
    // On a turned sheet left and top no longer correspond to the reported rectangle's, so only the
    // size is compared there.
    if (!turned) {
      EXPECT_NEAR(double(ink.left) / kRender, double(rect.left) / c.dpi, 0.01);
      EXPECT_NEAR(double(ink.top) / kRender, double(rect.top) / c.dpi, 0.01);
    }
    // The names repeat in each case; without the removal a later case could read this one's
    // pictures if a tool wrote nothing.
    fs::remove(dir_ / "page-1.ppm");
    fs::remove(dir_ / "stored-000.ppm");
  }
}

TEST_F(CupsPrintTest, QueueProblemsNameTheQueue) {
  struct Case {
    std::vector<std::string> args;
    std::string server;  // empty: the private one
    std::string says;
    // 1 is the status for a queue or server that cannot take the job, 2 for bad arguments. Only
    // the last case overrides the default.
    int status = 1;
  };
  // A socket path inside the test's own folder where nothing is ever created, so no server can
  // answer.
  const std::string nowhere = (dir_ / "no-server.sock").string();
  const Case cases[] = {
      {{"--printer", "tpdf-closed"}, "", "The printer \"tpdf-closed\" does not accept jobs"},
      {{"--printer", "tpdf-stopped"}, "", "The printer \"tpdf-stopped\" is stopped"},
      {{"--printer", "no-such-queue"}, "", "The printer \"no-such-queue\" is not known to CUPS"},
      {{"--printer", "tpdf"},
       nowhere,
       "No print server (CUPS) answers at " + nowhere +
           ", so the printer \"tpdf\" cannot be reached"},
      {{"--printer", "tpdf", "--paper", "Letter", "--width-inches", "0"}, "", "--width-inches", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", "--test-picture", "240x150"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandRun run = cli(args, c.server);
    EXPECT_EQ(run.status, c.status) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // Nothing of the refused jobs reached a queue.
  EXPECT_FALSE(fs::exists(cupsd_.spooled(1)));

  const CommandRun none = cli({"printers"}, nowhere);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("No print server (CUPS) answers"), std::string::npos) << none.err;
  // A PDF file and a printer exclude each other, copies do not go with a PDF file, and the number
  // of copies cannot be 0. The first list spells out its type because the loop's element type is
  // deduced from it.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"print", "--test-picture", "9x9", "--pdf", "a.pdf", "--printer",
                                 "tpdf"},
        {"print", "--test-picture", "9x9", "--pdf", "a.pdf", "--copies", "2"},
        {"print", "--test-picture", "9x9", "--printer", "tpdf", "--copies", "0"}}) {
    EXPECT_EQ(cli(bad).status, 2) << bad.back();
  }
}

TEST_F(CupsPrintTest, ListsTheQueuesAndTitlesJobsWithTheFile) {
  const CommandRun list = cli({"printers"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("tpdf: default, idle, accepting jobs"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("tpdf-closed: idle, not accepting jobs"), std::string::npos);
  EXPECT_NE(list.out.find("tpdf-stopped: stopped, accepting jobs"), std::string::npos);
  EXPECT_NE(list.out.find("  resolutions 150 300 600 1200 2400 (default 300)\n"),
            std::string::npos);
  // The queue's paper as its PPD gives it, in whole points: A4 is 595 x 842.
  EXPECT_NE(list.out.find("  media iso_a4_210x297mm_borderless: 209.9 x 297.04 mm, margins left 0 "
                          "top 0 right 0 bottom 0 mm\n"),
            std::string::npos)
      << list.out;
  const CommandRun one = cli({"printers", "tpdf-closed"});
  EXPECT_EQ(one.status, 0);
  // rfind with position 0 tests only the start of the text, so the queue asked for must come
  // first. The newline in the next search ties "tpdf:" to the start of a later line, where another
  // queue's entry would begin.
  EXPECT_EQ(one.out.rfind("tpdf-closed:", 0), 0u) << one.out;
  EXPECT_EQ(one.out.find("\ntpdf:"), std::string::npos);

  // A played file: the job is named after it; the page is the queue's A4 (595 x 842 points).
  const std::string art = std::string(TAPESTRA_TEST_DATA) + "/print/red-band.ans";
  const CommandRun run = cli({"print", art, "--printer", "tpdf", "--font", "tiny", "--copies", "2",
                              "--width-inches", "3", "--wait"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("(\"red-band.ans\") on \"tpdf\": completed"), std::string::npos)
      << run.out;
  // No resolution is given, so 320 applies: 595 * 320 / 72 = 2644.4 and 842 * 320 / 72 = 3742.2,
  // both cut to whole pixels. An exact 210 x 297 mm sheet would give 2645 x 3741, so this also
  // shows that the queue's own paper was used.
  EXPECT_NE(run.out.find("page 2644x3742\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tapestra::testing

// Printing into PDF: the page sizes of the PDF printer, and whole runs of `tapestra-cli print`
// rendered back with pdftoppm, where the picture must appear at the rectangle reported.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "print/pdf_print_device.h"
#include "print/print_error.h"
#include "print/print_test_tools.h"

namespace tapestra::print {
namespace {

namespace fs = std::filesystem;
using namespace tapestra::testing;

TEST(PdfPrintDevice, PrintableAreaIsTheSheetInDevicePixels) {
  struct Case {
    Paper paper;
    bool landscape;
    int dpi;
    Size page;
  };
  const Case cases[] = {
      {Paper::A4, false, 600, {4960, 7015}},     {Paper::A4, true, 600, {7015, 4960}},
      {Paper::Letter, false, 600, {5100, 6600}}, {Paper::Letter, true, 300, {3300, 2550}},
      {Paper::A4, false, 72, {595, 841}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdfPrintDevice(c.paper, c.landscape, c.dpi).pageSize(), c.page) << c.dpi;
  }
  EXPECT_THROW(PdfPrintDevice(Paper::A4, false, 0), PrintError);
}

// A printer's paper: the job's origin is the corner of the printable area, which lies within
// the margins; landscape turns the sheet a quarter counter-clockwise, margins and all.
TEST(PdfPrintDevice, PrintableAreaLiesWithinThePapersMargins) {
  const Sheet portrait{612, 792, 18, 9, 36, 27};  // left, top, right, bottom
  const Sheet turned = landscapeSheet(portrait);
  EXPECT_EQ((std::vector<double>{turned.widthPoints, turned.heightPoints, turned.leftPoints,
                                 turned.topPoints, turned.rightPoints, turned.bottomPoints}),
            (std::vector<double>{792, 612, 27, 18, 9, 36}));

  PdfPrintDevice device(portrait, 144);
  EXPECT_EQ(device.pageSize(), (Size{(612 - 18 - 36) * 2, (792 - 9 - 27) * 2}));
  device.beginDocument();
  device.drawPicture({0, 0, 144, 72}, Bitmap(2, 1));
  device.endDocument();
  const std::string pdf(device.document().begin(), device.document().end());
  // One inch wide, half an inch high, its top-left corner at the printable area's.
  EXPECT_NE(pdf.find("q 72.0000 0 0 36.0000 18.0000 747.0000 cm /Im0 Do Q"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 612.0000 792.0000]"), std::string::npos);

  for (const Sheet& bad : {Sheet{612, 792, 300, 0, 312, 0}, Sheet{612, 792, 0, -1, 0, 0}})
    EXPECT_THROW(PdfPrintDevice(bad, 300), PrintError);
}

TEST(PdfPrintDevice, EmptyRectangleDrawsNothing) {
  PdfPrintDevice device(Paper::A4, false);
  device.beginDocument();
  device.drawPicture({10, 10, 10, 50}, Bitmap(4, 4));
  device.endDocument();
  const std::string pdf(device.document().begin(), device.document().end());
  EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

// --- whole runs of the command ---------------------------------------------------------------

class PrintCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tapestra-print-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  CommandRun print(std::vector<std::string> args) {
    args.insert(args.begin(), {TAPESTRA_CLI, "print"});
    return runProgram(args, dir_);
  }

  fs::path dir_;
};

TEST_F(PrintCommandTest, PictureLandsAtTheReportedRectangle) {
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  // The PDF is written at the chosen resolution (320 unless given), so the 640 x 400 picture
  // prints at the dialog's 2 x 1.25 inches; each case is rendered at a tenth of it.
  struct Case {
    std::vector<std::string> options;
    int dpi;
    std::string page;
    Rect rect;
  };
  const Case cases[] = {
      {{}, 320, "page 2645x3741", {1002, 1670, 1642, 2070}},
      {{"--paper", "Letter", "--landscape", "--max"}, 320, "page 3520x2720", {0, 260, 3520, 2460}},
      {{"--resolution", "600", "--width-inches", "4", "--no-center"},
       600,
       "page 4960x7015",
       {0, 0, 2400, 1500}},
      {{"--height-inches", "5", "--resolution", "300"},
       300,
       "page 2480x3507",
       {40, 1004, 2440, 2504}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--test-picture", "640x400", "--pdf",
                                     (dir_ / "out.pdf").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandRun run = print(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const Rect& r = c.rect;
    EXPECT_EQ(run.out, c.page + "\nrect " + std::to_string(r.left) + " " + std::to_string(r.top) +
                           " " + std::to_string(r.right) + " " + std::to_string(r.bottom) + "\n");

    const std::string render = "pdftoppm -r " + std::to_string(c.dpi / 10.0) + " " +
                               (dir_ / "out.pdf").string() + " " + (dir_ / "page").string();
    ASSERT_EQ(std::system(render.c_str()), 0);
    const Raster page = readPpm(dir_ / "page-1.ppm");
    ASSERT_GT(page.width, 0);
    const int pw = std::stoi(c.page.substr(5));
    EXPECT_NEAR(page.width, pw / 10.0, 1.0);

    const Rect ink = inkBox(page);
    EXPECT_NEAR(ink.left, r.left / 10.0, 1.5);
    EXPECT_NEAR(ink.top, r.top / 10.0, 1.5);
    EXPECT_NEAR(ink.right, r.right / 10.0, 1.5);
    EXPECT_NEAR(ink.bottom, r.bottom / 10.0, 1.5);
    // Upright and not mirrored: the black quarter is the top-left one.
    const int midX = (ink.left + ink.right) / 2;
    const int midY = (ink.top + ink.bottom) / 2;
    const unsigned char* topLeft = page.at((ink.left + midX) / 2, (ink.top + midY) / 2);
    const unsigned char* bottomRight = page.at((midX + ink.right) / 2, (midY + ink.bottom) / 2);
    EXPECT_LT(topLeft[0], 64);
    EXPECT_GT(bottomRight[0], 192);
    EXPECT_LT(bottomRight[1], 64);
    fs::remove(dir_ / "page-1.ppm");
  }
}

TEST_F(PrintCommandTest, PlaysTheFileAndPrintsItsPage) {
  if (!havePdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  // Ten red cells at the start of the first row of a black page; the tiny font's cells are
  // 3 x 6, so the page is 240 x 150 and the band 30 x 6 pixels. Printed 6 inches wide at the
  // PDF's own 600 pixels per inch: 3600 x 2250 device pixels, the band 450 x 90.
  const std::string pdf = (dir_ / "band.pdf").string();
  const CommandRun run =
      print({std::string(TAPESTRA_TEST_DATA) + "/print/red-band.ans", "--pdf", pdf, "--font",
             "tiny", "--resolution", "600", "--width-inches", "6", "--no-center"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "page 4960x7015\nrect 0 0 3600 2250\n");
  // The top-left corner of the page at the device's own resolution.
  ASSERT_EQ(std::system(
                ("pdftoppm -r 600 -x 0 -y 0 -W 600 -H 300 " + pdf + " " + (dir_ / "band").string())
                    .c_str()),
            0);
  const Raster corner = readPpm(dir_ / "band-1.ppm");
  ASSERT_EQ(corner.width, 600);
  Rect red{corner.width, corner.height, 0, 0};
  for (int y = 0; y < corner.height; ++y) {
    for (int x = 0; x < corner.width; ++x) {
      const unsigned char* p = corner.at(x, y);
      if (p[0] > 128 && p[1] < 64 && p[2] < 64) {  // the normal red, 160, 0, 0
        red = {std::min(red.left, x), std::min(red.top, y), std::max(red.right, x + 1),
               std::max(red.bottom, y + 1)};
      }
    }
  }
  EXPECT_EQ(red, (Rect{0, 0, 450, 90}));
  EXPECT_LT(corner.at(520, 40)[0], 32);  // the eleventh cell was never drawn: black
}

TEST_F(PrintCommandTest, FailuresKeepTheFileAndSayWhy) {
  const fs::path out = dir_ / "keep.pdf";
  std::ofstream(out) << "previous";
  // Values the dialog's model would fail on (a resolution of 0 makes the job's ratio 0 / 0) or
  // print inverted (a negative size) are bad arguments, named in English.
  for (const auto& [option, value, said] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"--resolution", "0", "--resolution: needs a whole number"},
           {"--resolution", "12a", "--resolution: needs a whole number"},
           {"--resolution", "-5", "--resolution: needs a whole number"},
           {"--resolution", "1e9", "--resolution: needs a whole number"},
           {"--width-inches", "0", "--width-inches: needs more than 0"},
           {"--width-inches", "-1", "--width-inches: needs more than 0"},
           {"--width-inches", "1e9", "--width-inches: needs more than 0"},
           {"--height-inches", "0.00001", "--height-inches: 0.00001 inches is less than one pixel"},
       }) {
    const CommandRun bad =
        print({"--test-picture", "640x400", "--pdf", out.string(), option, value});
    EXPECT_EQ(bad.status, 2) << option << " " << value;
    EXPECT_NE(bad.err.find(said), std::string::npos) << bad.err;
  }
  CommandRun run =
      print({"--test-picture", "640x400", "--pdf", (dir_ / "no" / "such.pdf").string()});
  EXPECT_EQ(run.status, 1);
  run = print({(dir_ / "missing.ans").string(), "--pdf", out.string()});
  EXPECT_EQ(run.status, 1);
  std::ifstream in(out);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "previous");

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--test-picture", "640x400"},
        {"--test-picture", "640x400", "--pdf", out.string(), "--width-inches", "abc"},
        {"--test-picture", "640x400", "--pdf", out.string(), "--width-inches", "1",
         "--height-inches", "1"},
        {"--test-picture", "640x400", "--pdf", out.string(), "--paper", "A5"},
        {"--test-picture", "640x400", "--pdf", out.string(), "--bogus"},
        {"--pdf", out.string()},
        {"x.ans", "--pdf", out.string(), "--cell", "0x16"},
        {"x.ans", "--pdf", out.string(), "--font", "no-such-font"}}) {
    EXPECT_EQ(print(bad).status, 2) << bad.back();
  }
}

}  // namespace
}  // namespace tapestra::print

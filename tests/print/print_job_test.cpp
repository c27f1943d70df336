// The print job: the rectangle arithmetic on portrait and landscape pages, and the order of the
// device calls, with the document ended also when a step fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "print/print_error.h"
#include "print/print_job.h"

namespace tapestra {
namespace {
// Found by gtest next to Rect.
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace
}  // namespace tapestra

namespace tapestra::print {
namespace {

// Scaling keeps the aspect ratio. 3000x9000 is too tall for 6600, so it becomes 3000 * 6600 / 9000
// = 2200 wide and, centred, starts at (4800 - 2200) / 2 = 1300.
TEST(PrintRectangle, PortraitAndLandscapePages) {
  struct Case {
    float W, H;
    Size page;
    // `max` enlarges a picture that is smaller than the page until one side fits; without `center`
    // the rectangle starts at 0, 0.
    bool max, center;
    Rect rect;
  };
  const Size portrait{4800, 6600};
  const Size landscape{6600, 4800};
  const Case cases[] = {
      {640, 400, portrait, false, true, {2080, 3100, 2720, 3500}},
      {640, 400, portrait, false, false, {0, 0, 640, 400}},
      {640, 400, portrait, true, true, {0, 1800, 4800, 4800}},
      {6000, 3750, portrait, true, true, {0, 1800, 4800, 4800}},  // Max ignored: too wide
      {6000, 3750, portrait, false, false, {0, 0, 4800, 3000}},
      {3000, 9000, portrait, false, true, {1300, 0, 3500, 6600}},
      {4800, 3000, portrait, true, true, {0, 1800, 4800, 4800}},  // not strictly smaller
      {400, 640, portrait, true, true, {338, 0, 4463, 6600}},     // taller: H := PH
      {640, 400, landscape, true, true, {0, 338, 6600, 4463}},    // Round(337.5) = 338
      {800, 700, landscape, true, true, {557, 0, 6042, 4800}},    // drawn width 5485 < W
      {800, 700, landscape, true, false, {0, 0, 5485, 4800}},
      {-640, 400, portrait, false, true, {2720, 3100, 2080, 3500}},  // computed like any other
  };
  // The streamed text names the failing row, since all rows share one assertion.
  for (const Case& c : cases) {
    EXPECT_EQ(printRectangle(c.W, c.H, c.page, c.max, c.center), c.rect)
        << c.W << "x" << c.H << " on " << c.page.width << "x" << c.page.height
        << (c.max ? " max" : "") << (c.center ? " center" : "");
  }
}

TEST(PrintRectangle, ZeroHeightFails) {
  EXPECT_THROW(printRectangle(640, 0, {4800, 6600}, false, true), PrintError);
  // 0 / 0 is reported as an invalid operation, with a different message from a nonzero width
  // divided by zero.
  try {
    printRectangle(0, 0, {4800, 6600}, false, true);
    // FAIL() returns from the test instead of throwing, so the handler below cannot swallow it.
    FAIL();
  } catch (const PrintError& e) {
    EXPECT_STREQ(e.what(), "Ungültige Gleitkommaoperation");
  }
}

// Records each call before it may throw, so a failing step still shows up in `calls`.
class FakeDevice : public PrintDevice {
 public:
  void beginDocument() override {
    calls.push_back("begin");
    if (failBegin) throw std::runtime_error("no printer");
  }
  Size pageSize() const override {
    calls.push_back("page");
    return {4800, 6600};
  }
  void drawPicture(const Rect& r, const Bitmap& picture) override {
    calls.push_back("draw");
    rect = r;
    // The bitmap's own size, kept apart from `rect` to show that scaling is left to the device.
    drawnSize = picture.size();
    if (failDraw) throw std::runtime_error("paper jam");
  }
  void endDocument() override { calls.push_back("end"); }

  // Mutable because the const pageSize() records its call too.
  mutable std::vector<std::string> calls;
  Rect rect;
  Size drawnSize;
  bool failBegin = false;
  bool failDraw = false;
};

class PrintJobTest : public ::testing::Test {
 protected:
  PrintJobTest() : model({640, 400}, ".", stored), picture(640, 400) { model.initialise(); }
  // Declared before `model`, whose constructor takes it: members are initialised in declaration
  // order.
  StoredSizes stored;
  PrintSizeModel model;
  Bitmap picture;
  FakeDevice device;
};

TEST_F(PrintJobTest, DrawsThePixelSizeOfTheFieldsOnOnePage) {
  model.setText(Field::WidthInches, "3");
  // The commit carries the typed width into the pixel fields: 3 * 320 = 960, and 3 / 1.6 = 1.875
  // inches high gives 600.
  model.commitWidth();  // 960 x 600
  const Rect r = printPicture(device, picture, model);
  // Centred on 4800x6600: (4800 - 960) / 2 = 1920 and (6600 - 600) / 2 = 3000.
  EXPECT_EQ(r, (Rect{1920, 3000, 2880, 3600}));
  EXPECT_EQ(device.rect, r);
  EXPECT_EQ(device.drawnSize, (Size{640, 400}));
  EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "page", "draw", "end"}));
}

TEST_F(PrintJobTest, EndsTheDocumentWhenAStepFails) {
  // Set without a commit, since printing reads the pixel fields as they stand; 640 / 0 fails
  // before the page size is asked for.
  model.setText(Field::HeightPixels, "0");
  try {
    printPicture(device, picture, model);
    FAIL();
  } catch (const PrintError& e) {
    EXPECT_STREQ(e.what(), "Fließkommadivision durch Null");
  }
  EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "end"}));

  device.calls.clear();
  // Too large for a 32-bit integer, so reading the field fails, again between begin and page.
  model.setText(Field::HeightPixels, "3200000000000");
  EXPECT_THROW(printPicture(device, picture, model), PrintError);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "end"}));

  device.calls.clear();
  // A valid height again, so that only the drawing fails.
  model.setText(Field::HeightPixels, "400");
  device.failDraw = true;
  EXPECT_THROW(printPicture(device, picture, model), std::runtime_error);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "page", "draw", "end"}));

  // A document that never started is not ended.
  device.calls.clear();
  device.failBegin = true;
  EXPECT_THROW(printPicture(device, picture, model), std::runtime_error);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"begin"}));
}

TEST_F(PrintJobTest, MaxAndCenterComeFromTheCheckBoxes) {
  model.setMaxChecked(true);
  // Centring is on after initialise(). 640x400 grows to 4800x3000, leaving (6600 - 3000) / 2 =
  // 1800 above.
  EXPECT_EQ(printPicture(device, picture, model), (Rect{0, 1800, 4800, 4800}));
  model.setCenterChecked(false);
  EXPECT_EQ(printPicture(device, picture, model), (Rect{0, 0, 4800, 3000}));
}

}  // namespace
}  // namespace tapestra::print

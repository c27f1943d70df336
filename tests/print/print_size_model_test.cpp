// The print dialog's size model: initialisation, live check, commits and resolution changes,
// including the nested change events and the error paths that leave the steps already done.
#include <gtest/gtest.h>

#include <string>

#include "print/print_error.h"
#include "print/print_size_model.h"

namespace tapestra::print {
namespace {

struct Fields {
  std::string widthPixels, heightPixels, widthInches, heightInches, resolutionX, resolutionY,
      widthCentimetres, heightCentimetres;
  friend bool operator==(const Fields&, const Fields&) = default;
};

Fields fieldsOf(const PrintSizeModel& m) {
  return {m.text(Field::WidthPixels),      m.text(Field::HeightPixels),
          m.text(Field::WidthInches),      m.text(Field::HeightInches),
          m.text(Field::ResolutionX),      m.text(Field::ResolutionY),
          m.text(Field::WidthCentimetres), m.text(Field::HeightCentimetres)};
}

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "widthPixels=" << f.widthPixels << " heightPixels=" << f.heightPixels
            << " widthInches=" << f.widthInches << " heightInches=" << f.heightInches
            << " Combo=" << f.resolutionX << "/" << f.resolutionY << " [" << f.widthCentimetres
            << "] [" << f.heightCentimetres << "]";
}

// Runs a handler that must fail with `message`.
template <typename F>
void expectError(F f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const PrintError& e) {
    EXPECT_EQ(e.what(), message);
  }
}

class PrintSizeModelTest : public ::testing::Test {
 protected:
  PrintSizeModel& open(Size picture, const std::string& separator = ".") {
    model_.emplace(picture, separator, stored_);
    model_->initialise();
    return *model_;
  }
  // What the user does: type a whole text / choose a resolution.
  void type(Field f, const std::string& text) { model_->setText(f, text); }
  void chooseResolution1(const std::string& text) {
    model_->setText(Field::ResolutionX, text);
    model_->resolutionXChanged();
  }
  long double storedWidth() const { return stored_.widthInches.toExtended(); }
  long double storedHeight() const { return stored_.heightInches.toExtended(); }

  StoredSizes stored_;
  std::optional<PrintSizeModel> model_;
};

TEST_F(PrintSizeModelTest, PreviewFitsInto265By249) {
  struct Case {
    Size picture;
    Size preview;
  };
  const Case cases[] = {
      {{640, 400}, {265, 166}},  // 165.625
      {{400, 640}, {156, 249}},  // 155.625
      {{265, 249}, {265, 249}},  // a tie takes the width branch
      {{795, 747}, {265, 249}}, {{1, 1000}, {0, 249}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.picture).previewSize(), c.preview)
        << c.picture.width << "x" << c.picture.height;
  }
}

TEST_F(PrintSizeModelTest, InitialisationFillsTheFields) {
  open({640, 400});
  EXPECT_EQ(fieldsOf(*model_),
            (Fields{"640", "400", "2", "1.25", "320", "320", "x: 5.08 cm", "y: 3.17 cm"}));
  EXPECT_EQ(storedWidth(), 2.0L);
  EXPECT_EQ(storedHeight(), 1.25L);
  EXPECT_TRUE(model_->centerChecked());
  EXPECT_FALSE(model_->maxChecked());

  open({640, 400}, ",");
  EXPECT_EQ(fieldsOf(*model_),
            (Fields{"640", "400", "2", "1,25", "320", "320", "x: 5,08 cm", "y: 3,17 cm"}));
  // The centimetre text is cut to four characters, not rounded.
  open({8128, 81280});
  EXPECT_EQ(model_->text(Field::WidthInches), "25.4");
  EXPECT_EQ(model_->text(Field::WidthCentimetres), "x: 64.5 cm");
  EXPECT_EQ(model_->text(Field::HeightCentimetres), "y: 645. cm");
}

TEST_F(PrintSizeModelTest, CommitKeepsTheAspectRatio) {
  const Fields afterThree{"960", "600", "3", "1.875", "320", "320", "x: 7.62 cm", "y: 4.76 cm"};
  // Enter in widthInches ...
  open({640, 400});
  type(Field::WidthInches, "3");
  EXPECT_EQ(model_->text(Field::WidthCentimetres),
            "x: 7.62 cm");  // the live check, nothing else yet
  EXPECT_EQ(model_->text(Field::HeightInches), "1.25");
  model_->widthKeyPressed('3');
  EXPECT_EQ(model_->text(Field::HeightInches), "1.25");
  model_->widthKeyPressed('\r');
  EXPECT_EQ(fieldsOf(*model_), afterThree);
  EXPECT_EQ(storedWidth(), 3.0L);
  EXPECT_EQ(storedHeight(), 1.875L);
  // ... the focus leaving it, and the twin commit from the height.
  open({640, 400});
  type(Field::WidthInches, "3");
  model_->commitWidth();
  EXPECT_EQ(fieldsOf(*model_), afterThree);
  // From the height the ratio is 2 / 1.25 = 1.6, which the 6-byte real cannot hold exactly.
  open({640, 400});
  type(Field::HeightInches, "1.875");
  model_->heightKeyPressed('\r');
  Fields fromHeight = afterThree;
  fromHeight.widthInches = "3.00000000000068";
  EXPECT_EQ(fieldsOf(*model_), fromHeight);
}

TEST_F(PrintSizeModelTest, RatioIsRoundedToTheSixByteReal) {
  open({720, 400});
  EXPECT_EQ(model_->text(Field::WidthInches), "2.25");
  type(Field::WidthInches, "2");
  model_->commitWidth();
  EXPECT_EQ(model_->text(Field::HeightInches), "1.11111111111131");
  EXPECT_EQ(model_->text(Field::HeightPixels), "356");
  // The next commit takes its ratio from the stored sizes, so the rounding carries on; Reset
  // returns to the picture's own ratio.
  model_->initialise();
  EXPECT_EQ(model_->text(Field::HeightInches), "1.25");
}

TEST_F(PrintSizeModelTest, ResolutionChangeMovesOnlyThePixels) {
  open({640, 400});
  chooseResolution1("720");
  EXPECT_EQ(fieldsOf(*model_),
            (Fields{"1440", "900", "2", "1.25", "720", "720", "x: 5.08 cm", "y: 3.17 cm"}));
  model_->setText(Field::ResolutionY, "180");
  model_->resolutionYChanged();
  EXPECT_EQ(model_->text(Field::ResolutionX), "180");
  EXPECT_EQ(model_->text(Field::WidthPixels), "360");
  EXPECT_EQ(model_->text(Field::HeightPixels), "225");
  // Reset keeps the resolutions shown.
  model_->initialise();
  EXPECT_EQ(model_->text(Field::WidthInches), "3.55555555555556");
  EXPECT_EQ(model_->text(Field::ResolutionX), "180");
}

TEST_F(PrintSizeModelTest, PixelsRoundHalvesToEven) {
  open({640, 400});
  chooseResolution1("5");
  for (const auto& [inches, pixels] :
       {std::pair{"0.5", "2"}, {"1.5", "8"}, {"2.5", "12"}, {"0.7", "4"}}) {
    type(Field::WidthInches, inches);
    model_->commitWidth();
    EXPECT_EQ(model_->text(Field::WidthPixels), pixels) << inches;
  }
}

TEST_F(PrintSizeModelTest, LiveCheckRefillsFromThePixelWidth) {
  open({640, 400});
  for (const char* bad : {"", "-", "abc", "2,5", "1e"}) {
    type(Field::WidthInches,
         "7");  // not committed: the refill comes from widthPixels, not from here
    type(Field::WidthInches, bad);
    EXPECT_EQ(model_->text(Field::WidthInches), "2") << bad;
    EXPECT_EQ(model_->text(Field::WidthCentimetres), "x: 5.08 cm") << bad;
  }
  chooseResolution1("720");
  type(Field::HeightInches, "");
  EXPECT_EQ(model_->text(Field::HeightInches), "1.25");
  EXPECT_EQ(model_->text(Field::HeightCentimetres), "y: 3.17 cm");
}

TEST_F(PrintSizeModelTest, ResolutionThatIsNoIntegerStopsEveryCommitAtItsPixels) {
  open({640, 400});
  expectError([&] { chooseResolution1("3x0"); }, "'3x0' ist kein gültiger Integerwert");
  EXPECT_EQ(fieldsOf(*model_),
            (Fields{"640", "400", "2", "1.25", "3x0", "3x0", "x: 5.08 cm", "y: 3.17 cm"}));
  // The commit has written the other size (and its nested change event its label) when it
  // stops; pixels, stored sizes and the other label stay.
  type(Field::WidthInches, "3");
  expectError([&] { model_->commitWidth(); }, "'3x0' ist kein gültiger Integerwert");
  EXPECT_EQ(fieldsOf(*model_),
            (Fields{"640", "400", "3", "1.875", "3x0", "3x0", "x: 7.62 cm", "y: 4.76 cm"}));
  EXPECT_EQ(storedWidth(), 2.0L);
  // The live check cannot refill either; the field is left as typed.
  expectError([&] { type(Field::WidthInches, ""); }, "'3x0' ist kein gültiger Integerwert");
  EXPECT_EQ(model_->text(Field::WidthInches), "");
  type(Field::WidthInches, "3");
  chooseResolution1("320");
  EXPECT_EQ(model_->text(Field::WidthPixels), "960");
}

TEST_F(PrintSizeModelTest, ResolutionZero) {
  model_.emplace(Size{640, 400}, ".", stored_);
  model_->setText(Field::ResolutionX, "0");
  expectError([&] { model_->initialise(); }, "Fließkommadivision durch Null");
  EXPECT_EQ(model_->previewSize(), (Size{265, 166}));
  EXPECT_EQ(model_->text(Field::WidthPixels), "640");
  EXPECT_EQ(model_->text(Field::WidthInches), "");

  open({640, 400});
  chooseResolution1("0");
  EXPECT_EQ(model_->text(Field::WidthPixels), "0");
  EXPECT_EQ(model_->text(Field::HeightPixels), "0");
  type(Field::WidthInches, "3");
  model_->commitWidth();
  EXPECT_EQ(model_->text(Field::WidthPixels), "0");
  EXPECT_EQ(model_->text(Field::HeightInches), "1.875");
  // The pixel width is 0 by now, so the refill is 0 / 0.
  expectError([&] { type(Field::WidthInches, ""); }, "Ungültige Gleitkommaoperation");
}

TEST_F(PrintSizeModelTest, ZeroPrintSizeBreaksTheNextCommitUntilReset) {
  open({640, 400});
  type(Field::WidthInches, "0");
  model_->commitWidth();
  EXPECT_EQ(fieldsOf(*model_), (Fields{"0", "0", "0", "0", "320", "320", "x: 0 cm", "y: 0 cm"}));
  type(Field::WidthInches, "3");
  expectError([&] { model_->commitWidth(); }, "Ungültige Gleitkommaoperation");  // 0 / 0
  EXPECT_EQ(model_->text(Field::HeightInches), "0");
  model_->initialise();
  EXPECT_EQ(model_->text(Field::WidthInches), "2");

  // Only the width stored as 0 (by a resolution change): the ratio divides by zero.
  type(Field::WidthInches, "0");
  chooseResolution1("320");
  type(Field::WidthInches, "3");
  expectError([&] { model_->commitWidth(); }, "Fließkommadivision durch Null");
  EXPECT_EQ(model_->text(Field::WidthPixels), "0");
}

TEST_F(PrintSizeModelTest, SizesBeyondTheRanges) {
  // Stored beyond the 6-byte real (the pixels are 0 at resolution 0, so storing is reached).
  open({640, 400});
  chooseResolution1("0");
  type(Field::WidthInches, "1E39");
  expectError([&] { model_->commitWidth(); }, "Überlauf bei Fließkommaoperation");
  EXPECT_EQ(model_->text(Field::HeightInches), "6.25E38");
  EXPECT_EQ(storedWidth(), 2.0L);
  // Pixels beyond 64 bits.
  open({640, 400});
  type(Field::WidthInches, "1E17");
  expectError([&] { model_->commitWidth(); }, "Ungültige Gleitkommaoperation");
  // Pixels beyond 32 bits are written; reading them as an integer fails later.
  open({640, 400});
  type(Field::WidthInches, "1E10");
  model_->commitWidth();
  EXPECT_EQ(model_->text(Field::WidthPixels), "3200000000000");
  // Negative sizes are computed like any others.
  open({640, 400});
  type(Field::WidthInches, "-3");
  model_->commitWidth();
  EXPECT_EQ(model_->text(Field::HeightInches), "-1.875");
  EXPECT_EQ(model_->text(Field::HeightPixels), "-600");
  EXPECT_EQ(model_->text(Field::HeightCentimetres), "y: -4.7 cm");
}

TEST_F(PrintSizeModelTest, MaxDisablesTheSizePanel) {
  open({640, 400});
  model_->setMaxChecked(true);
  model_->maxClicked();
  EXPECT_FALSE(model_->sizeFieldsEnabled());
  model_->setMaxChecked(false);
  model_->maxClicked();
  EXPECT_TRUE(model_->sizeFieldsEnabled());
}

TEST_F(PrintSizeModelTest, StoredSizesAreSharedByDefault) {
  PrintSizeModel first({640, 400});
  first.initialise();
  EXPECT_EQ(sharedStoredSizes().widthInches.toExtended(), 2.0L);
  // A dialog whose initialisation failed commits with the sizes left by the one before.
  PrintSizeModel second({0, 0});
  expectError([&] { second.initialise(); }, "Fließkommadivision durch Null");
  second.setText(Field::WidthInches, "4");
  second.commitWidth();
  EXPECT_EQ(second.text(Field::HeightInches), "2.5");
}

}  // namespace
}  // namespace tapestra::print

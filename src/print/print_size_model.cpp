/*
 * Keeps the size texts of the print dialog consistent with each other. FormCreate derives them
 * from the picture; after that, typed inches go through liveCheck at each change and through
 * commit when the user leaves the field or presses return. The texts are the state: every
 * calculation reads its numbers back from them, so what a text rounds away is lost to the next
 * step. The stored pair supplies the aspect ratio for a commit and is therefore rewritten only
 * after the other side has been computed.
 */
#include "print/print_size_model.h"

#include "platform/float_text.h"
#include "print/extended_math.h"
#include "print/print_error.h"

namespace tapestra::print {

namespace {

// The preview box: 265 wide and 249 high.
constexpr int kPreviewWidth = 265;
constexpr int kPreviewHeight = 249;
constexpr long double kCentimetresPerInch = 2.54L;

// The first `count` characters of a UTF-8 text (the separator may be more than one byte).
std::string firstCharacters(const std::string& s, int count) {
  // Each turn takes one lead byte and its continuation bytes (10xxxxxx), so the cut cannot fall
  // inside a character; a shorter text comes back whole.
  std::size_t i = 0;
  for (int n = 0; n < count && i < s.size(); ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// Restores a flag when a handler leaves, also by an error.
class FlagScope {
 public:
  // Leaving clears the flag instead of bringing back an earlier value, so it must be false on
  // entry; liveCheck tests that first.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

StoredSizes& sharedStoredSizes() {
  static StoredSizes sizes;
  return sizes;
}

// `stored` is kept by reference and must outlive the model. The size fields stay empty until
// FormCreate runs.
PrintSizeModel::PrintSizeModel(Size picture, std::string separator, StoredSizes& stored)
    : picture_(picture), separator_(usableSeparator(separator)), stored_(stored) {
  texts_[index(Field::ComboBox1)] = kInitialResolution;
  texts_[index(Field::ComboBox2)] = kInitialResolution;
}

void PrintSizeModel::setText(Field field, std::string text) {
  std::string& slot = texts_[index(field)];
  // As with the platform's controls, writing the same text again changes nothing.
  if (slot == text) return;
  // The text is stored before the event because the handler reads it back from the slot.
  slot = std::move(text);
  if (field == Field::Edit3) Edit3Change();
  if (field == Field::Edit4) Edit4Change();
}

long double PrintSizeModel::inches(Axis axis) const {
  return floatValue(text(axis == X ? Field::Edit3 : Field::Edit4), separator_);
}

std::string PrintSizeModel::centimetreText(Axis axis) const {
  // The number is cut, not rounded, and the separator counts as a character: 4 inches are 10.16,
  // shown as 10.1.
  const std::string cm =
      firstCharacters(floatToText(multiply(inches(axis), kCentimetresPerInch), separator_), 4);
  std::string label = axis == X ? "x: " : "y: ";
  label += cm;
  label += " cm";
  return label;
}

void PrintSizeModel::showCentimetres() {
  setText(Field::Label11, centimetreText(Y));
  setText(Field::Label10, centimetreText(X));
}

std::string PrintSizeModel::inchesFromPixelsText(Axis axis) const {
  const Field pixels = axis == X ? Field::Edit1 : Field::Edit2;
  const Field resolution = axis == X ? Field::ComboBox1 : Field::ComboBox2;
  return floatToText(divide(integerValue(text(pixels)), integerValue(text(resolution))),
                     separator_);
}

void PrintSizeModel::FormCreate() {
  const long double w0 = picture_.width;
  const long double h0 = picture_.height;
  // Compares the aspect ratios by cross multiplication, in 64 bits against overflow. 640 x 480
  // gives 159360 >= 127200, so the width takes all 265 and the height becomes 265 / 640 * 480 =
  // 198.75, rounded to 199.
  if (static_cast<long long>(picture_.width) * kPreviewHeight >=
      static_cast<long long>(picture_.height) * kPreviewWidth) {
    preview_.width = kPreviewWidth;
    preview_.height = toInt32(roundToInt64(multiply(divide(kPreviewWidth, w0), h0)));
  } else {
    preview_.height = kPreviewHeight;
    preview_.width = toInt32(roundToInt64(multiply(divide(kPreviewHeight, h0), w0)));
  }

  // The pixel texts come first because the inches are derived from them. The resolution is left
  // alone, so a reset keeps the chosen one.
  setText(Field::Edit1, std::to_string(picture_.width));
  setText(Field::Edit2, std::to_string(picture_.height));

  setText(Field::Edit3, inchesFromPixelsText(X));
  setText(Field::Edit4, inchesFromPixelsText(Y));
  storeSizes();
  showCentimetres();
}

void PrintSizeModel::liveCheck(Axis axis) {
  const Field edit = axis == X ? Field::Edit3 : Field::Edit4;
  if (!textToFloat(text(edit), separator_)) {
    // The replacement is always readable; the guard only keeps a fault from recursing.
    if (replacing_[axis]) throw PrintError(messages::notAFloat(text(edit)));
    // This setText raises the change event again, so liveCheck runs nested once while the flag is
    // set.
    FlagScope scope(replacing_[axis]);
    setText(edit, inchesFromPixelsText(axis));
  }
  setText(axis == X ? Field::Label10 : Field::Label11, centimetreText(axis));
}

void PrintSizeModel::Edit3Change() {
  liveCheck(X);
}
void PrintSizeModel::Edit4Change() {
  liveCheck(Y);
}

void PrintSizeModel::updatePixels() {
  setText(Field::Edit1,
          std::to_string(roundToInt64(multiply(inches(X), integerValue(text(Field::ComboBox1))))));
  setText(Field::Edit2,
          std::to_string(roundToInt64(multiply(inches(Y), integerValue(text(Field::ComboBox2))))));
}

void PrintSizeModel::storeSizes() {
  stored_.StoredWidth = toReal48(inches(X));
  stored_.StoredHeight = toReal48(inches(Y));
}

// The field already holds the new size while the stored pair still holds the old ones, which give
// the ratio. Stored 2 x 1.5 with 4 typed as the width: 1.5 / 2 = 0.75, so the height becomes 3 and
// the pixels at 320 are 1280 x 960. Calling storeSizes any earlier would lose the old ratio.
void PrintSizeModel::commit(Axis axis) {
  const Real48& own = axis == X ? stored_.StoredWidth : stored_.StoredHeight;
  const Real48& other = axis == X ? stored_.StoredHeight : stored_.StoredWidth;
  const Real48 ratio = toReal48(divide(other.toExtended(), own.toExtended()));
  setText(axis == X ? Field::Edit4 : Field::Edit3,
          floatToText(multiply(ratio.toExtended(), inches(axis)), separator_));
  updatePixels();
  storeSizes();
  showCentimetres();
}

void PrintSizeModel::Edit3Exit() {
  commit(X);
}
void PrintSizeModel::Edit4Exit() {
  commit(Y);
}

void PrintSizeModel::Edit3KeyPress(char key) {
  if (key == '\r') commit(X);
}
void PrintSizeModel::Edit4KeyPress(char key) {
  if (key == '\r') commit(Y);
}

void PrintSizeModel::ComboBox1Change() {
  // The inches stay and the pixels follow: 2 inches go from 640 pixels at 320 to 1440 at 720.
  texts_[index(Field::ComboBox2)] = text(Field::ComboBox1);
  updatePixels();
  storeSizes();
}

void PrintSizeModel::ComboBox2Change() {
  texts_[index(Field::ComboBox1)] = text(Field::ComboBox2);
  updatePixels();
  storeSizes();
}

void PrintSizeModel::CheckBox1Click() {
  panel2Enabled_ = !max_;
}

}  // namespace tapestra::print

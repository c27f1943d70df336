/*
 * Keeps the pixel, inch, centimetre and resolution texts of a print size in step. The texts are
 * the state: each calculation parses them again and writes its result back through setText, which
 * runs a live check when an inch text changes. That check only repairs the inches and refreshes
 * the centimetres; pixels follow on a commit or a resolution change. initialise() fills the fields
 * from the picture and records the sizes whose ratio the commits use.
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
  // Counts a lead byte together with its continuation bytes (10xxxxxx), so a multi-byte separator
  // is one character and is never split.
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
  // Leaving clears the flag instead of putting back its earlier value, so two nested scopes on one
  // flag would clear it too early.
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

PrintSizeModel::PrintSizeModel(Size picture, std::string separator, StoredSizes& stored)
    : picture_(picture), separator_(usableSeparator(separator)), stored_(stored) {
  texts_[index(Field::ResolutionX)] = kInitialResolution;
  texts_[index(Field::ResolutionY)] = kInitialResolution;
}

void PrintSizeModel::setText(Field field, std::string text) {
  std::string& slot = texts_[index(field)];
  // As with the platform's controls, writing the same text again changes nothing.
  if (slot == text) return;
  // Stored before the handlers run, because they read the new text back. Pixel and resolution
  // texts start no handler here; a changed resolution takes effect through resolutionXChanged or
  // resolutionYChanged.
  slot = std::move(text);
  if (field == Field::WidthInches) widthInchesChanged();
  if (field == Field::HeightInches) heightInchesChanged();
}

long double PrintSizeModel::inches(Axis axis) const {
  return floatValue(text(axis == X ? Field::WidthInches : Field::HeightInches), separator_);
}

std::string PrintSizeModel::centimetreText(Axis axis) const {
  // The text is cut to four characters, not rounded: 8.5 inches are 21.59 cm and show as "x: 21.5
  // cm".
  const std::string cm =
      firstCharacters(floatToText(multiply(inches(axis), kCentimetresPerInch), separator_), 4);
  std::string label = axis == X ? "x: " : "y: ";
  label += cm;
  label += " cm";
  return label;
}

void PrintSizeModel::showCentimetres() {
  setText(Field::HeightCentimetres, centimetreText(Y));
  setText(Field::WidthCentimetres, centimetreText(X));
}

std::string PrintSizeModel::inchesFromPixelsText(Axis axis) const {
  const Field pixels = axis == X ? Field::WidthPixels : Field::HeightPixels;
  const Field resolution = axis == X ? Field::ResolutionX : Field::ResolutionY;
  // 1200 pixels at 300 per inch give 4; a resolution of 0 raises the division error.
  return floatToText(divide(integerValue(text(pixels)), integerValue(text(resolution))),
                     separator_);
}

void PrintSizeModel::initialise() {
  const long double w0 = picture_.width;
  const long double h0 = picture_.height;
  // Compares the proportions by cross-multiplying in 64 bits, without dividing or overflowing. A
  // 530 x 249 picture takes the full width of 265, and its height of 124.5 rounds to the even 124.
  if (static_cast<long long>(picture_.width) * kPreviewHeight >=
      static_cast<long long>(picture_.height) * kPreviewWidth) {
    preview_.width = kPreviewWidth;
    preview_.height = toInt32(roundToInt64(multiply(divide(kPreviewWidth, w0), h0)));
  } else {
    preview_.height = kPreviewHeight;
    preview_.width = toInt32(roundToInt64(multiply(divide(kPreviewHeight, h0), w0)));
  }

  // The pixels come first because the inch texts below are computed from them and the resolutions.
  setText(Field::WidthPixels, std::to_string(picture_.width));
  setText(Field::HeightPixels, std::to_string(picture_.height));

  setText(Field::WidthInches, inchesFromPixelsText(X));
  setText(Field::HeightInches, inchesFromPixelsText(Y));
  storeSizes();
  showCentimetres();
}

void PrintSizeModel::liveCheck(Axis axis) {
  const Field edit = axis == X ? Field::WidthInches : Field::HeightInches;
  // Unreadable input is replaced by the size the pixel fields still hold: with 1200 pixels at 300
  // per inch, typing "abc" brings back 4. The inner setText runs this check again on the new text.
  if (!textToFloat(text(edit), separator_)) {
    // The replacement is always readable; the guard only keeps a fault from recursing.
    if (replacing_[axis]) throw PrintError(messages::notAFloat(text(edit)));
    FlagScope scope(replacing_[axis]);
    setText(edit, inchesFromPixelsText(axis));
  }
  setText(axis == X ? Field::WidthCentimetres : Field::HeightCentimetres, centimetreText(axis));
}

void PrintSizeModel::widthInchesChanged() {
  liveCheck(X);
}
void PrintSizeModel::heightInchesChanged() {
  liveCheck(Y);
}

// Halves go to the even neighbour: 2.5 inches at 75 per inch are 187.5 and become 188.
void PrintSizeModel::updatePixels() {
  setText(
      Field::WidthPixels,
      std::to_string(roundToInt64(multiply(inches(X), integerValue(text(Field::ResolutionX))))));
  setText(
      Field::HeightPixels,
      std::to_string(roundToInt64(multiply(inches(Y), integerValue(text(Field::ResolutionY))))));
}

void PrintSizeModel::storeSizes() {
  stored_.widthInches = toReal48(inches(X));
  stored_.heightInches = toReal48(inches(Y));
}

void PrintSizeModel::commit(Axis axis) {
  const Real48& own = axis == X ? stored_.widthInches : stored_.heightInches;
  const Real48& other = axis == X ? stored_.heightInches : stored_.widthInches;
  const Real48 ratio = toReal48(divide(other.toExtended(), own.toExtended()));
  setText(axis == X ? Field::HeightInches : Field::WidthInches,
          floatToText(multiply(ratio.toExtended(), inches(axis)), separator_));
  updatePixels();
  storeSizes();
  showCentimetres();
}

void PrintSizeModel::commitWidth() {
  commit(X);
}
void PrintSizeModel::commitHeight() {
  commit(Y);
}

void PrintSizeModel::widthKeyPressed(char key) {
  if (key == '\r') commit(X);
}
void PrintSizeModel::heightKeyPressed(char key) {
  if (key == '\r') commit(Y);
}

// Both axes share one resolution. The inches stay and the pixels change: 4 inches going from 300
// to 600 turn 1200 pixels into 2400. The copy is made first, so a text that is no integer stands
// in both fields when updatePixels raises.
void PrintSizeModel::resolutionXChanged() {
  texts_[index(Field::ResolutionY)] = text(Field::ResolutionX);
  updatePixels();
  storeSizes();
}

void PrintSizeModel::resolutionYChanged() {
  texts_[index(Field::ResolutionX)] = text(Field::ResolutionY);
  updatePixels();
  storeSizes();
}

void PrintSizeModel::maxClicked() {
  // Reads max_ without changing it, so the flag must already have its new value when this is
  // called.
  sizeFieldsEnabled_ = !max_;
}

}  // namespace tapestra::print

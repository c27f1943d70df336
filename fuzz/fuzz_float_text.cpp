// Typed print-dialog values: reading must never crash, every value read must print as a text
// that reads back to the same text, and the dialog's handlers may only fail with PrintError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/float_text.h"
#include "platform/str_to_int.h"
#include "print/print_error.h"
#include "print/print_size_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tapestra;
  if (size == 0) return 0;
  // The first byte picks the locale's separator.
  const char* separator = data[0] & 1 ? "," : ".";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (const auto v = textToFloat(text, separator)) {
    const std::string printed = floatToText(*v, separator);
    const auto again = textToFloat(printed, separator);
    if (!again || floatToText(*again, separator) != printed) std::abort();
  }
  (void)strToInt(text);

  print::StoredSizes stored;
  print::PrintSizeModel model({640, 400}, separator, stored);
  try {
    model.initialise();
    model.setText(data[0] & 2 ? print::Field::WidthInches : print::Field::HeightInches, text);
    data[0] & 2 ? model.commitWidth() : model.commitHeight();
    model.setText(print::Field::ResolutionX, text);
    model.resolutionXChanged();
  } catch (const print::PrintError&) {
  }
  return 0;
}

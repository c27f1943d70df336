// The TundraDraw loader on arbitrary files; seeds in seeds/fuzz_tundra, written by
// tests/data/formats/make_fixtures.py.

#include "fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzLoader(tapestra::canvas::ArtFormat::Tundra, data, size);
  return 0;
}

// The ArtWorx loader on arbitrary files; seeds in seeds/fuzz_adf, written by
// tests/data/formats/make_fixtures.py.

#include "fuzz_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzLoader(tapestra::canvas::ArtFormat::Adf, data, size);
  return 0;
}

// Arbitrary bytes read as a file that may end with a metadata record: the reader stays inside
// the data, the art ends within it, and the info object always dumps as JSON.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/stream.h"
#include "render/sauce_json.h"
#include "render/sauce_record.h"

using namespace tapestra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStream in(std::vector<std::uint8_t>(data, data + size));
  const render::SauceInfo info = render::readSauce(in);
  if (info.fileBytes != std::int64_t(size) || info.artBytes < 0 ||
      info.artBytes > info.metadataStart || info.metadataStart > info.fileBytes ||
      in.position() != 0)
    std::abort();
  if (info.record && info.record->comments.size() > info.record->commentCount) std::abort();
  (void)render::sauceInfoJson("fuzz", info).dump(2);
  return 0;
}

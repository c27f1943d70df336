#pragma once
// Small reading helpers shared by the files of the reader.

#include <cstddef>

#include "platform/stream.h"

namespace tapestra::gif {

// Exactly `count` bytes, or GIFException "Premature end of data".
void readFixed(Stream& stream, void* buffer, std::size_t count);
// Moves the stream back by `count` bytes.
void stepBack(Stream& stream, int count);

}  // namespace tapestra::gif

#pragma once
// How many workers a batch can afford: each holds pictures the size of a page of its cells (its
// session's page picture and view, and its share of the queued pages), which for large cells
// reaches a gigabyte a picture.

#include <cstdint>

#include "platform/geometry.h"

namespace tapestra::batch {

// What a batch plans for: half the memory the system has available (MemAvailable), at least
// 256 MB.
std::int64_t memoryBudget();

// The most one worker holds for cells of `cell` pixels: four pictures of 80 x 25 cells, 4 bytes
// a pixel, and a few megabytes of its own.
std::int64_t workerBytes(Size cell);

// `wanted` workers, or as many fit in `budget` (at least one: a single file is always tried).
unsigned workersWithin(std::int64_t budget, std::int64_t perWorker, unsigned wanted);

}  // namespace tapestra::batch

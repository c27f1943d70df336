#pragma once
// A whole batch: every item converted by a pool of workers, the largest first so that no big
// file is left running alone at the end, and the index lines of the results.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/converter.h"
#include "batch/inputs.h"

namespace tapestra::batch {

// The order items are started in: the largest first, ties in input order; the members of a pack
// together, in the pack's order (so that it is read once), where all their bytes together put
// them.
std::vector<std::size_t> batchOrder(const std::vector<Item>& items);

// `done` is called once per item finished, one call at a time, from any worker. After `stop`
// no item is started; those never started have no result.
std::vector<std::optional<Result>> runBatch(
    const std::vector<Item>& items, const Options& options,
    std::shared_ptr<const GlyphPainter> painter, unsigned workers, const std::atomic<bool>& stop,
    const std::function<void(std::size_t item, const Result&)>& done);

// {"input", "member", "bytes", "pages", "outputs", "info", "status", "message"}: the file or
// pack, the member's name (null for a file), ...
nlohmann::ordered_json indexLine(const Item& item, const Result& result);

}  // namespace tapestra::batch

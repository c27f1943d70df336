#include "batch/batch_run.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include "batch/worker_pool.h"

namespace tapestra::batch {

std::vector<std::optional<Result>> runBatch(
    const std::vector<Item>& items, const Options& options,
    std::shared_ptr<const GlyphPainter> painter, unsigned workers, const std::atomic<bool>& stop,
    const std::function<void(std::size_t item, const Result&)>& done) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].bytes > items[b].bytes; });
  workers =
      std::max(1u, std::min<unsigned>(workers, unsigned(std::max<std::size_t>(items.size(), 1))));
  std::vector<std::unique_ptr<Converter>> converters;
  for (unsigned w = 0; w < workers; ++w)
    converters.push_back(std::make_unique<Converter>(options, painter, w));

  std::vector<std::optional<Result>> results(items.size());
  std::mutex m;
  runInParallel(items.size(), workers, stop, [&](unsigned worker, std::size_t job) {
    const std::size_t i = order[job];
    Result r = converters[worker]->convert(items[i], stop);
    std::lock_guard lock(m);
    results[i] = std::move(r);
    done(i, *results[i]);
  });
  return results;
}

nlohmann::ordered_json indexLine(const Item& item, const Result& result) {
  nlohmann::ordered_json j;
  const bool member = item.kind == Item::Kind::Member || !item.member.empty();
  j["input"] = item.source.empty() ? item.display : item.source;
  j["member"] = member ? nlohmann::ordered_json(item.member) : nlohmann::ordered_json();
  j["bytes"] = item.bytes;
  j["pages"] = result.pages;
  j["outputs"] = result.outputs;
  j["info"] = result.info;
  j["status"] = statusName(result.status);
  j["message"] = result.message;
  return j;
}

}  // namespace tapestra::batch

#include "batch/batch_run.h"

#include <algorithm>
#include <mutex>
#include <numeric>

#include <thread>

namespace tapestra::batch {

std::vector<std::optional<Result>> runBatch(
    const std::vector<Item>& items, const Options& options,
    std::shared_ptr<const GlyphPainter> painter, unsigned workers, const std::atomic<bool>& stop,
    const std::function<void(std::size_t item, const Result&)>& done) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return items[a].bytes > items[b].bytes; });
  // More workers than files still help: they encode the pages of the files being played.
  workers = std::max(1u, workers);
  PageJobs pages(2 * std::size_t(workers));
  std::vector<std::unique_ptr<Converter>> converters;
  for (unsigned w = 0; w < workers; ++w)
    converters.push_back(
        std::make_unique<Converter>(options, painter, w, workers > 1 ? &pages : nullptr));

  // A file larger than one worker's share of what is left to start would end the batch alone
  // if its player encoded every page itself: its pages go to the other workers from the start.
  // Those are the largest files at first, and towards the end the last files of all, which
  // spreads the pages of the files that end the batch over the idle workers.
  std::vector<std::int64_t> left(items.size() + 1, 0);  // bytes of the files from job k on
  for (std::size_t k = items.size(); k-- > 0;) left[k] = left[k + 1] + items[order[k]].bytes;
  const auto longFile = [&](std::size_t job) {
    return workers > 1 && items[order[job]].bytes * std::int64_t(workers) > left[job];
  };
  std::vector<std::optional<Result>> results(items.size());
  std::mutex m;
  std::atomic<std::size_t> next{0};
  auto work = [&](unsigned worker) {
    for (;;) {
      while (pages.runOne()) {
      }
      const std::size_t job = stop.load() ? items.size() : next.fetch_add(1);
      if (job >= items.size()) break;
      const std::size_t i = order[job];
      Result r = converters[worker]->convert(items[i], stop, longFile(job));
      std::lock_guard lock(m);
      results[i] = std::move(r);
      done(i, *results[i]);
    }
    // No file left to start: encode the pages of the files still playing.
    pages.helpUntilDone(workers);
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned w = 1; w < workers; ++w) threads.emplace_back(work, w);
    work(0);
  }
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
  if (!result.render.is_null()) j["render"] = result.render;
  j["status"] = statusName(result.status);
  j["message"] = result.message;
  return j;
}

}  // namespace tapestra::batch

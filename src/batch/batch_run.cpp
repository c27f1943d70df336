#include "batch/batch_run.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "batch/member_feed.h"

namespace tapestra::batch {

std::vector<std::size_t> batchOrder(const std::vector<Item>& items) {
  // Groups: a file alone, or all members of one pack (in the pack's order).
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::int64_t> groupBytes;
  std::map<std::string, std::size_t> packGroup;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t g = groups.size();
    if (items[i].kind == Item::Kind::Member) {
      const auto [it, fresh] = packGroup.try_emplace(items[i].source, groups.size());
      g = it->second;
    }
    if (g == groups.size()) {
      groups.emplace_back();
      groupBytes.push_back(0);
    }
    groups[g].push_back(i);
    groupBytes[g] += items[i].bytes;
  }
  std::vector<std::size_t> byGroup(groups.size());
  std::iota(byGroup.begin(), byGroup.end(), std::size_t{0});
  std::stable_sort(byGroup.begin(), byGroup.end(),
                   [&](std::size_t a, std::size_t b) { return groupBytes[a] > groupBytes[b]; });
  std::vector<std::size_t> order;
  order.reserve(items.size());
  for (const std::size_t g : byGroup) order.insert(order.end(), groups[g].begin(), groups[g].end());
  return order;
}

std::vector<std::optional<Result>> runBatch(
    const std::vector<Item>& items, const Options& options,
    std::shared_ptr<const GlyphPainter> painter, unsigned workers, const std::atomic<bool>& stop,
    const std::function<void(std::size_t item, const Result&)>& done) {
  const std::vector<std::size_t> order = batchOrder(items);
  // More workers than files still help: they encode the pages of the files being played.
  workers = std::max(1u, workers);
  PageJobs pages(2 * std::size_t(workers));
  // Each pack is read once, its members copied in the order they are started in.
  MemberFeed feed(items, order, options, workers);
  std::vector<std::unique_ptr<Converter>> converters;
  for (unsigned w = 0; w < workers; ++w) {
    converters.push_back(
        std::make_unique<Converter>(options, painter, w, workers > 1 ? &pages : nullptr));
    converters.back()->setMemberSource(&feed);
  }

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
  j["status"] = statusName(result.status);
  j["message"] = result.message;
  return j;
}

}  // namespace tapestra::batch

#include "batch/batch_run.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "batch/member_feed.h"
#include "batch/output_names.h"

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
  // Items whose page files could share names are played one after the other by one worker, in
  // input order, each told the pages the earlier ones wrote: the first one keeps a name.
  struct Job {
    std::vector<std::size_t> items;
    std::int64_t bytes = 0;
    std::unique_ptr<Converter::TakenNames> taken;
  };
  std::vector<Job> jobs;
  {
    std::vector<std::size_t> groupOf(items.size(), SIZE_MAX);
    std::vector<std::vector<std::size_t>> groups;
    if (options.mode == Options::Mode::Pages) groups = pageNameGroups(items, options.foldCase);
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (const std::size_t i : groups[g]) groupOf[i] = g;
    std::vector<bool> placed(groups.size(), false);
    for (const std::size_t i : order) {
      Job job;
      if (groupOf[i] == SIZE_MAX) {
        job.items = {i};
      } else if (!placed[groupOf[i]]) {
        placed[groupOf[i]] = true;
        job.items = groups[groupOf[i]];
        job.taken = std::make_unique<Converter::TakenNames>();
        job.taken->foldCase = options.foldCase;
      } else {
        continue;
      }
      for (const std::size_t k : job.items) job.bytes += items[k].bytes;
      jobs.push_back(std::move(job));
    }
  }
  std::vector<std::size_t> started;  // the items in the order they are started
  for (const Job& job : jobs) started.insert(started.end(), job.items.begin(), job.items.end());

  // Each pack is read once, its members copied in the order they are started in.
  MemberFeed feed(items, started, options, workers);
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
  std::vector<std::int64_t> left(jobs.size() + 1, 0);  // bytes of the files from job k on
  for (std::size_t k = jobs.size(); k-- > 0;) left[k] = left[k + 1] + jobs[k].bytes;
  const auto longFile = [&](std::size_t job, std::size_t i) {
    return workers > 1 && items[i].bytes * std::int64_t(workers) > left[job];
  };
  std::vector<std::optional<Result>> results(items.size());
  std::mutex m;
  std::atomic<std::size_t> next{0};
  auto work = [&](unsigned worker) {
    Converter& converter = *converters[worker];
    for (;;) {
      while (pages.runOne()) {
      }
      const std::size_t j = stop.load() ? jobs.size() : next.fetch_add(1);
      if (j >= jobs.size()) break;
      Job& job = jobs[j];
      converter.setTakenNames(job.taken.get());
      for (const std::size_t i : job.items) {
        if (i != job.items.front() && stop.load()) {
          feed.release(items[i]);  // not started: a copy made ahead for it is let go
          continue;
        }
        Result r = converter.convert(items[i], stop, longFile(j, i));
        if (job.taken)
          for (const std::string& o : r.outputs)
            job.taken->byName.try_emplace(comparedName(o, options.foldCase), items[i].display);
        std::lock_guard lock(m);
        results[i] = std::move(r);
        done(i, *results[i]);
      }
      converter.setTakenNames(nullptr);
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

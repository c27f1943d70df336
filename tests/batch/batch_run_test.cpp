// The batch below the command line: the largest files start first, the queue of pages stays
// bounded and takes a short file's pages only for an idle worker, an output base never names a
// folder, and a member never grows past the limit whatever its header declared.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_run.h"
#include "batch/inputs.h"
#include "batch/memory_budget.h"
#include "batch/output_names.h"
#include "batch/pack_reader.h"
#include "batch/page_jobs.h"

namespace tapestra::batch {
namespace {

namespace fs = std::filesystem;

const std::string kGoodPack = std::string(TAPESTRA_TEST_DATA) + "/packs/good.zip";

TEST(BatchRun, TheLargestFilesStartFirstTiesInInputOrder) {
  // Refused items finish at once, so the order they are done in is the order they started.
  std::vector<Item> items;
  for (const std::int64_t bytes : {10, 5000, 300, 5000, 0, 70000}) {
    Item i;
    i.kind = Item::Kind::Refused;
    i.display = std::to_string(bytes) + "#" + std::to_string(items.size());
    i.bytes = bytes;
    items.push_back(i);
  }
  const std::atomic<bool> stop{false};
  std::vector<std::string> order;
  const auto results =
      runBatch(items, Options{}, nullptr, 1, stop,
               [&](std::size_t i, const Result&) { order.push_back(items[i].display); });
  EXPECT_EQ(order,
            (std::vector<std::string>{"70000#5", "5000#1", "5000#3", "300#2", "10#0", "0#4"}));
  for (const auto& r : results) EXPECT_TRUE(r && r->status == Result::Status::Failed);
}

// The pages of a long file are queued while every worker still plays a file (they take them
// between files); those of a short file only for a worker with no file left. Either way the queue
// never holds more than its capacity, and a buffer given back serves the next page. A worker with
// no file left encodes queued pages until the last worker comes, which ends the wait of all.
TEST(PageJobs, QueuesLongFilesPagesAtOnceOthersOnlyForHelpersAndStaysBounded) {
  PageJobs jobs(2);
  EXPECT_FALSE(jobs.reserve(false)) << "a short file's page with nobody free to encode it";
  auto a = jobs.reserve(true);
  auto b = jobs.reserve(true);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(jobs.reserve(true)) << "beyond the capacity";
  std::atomic<int> done = 0;
  a->indexes.capacity = 7;  // marks the buffer
  jobs.queue([&](PageBuffer&) { ++done; }, std::move(*a));
  jobs.unreserve(std::move(*b));
  EXPECT_TRUE(jobs.runOne());
  EXPECT_FALSE(jobs.runOne());
  EXPECT_EQ(done, 1);

  std::thread helper([&] { jobs.helpUntilDone(2); });  // the first of two workers to finish
  std::optional<PageBuffer> c;
  while (!(c = jobs.reserve(false))) std::this_thread::yield();  // until the helper is there
  auto d = jobs.reserve(false);
  ASSERT_TRUE(d);
  EXPECT_TRUE(c->indexes.capacity == 7 || d->indexes.capacity == 7) << "the buffer is reused";
  EXPECT_FALSE(jobs.reserve(true));
  jobs.queue([&](PageBuffer&) { ++done; }, std::move(*c));
  jobs.queue([&](PageBuffer&) { ++done; }, std::move(*d));
  jobs.helpUntilDone(2);  // the second: both return once the queue is empty
  helper.join();
  EXPECT_EQ(done, 3);
  EXPECT_FALSE(jobs.runOne());
}

TEST(BatchInputs, AnOutputBaseNeverEndsInADotFolder) {
  const fs::path dir =
      fs::temp_directory_path() / ("tapestra-inputs-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  for (const char* name : {"...ans", "sub/..ANS", "sub/x.ans"}) std::ofstream(dir / name) << "art";
  std::vector<std::string> bases;
  for (const Item& i : collectInputs({dir.string()}, NameFilter())) bases.push_back(i.outBase);
  EXPECT_EQ(bases, (std::vector<std::string>{"...ans", "sub/..ANS", "sub/x"}));
  fs::remove_all(dir);
}

TEST(PackReader, AMemberIsCopiedUpToTheLimitAndOnlyUnderItsName) {
  const PackListing listing = listPack(kGoodPack);
  ASSERT_TRUE(listing.error.empty()) << listing.error;
  ASSERT_EQ(listing.members.size(), 4u);
  const PackMember& two = listing.members[1];
  EXPECT_EQ(two.name, "sub/two.ans");
  EXPECT_EQ(two.size, 270);
  const std::string copy =
      (fs::temp_directory_path() / ("tapestra-pack-" + std::to_string(::getpid()))).string();
  extractMember(kGoodPack, two.index, two.name, copy, two.size);
  EXPECT_EQ(fs::file_size(copy), 270u);
  // A header that lies small gets no further than the limit.
  try {
    extractMember(kGoodPack, two.index, two.name, copy, 100);
    ADD_FAILURE() << "copied past the limit";
  } catch (const PackError& e) {
    EXPECT_STREQ(e.what(), "member is larger than the limit of 100 bytes, not extracted");
  }
  EXPECT_THROW(extractMember(kGoodPack, two.index, "ART.ANS", copy, 1000), PackError);
  EXPECT_THROW(extractMember(kGoodPack, 9, "sub/two.ans", copy, 1000), PackError);
  fs::remove(copy);
}

// Items whose page files could share names: a base and the same base with digits after it that
// do not start with 0 (pages from 1000 on have none), compared as the output folder compares.
TEST(OutputNames, PageNameGroupsJoinABaseAndItsNumberedTwins) {
  const auto items = [](std::vector<std::string> bases) {
    std::vector<Item> list;
    for (const std::string& b : bases) {
      Item i;
      i.outBase = b;
      list.push_back(i);
    }
    return list;
  };
  using Groups = std::vector<std::vector<std::size_t>>;
  const struct {
    std::vector<std::string> bases;
    bool foldCase;
    Groups groups;
  } cases[] = {
      {{"a", "a1", "b", "a12"}, false, {{0, 1, 3}}},
      // a0001 is no page of a, but a01001 is page 1001 of a0 and page 1 of a01.
      {{"a", "a0", "a01", "ab1"}, false, {{1, 2}}},
      {{"sub/a", "a1", "sub/a7"}, false, {{0, 2}}},
      {{"A", "a1"}, false, {}},
      {{"A", "a1"}, true, {{0, 1}}},
      {{"x1", "x12", "x"}, false, {{0, 1, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pageNameGroups(items(c.bases), c.foldCase), c.groups);
  EXPECT_EQ(comparedName("Sub/ART1.ANS", true), "sub/art1.ans");
  EXPECT_EQ(comparedName("Sub/ART1.ANS", false), "Sub/ART1.ANS");
}

TEST(MemoryBudget, LargeCellsLowerTheWorkersNeverBelowOne) {
  const std::int64_t page8x16 = workerBytes({8, 16});  // four 1 MB pictures and a few MB
  EXPECT_GT(page8x16, 4 * 640 * 400 * 4);
  EXPECT_LT(page8x16, 16 << 20);
  const std::int64_t huge = workerBytes({366, 366});  // some 1 GB a picture
  EXPECT_GT(huge, 4LL * 29280 * 9150 * 4 - 1);
  EXPECT_EQ(workersWithin(8LL << 30, page8x16, 15), 15u);
  EXPECT_EQ(workersWithin(8LL << 30, huge, 15), 1u);
  EXPECT_EQ(workersWithin(1 << 20, huge, 4), 1u);
  EXPECT_EQ(workersWithin(3 * huge, huge, 4), 3u);
}

}  // namespace
}  // namespace tapestra::batch

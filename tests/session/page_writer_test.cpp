// The page writer: pages put in place and failures told in page order whatever order the
// workers finish in, and never more pages held than its bound.

#include "session/page_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tapestra::session {
namespace {

std::string pageName(int n) {
  std::string name = "p";
  return name.append(std::to_string(n));
}

TEST(PageWriter, PutsPagesInPlaceAndTellsFailuresInPageOrder) {
  for (int jobs : {1, 3, 8}) {
    std::mutex m;
    std::vector<std::string> placed, told;
    std::atomic<int> busy = 0, mostBusy = 0;
    {
      // The two callbacks split a page's work: the second encodes it and returns the step that
      // puts it in place, the first hears of a failure in either half.
      PageWriter writer(
          jobs,
          [&](const std::string& path, const std::string& why) {
            told.push_back(path);
            told.back().append(":").append(why);
          },
          [&](const Bitmap& page, const std::string& path) -> PageWriter::Commit {
            // Raises the peak without a lock: a failed exchange reloads seen, so the loop ends
            // once the stored peak is at least now.
            const int now = ++busy;
            for (int seen = mostBusy; now > seen && !mostBusy.compare_exchange_weak(seen, now);) {
            }
            // Early pages take longest, so later ones finish first.
            const int n = page.deviceRow(0)[0];
            // Page 0 sleeps 2 ms and page 19 only 0.1 ms, so with several workers the finishing
            // order differs from the page order.
            std::this_thread::sleep_for(std::chrono::microseconds((20 - n % 20) * 100));
            --busy;
            if (n % 7 == 3) throw std::runtime_error("encode " + std::to_string(n));
            return [&, n, path] {
              if (n % 5 == 4) throw std::runtime_error("commit " + std::to_string(n));
              std::lock_guard lock(m);
              placed.push_back(path);
            };
          });
      Bitmap page(4, 2);
      for (int n = 0; n < 40; ++n) {
        page.deviceRow(0)[0] = Color(n);
        writer.write(page, pageName(n));
        // With one job each page is settled before write returns, so both lists can be read here;
        // with more jobs workers may still be changing them.
        if (jobs == 1) {
          EXPECT_EQ(placed.size() + told.size(), std::size_t(n + 1));
        }
      }
      writer.drain();
      EXPECT_LE(mostBusy, jobs);
    }
    std::vector<std::string> wantPlaced, wantTold;
    for (int n = 0; n < 40; ++n) {
      std::string p = pageName(n);
      // Page 24 meets both conditions (24 % 7 is 3, 24 % 5 is 4). Its encoding throws before a
      // commit exists, so only ":encode 24" is expected.
      if (n % 7 == 3 || n % 5 == 4)
        wantTold.push_back(
            p.append(n % 7 == 3 ? ":encode " : ":commit ").append(std::to_string(n)));
      else
        wantPlaced.push_back(p);
    }
    EXPECT_EQ(placed, wantPlaced) << jobs << " jobs";
    EXPECT_EQ(told, wantTold) << jobs << " jobs";
  }
}

TEST(PageWriter, CopiesThePageBeforeWriteReturns) {
  std::vector<unsigned> seen(6);
  {
    PageWriter writer(
        4, [](const std::string&, const std::string&) {},
        [&](const Bitmap& page, const std::string& path) -> PageWriter::Commit {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          // Each page has its own element, so the workers need no lock. The sleep lets the
          // caller's fill come first: a page that was not copied would show 0 or a later number.
          seen[std::stoul(path)] = page.deviceRow(1)[3];
          return nullptr;
        });
    Bitmap page(4, 2);
    for (unsigned n = 0; n < seen.size(); ++n) {
      page.deviceRow(1)[3] = Color(100 + n);
      writer.write(page, std::to_string(n));
      page.fill(Color(0));  // the caller goes on drawing at once
    }
    writer.drain();
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{100, 101, 102, 103, 104, 105}));
}

TEST(PageWriter, HoldsAFewPagesPerWorkerAtMost) {
  // Two workers stuck on their pages: two more wait in the queue, the next write waits too.
  std::atomic<bool> release = false;
  std::atomic<int> handedOver = 0;
  PageWriter writer(
      2, [](const std::string&, const std::string&) {},
      [&](const Bitmap&, const std::string&) -> PageWriter::Commit {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
      });
  // A thread of its own, because the fifth write blocks and the test must stay free to set
  // release.
  std::thread playback([&] {
    const Bitmap page(8, 8);
    for (int n = 0; n < 6; ++n) {
      writer.write(page, "p");
      ++handedOver;
    }
    writer.drain();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Two pages in the workers and two queued make four returned writes; the fifth has not returned,
  // so it is not counted.
  EXPECT_EQ(handedOver, 4);
  // Must come before the join, or the blocked write would never return.
  release = true;
  playback.join();
  EXPECT_EQ(handedOver, 6);
}

}  // namespace
}  // namespace tapestra::session

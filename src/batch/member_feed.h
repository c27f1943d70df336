#pragma once
// The private copies of a batch's pack members. Each pack is read once, in its order: a worker
// that needs a member not copied yet reads the pack up to it and then copies the next few ahead,
// so the other workers find theirs ready instead of waiting in turn. The copies go into a fixed
// set of spare files, rewritten again and again (the folder changes only when they are first
// made), bounded in number (4 per worker) and, for those made ahead, in bytes.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "batch/converter.h"
#include "batch/inputs.h"

namespace tapestra::batch {

// Copies made ahead hold at most this many bytes of members together (declared sizes).
inline constexpr std::int64_t kAheadBytes = 16LL << 20;

class MemberFeed : public Converter::MemberSource {
 public:
  // `order` is the order the items are started in (see batchOrder): the members of each pack
  // are copied in that order. `items` must outlive the feed; only its items are fetched.
  MemberFeed(const std::vector<Item>& items, const std::vector<std::size_t>& order,
             const Options& options, unsigned workers);
  ~MemberFeed() override;

  // The private file holding the member; raises PackError with the reason it cannot.
  std::string fetch(const Item& item) override;
  // The member's file is no longer needed; also for a member that will never be fetched.
  void release(const Item& item) override;

  // The spare files the members are copied into, in the private folder.
  static std::size_t spareFiles(unsigned workers) { return 4 * std::size_t(workers); }
  static std::filesystem::path sparePath(const Options& options, std::size_t spare);

 private:
  struct Pack;
  enum class State { Waiting, Copying, Ready, Failed, Held, Done };
  struct Turn {
    std::size_t item = 0;
    State state = State::Waiting;
    std::size_t spare = 0;   // while Copying, Ready or Held
    std::string error;       // when Failed
    bool abandoned = false;  // released while being copied
  };
  // Copies turns of `p` from its next one: up to `own` in any case, then ahead while spare
  // files and bytes allow. Called with the lock held, which it lets go while copying.
  void copyFrom(Pack& p, std::size_t own, std::unique_lock<std::mutex>& lock);
  std::size_t indexOf(const Item& item) const { return std::size_t(&item - items_.data()); }

  const std::vector<Item>& items_;
  const Options& options_;
  unsigned workers_;
  std::vector<std::size_t> turnOf_;  // per item: its turn in its pack
  std::vector<std::size_t> packOf_;  // per item: its pack
  std::vector<std::unique_ptr<Pack>> packs_;
  std::vector<std::size_t> freeSpares_;
  std::int64_t aheadBytes_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
};

}  // namespace tapestra::batch

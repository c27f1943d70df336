#include "batch/member_feed.h"

#include <cstdio>
#include <map>

#include "batch/pack_reader.h"

namespace tapestra::batch {

struct MemberFeed::Pack {
  explicit Pack(const std::string& path) : cursor(path) {}
  PackCursor cursor;
  std::vector<Turn> turns;
  std::size_t next = 0;  // the first turn not copied yet
  bool copying = false;  // a worker is reading the pack
};

MemberFeed::MemberFeed(const std::vector<Item>& items, const std::vector<std::size_t>& order,
                       const Options& options, unsigned workers)
    : items_(items),
      options_(options),
      workers_(std::max(1u, workers)),
      turnOf_(items.size(), 0),
      packOf_(items.size(), 0) {
  std::map<std::string, std::size_t> byPath;
  for (const std::size_t i : order) {
    if (items[i].kind != Item::Kind::Member) continue;
    const auto [it, fresh] = byPath.try_emplace(items[i].source, packs_.size());
    if (fresh) packs_.push_back(std::make_unique<Pack>(items[i].source));
    Pack& p = *packs_[it->second];
    packOf_[i] = it->second;
    turnOf_[i] = p.turns.size();
    Turn t;
    t.item = i;
    p.turns.push_back(std::move(t));
  }
  for (std::size_t s = spareFiles(workers_); s-- > 0;) freeSpares_.push_back(s);
}

MemberFeed::~MemberFeed() {
  for (std::size_t s = 0; s < spareFiles(workers_); ++s)
    std::remove(sparePath(options_, s).c_str());
}

std::filesystem::path MemberFeed::sparePath(const Options& options, std::size_t spare) {
  return options.tempDir / ("member" + std::to_string(spare));
}

std::string MemberFeed::fetch(const Item& item) {
  const std::size_t i = indexOf(item);
  std::unique_lock lock(m_);
  Pack& p = *packs_[packOf_[i]];
  Turn& t = p.turns[turnOf_[i]];
  for (;;) {
    if (t.state == State::Ready) {
      t.state = State::Held;
      aheadBytes_ -= item.bytes;
      return sparePath(options_, t.spare).string();
    }
    if (t.state == State::Failed) throw PackError(t.error);
    if (!p.copying) {
      const std::size_t before = p.next;
      copyFrom(p, turnOf_[i], lock);
      if (p.next == before) cv_.wait(lock);  // no spare file free: wait for one
    } else {
      cv_.wait(lock);
    }
  }
}

void MemberFeed::release(const Item& item) {
  const std::size_t i = indexOf(item);
  std::lock_guard lock(m_);
  Turn& t = packs_[packOf_[i]]->turns[turnOf_[i]];
  switch (t.state) {
    case State::Ready:  // never fetched (the batch was stopped): its copy goes unused
      aheadBytes_ -= item.bytes;
      [[fallthrough]];
    case State::Held:
      freeSpares_.push_back(t.spare);
      cv_.notify_all();
      break;
    case State::Copying:
      t.abandoned = true;  // the copier frees it
      return;
    default:
      break;
  }
  t.state = State::Done;
}

void MemberFeed::copyFrom(Pack& p, std::size_t own, std::unique_lock<std::mutex>& lock) {
  p.copying = true;
  // Turns up to `own` were given to workers that are about to ask for them; they always get a
  // spare file: one worker holds at most one of them, one being played and none made ahead
  // past the last `workers_` spares.
  const auto more = [&] {
    if (p.next >= p.turns.size() || freeSpares_.empty()) return false;
    if (p.next <= own) return true;
    const std::int64_t bytes = items_[p.turns[p.next].item].bytes;
    return freeSpares_.size() > workers_ && aheadBytes_ + bytes <= kAheadBytes;
  };
  while (more()) {
    Turn& t = p.turns[p.next++];
    if (t.state == State::Done) continue;  // released before its turn came
    const Item& item = items_[t.item];
    t.spare = freeSpares_.back();
    freeSpares_.pop_back();
    aheadBytes_ += item.bytes;
    t.state = State::Copying;
    const std::string target = sparePath(options_, t.spare).string();
    lock.unlock();
    std::string error;
    try {
      p.cursor.copy(item.memberIndex, item.member, target, options_.maxMemberBytes);
    } catch (const std::exception& e) {
      error = e.what();
    }
    lock.lock();
    if (t.abandoned) {
      freeSpares_.push_back(t.spare);
      aheadBytes_ -= item.bytes;
      t.state = State::Done;
    } else if (error.empty()) {
      t.state = State::Ready;
    } else {
      freeSpares_.push_back(t.spare);
      aheadBytes_ -= item.bytes;
      t.state = State::Failed;
      t.error = error;
    }
    cv_.notify_all();
  }
  if (p.next >= p.turns.size()) p.cursor.close();
  p.copying = false;
  cv_.notify_all();
}

}  // namespace tapestra::batch

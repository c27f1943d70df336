#pragma once
// What a signal that ends the program removes first: the temporaries of writes in progress and
// the private folders (with the private copies of pack members in them).
//
// One handler for SIGINT, SIGTERM and SIGHUP, installed by each registration (and StopRequests)
// for the signals whose action is the default one then: a signal the program ignores or handles
// itself keeps its behaviour (its handler may call removeAllNow()). Otherwise the handler
// removes what is listed and lets the signal end the process as it would have, so the exit
// status still tells the signal.
//
// Everything the handler touches is in fixed tables written before a signal can need them, and
// guarded by lock-free atomics; it calls only async-signal-safe functions. A listed file is
// unlinked by its path. A listed folder is emptied with plain system calls (open, getdents64,
// unlinkat, close: no library state, no allocation) of what is directly in it, then removed
// with rmdir; a folder holding a subfolder stays for the next start's sweep (leftovers.h). A
// forked child never removes what its parent listed.

#include <atomic>
#include <string>

namespace tapestra::cleanup {

enum class Kind {
  Temporary,  // a file being written under a temporary name
  Folder,     // a private folder, removed with the files in it
};

// One listed path, for as long as the object lives (or until release()). Listing is best effort:
// with the table full the path is simply not removed by a signal, and the next start's sweep
// finds it.
class Entry {
 public:
  Entry() = default;
  Entry(Kind kind, const std::string& path);
  ~Entry() { release(); }
  Entry(Entry&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  Entry& operator=(Entry&& other) noexcept;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // Takes the path off the list (waits while a handler on another thread is removing it).
  void release() noexcept;
  bool listed() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// Installs the handler under the policy above, for each signal still at its default action.
void installHandlers();

// Removes the temporaries of every write of this process in progress (those writes then fail at
// commit). Async-signal-safe.
void removeTemporariesNow() noexcept;
// Removes everything listed: temporaries, then folders. Async-signal-safe: for a
// program's own handler.
void removeAllNow() noexcept;

// For the commands that work through many files: while one lives, the first signal removes the
// temporaries of the writes in progress and sets requested(), so the run stops after the files
// in progress; a second one removes everything listed and ends the program.
class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  static const std::atomic<bool>& requested();
};

}  // namespace tapestra::cleanup

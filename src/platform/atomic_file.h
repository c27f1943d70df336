#pragma once
// Writing a file without risking the one already there: the bytes go to a private temporary
// file beside the target, which replaces the target only when everything was written.
//
// What the target may be:
// - a missing or a regular file: written through a temporary file in the same folder, named
//   ".tps" and six random characters (short, so any legal target name works). An overwritten
//   file keeps its permission bits and, where the system allows it, its owner and group; a new
//   file gets 0666 less the umask.
// - a symbolic link (or a chain of them, dangling or not): followed; the file it finally names
//   is replaced (or created), the links stay.
// - a device, a FIFO or a socket: opened and written directly, since there is nothing to
//   replace (opening a FIFO waits for a reader). Its write errors are raised as for any file.
// - a folder: refused.
// A writer of outputs into a folder of its own (page files, a batch's outputs) asks for
// Links::Replace instead: there a symbolic link is replaced by the new file, never followed, and
// a FIFO, a device or a socket is refused (a FIFO would make the writer wait for a reader).
// Every message names the target as given, never the temporary file.
//
// Signals: a temporary file is listed for the signals that end the program (SIGINT, SIGTERM and
// SIGHUP, cleanup_registry.h), which remove it; a program with handlers of its own calls
// cleanup::removeAllNow() from them to get the same. Several threads may write files at the same
// time. While a temporary exists the writer holds a shared lock on its folder; before the first
// write of the process into a folder, the temporaries a killed run left there are removed when
// no writer holds the folder (leftovers.h).
//
// A writer of many new files into one folder (the page files) may ask for an unnamed temporary
// instead: for a missing target the bytes go to an unnamed file of the folder (O_TMPFILE), which
// is linked in under the target's name at commit. The folder then changes once per file instead
// of twice (creating the temporary, renaming it), which matters when several threads write into
// one folder, since its changes are made one at a time; and a signal finds nothing to remove. A
// target that exists by then is replaced through a named temporary as usual. Where the file
// system has no unnamed files the named temporary is used.

#include <functional>
#include <memory>
#include <string>

#include "platform/cleanup_registry.h"
#include "platform/leftovers.h"
#include "platform/stream.h"

struct stat;

namespace tapestra {

class AtomicFile {
 public:
  // Opens the target as described above; raises StreamError when it cannot.
  enum class Temporary { Named, Unnamed };
  enum class Links { Follow, Replace };
  explicit AtomicFile(const std::string& target, Temporary temporary = Temporary::Named,
                      Links links = Links::Follow);
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Stream& stream() { return *stream_; }
  // Writes out the rest and puts the file in place; raises StreamError on failure (a replaced
  // target is then untouched).
  void commit();

 private:
  bool openDirect();
  void openTemporary(const struct stat* existing);
  // Makes a fresh hidden name beside the target with `make` (false with errno set when it
  // could not), listed before it exists so that a signal at any moment finds it; sets temp_ and
  // listed_, or fails naming the target.
  void claimTemporaryName(const std::function<bool(const std::string&)>& make);
  bool openUnnamed();
  void linkUnnamed();

  std::string target_;          // as the caller named it; used in messages
  std::string final_;           // the file written or replaced, after following links
  std::string temp_;            // empty when the target is written directly
  FolderWriteLock folderLock_;  // held while the temporary exists
  cleanup::Entry listed_;       // the temporary, for the signals
  int unnamed_ = -1;            // the unnamed temporary (its own descriptor, kept for the link)
  std::unique_ptr<FileStream> stream_;
  bool committed_ = false;
};

}  // namespace tapestra

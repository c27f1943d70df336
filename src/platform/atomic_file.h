#pragma once
// Writing a file without risking the one already there: the bytes go to a private temporary
// file beside the target, which replaces the target only when everything was written.

#include <memory>
#include <string>

#include "platform/stream.h"

namespace tapestra {

class AtomicFile {
 public:
  // Creates the temporary file in the target's folder; raises StreamError when it cannot.
  explicit AtomicFile(const std::string& target);
  // Removes the temporary file unless commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  Stream& stream() { return *stream_; }
  // Closes the temporary file and renames it onto the target; raises StreamError on failure
  // (the target is then untouched).
  void commit();

 private:
  std::string target_;
  std::string temp_;
  std::unique_ptr<FileStream> stream_;
  bool committed_ = false;
};

}  // namespace tapestra

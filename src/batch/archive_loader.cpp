// libarchive, loaded when a pack is first read. It brings a dozen libraries with it (XML, ICU,
// the compressors), whose loading would otherwise cost every run of tapestra-cli, a one-page
// playback too, more than a millisecond. The functions the pack reader calls are defined here
// under their own names (the headers check every signature) and call the library's, which are
// looked up all at once at the first call. When the library cannot be loaded, that first call
// (always archive_read_new) raises PackError, which tells the pack it was reading.

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "batch/pack_reader.h"

static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "libarchive 3 is libarchive.so.13");

namespace tapestra::batch {
namespace {

constexpr const char* kLibrary = "libarchive.so.13";

#define TAPESTRA_ARCHIVE_FUNCTIONS(X) \
  X(archive_read_new)                 \
  X(archive_read_support_filter_all)  \
  X(archive_read_support_format_all)  \
  X(archive_read_open_filename)       \
  X(archive_read_next_header)         \
  X(archive_read_data)                \
  X(archive_read_data_skip)           \
  X(archive_read_free)                \
  X(archive_error_string)             \
  X(archive_errno)                    \
  X(archive_entry_pathname)           \
  X(archive_entry_pathname_utf8)      \
  X(archive_entry_hardlink)           \
  X(archive_entry_filetype)           \
  X(archive_entry_size)               \
  X(archive_entry_size_is_set)

struct Library {
#define TAPESTRA_SLOT(name) decltype(&::name) name = nullptr;
  TAPESTRA_ARCHIVE_FUNCTIONS(TAPESTRA_SLOT)
#undef TAPESTRA_SLOT
  std::string error;  // why it could not be loaded; empty when it was
};

Library load() {
  Library lib;
  void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    lib.error = std::string("pack support needs ") + kLibrary + ", which cannot be loaded" +
                (why ? std::string(": ") + why : std::string());
    return lib;
  }
#define TAPESTRA_LOOK_UP(name)                                             \
  lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
  if (!lib.name) lib.error = std::string(kLibrary) + " lacks " #name;
  TAPESTRA_ARCHIVE_FUNCTIONS(TAPESTRA_LOOK_UP)
#undef TAPESTRA_LOOK_UP
  return lib;
}

// Loaded once, the handle kept for the life of the process.
const Library& library() {
  static const Library lib = load();
  if (!lib.error.empty()) throw PackError(lib.error);
  return lib;
}

}  // namespace
}  // namespace tapestra::batch

using tapestra::batch::library;

extern "C" {

struct archive* archive_read_new(void) {
  return library().archive_read_new();
}
int archive_read_support_filter_all(struct archive* a) {
  return library().archive_read_support_filter_all(a);
}
int archive_read_support_format_all(struct archive* a) {
  return library().archive_read_support_format_all(a);
}
int archive_read_open_filename(struct archive* a, const char* name, size_t blockSize) {
  return library().archive_read_open_filename(a, name, blockSize);
}
int archive_read_next_header(struct archive* a, struct archive_entry** entry) {
  return library().archive_read_next_header(a, entry);
}
la_ssize_t archive_read_data(struct archive* a, void* buffer, size_t size) {
  return library().archive_read_data(a, buffer, size);
}
int archive_read_data_skip(struct archive* a) {
  return library().archive_read_data_skip(a);
}
int archive_read_free(struct archive* a) {
  return library().archive_read_free(a);
}
const char* archive_error_string(struct archive* a) {
  return library().archive_error_string(a);
}
int archive_errno(struct archive* a) {
  return library().archive_errno(a);
}
const char* archive_entry_pathname(struct archive_entry* e) {
  return library().archive_entry_pathname(e);
}
const char* archive_entry_pathname_utf8(struct archive_entry* e) {
  return library().archive_entry_pathname_utf8(e);
}
const char* archive_entry_hardlink(struct archive_entry* e) {
  return library().archive_entry_hardlink(e);
}
__LA_MODE_T archive_entry_filetype(struct archive_entry* e) {
  return library().archive_entry_filetype(e);
}
la_int64_t archive_entry_size(struct archive_entry* e) {
  return library().archive_entry_size(e);
}
int archive_entry_size_is_set(struct archive_entry* e) {
  return library().archive_entry_size_is_set(e);
}

}  // extern "C"

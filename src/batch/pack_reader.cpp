/*
 * Lists the members of a pack and copies single ones out to files, streaming through libarchive. A
 * member is known by its position among all entries, folders and links included, and by its name,
 * which is compared again before a copy is written. The three ways to copy differ in how they read
 * the pack: extractMember starts anew each time, extractMembers makes one pass over a sorted list,
 * and PackCursor keeps its place between calls. Failures of the reading become a PackError with a
 * plain reason, or text in the listing or the callback.
 */
#include "batch/pack_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/stream.h"

namespace tapestra::batch {

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Copied into a string because the text belongs to the handle and goes when the handle is freed,
// as happens while a PackError is thrown.
std::string reason(archive* a, const char* fallback) {
  const char* s = archive_error_string(a);
  return s && *s ? s : fallback;
}

ArchivePtr openPack(const std::string& path) {
  ArchivePtr a(archive_read_new());
  if (!a) throw PackError("out of memory");
  archive_read_support_filter_all(a.get());
  archive_read_support_format_all(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    // "Failed to open 'x.zip'" alone does not say why.
    const int err = archive_errno(a.get());
    const std::string why = reason(a.get(), "cannot be opened as a pack");
    // The system's reason is added only to this message; a format error brings its own text.
    const bool system = why.rfind("Failed to open", 0) == 0 && err > 0;
    throw PackError(system ? why + ": " + std::strerror(err) : why);
  }
  return a;
}

std::string entryName(archive_entry* e) {
  const char* n = archive_entry_pathname(e);
  if (!n) n = archive_entry_pathname_utf8(e);
  return n ? n : "";
}

PackMember::Type entryType(archive_entry* e) {
  // Asked first, since a hard link can also carry the type of a regular file.
  if (archive_entry_hardlink(e)) return PackMember::Type::Link;
  switch (archive_entry_filetype(e)) {
    case AE_IFREG:
      return PackMember::Type::File;
    case AE_IFDIR:
      return PackMember::Type::Folder;
    case AE_IFLNK:
      return PackMember::Type::Link;
    default:
      return PackMember::Type::Other;
  }
}

bool isArjName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = char(std::tolower(static_cast<unsigned char>(c)));
  return end == ".arj";
}

std::string damaged(const PackListing& listing, const std::string& why) {
  return (listing.members.empty() ? "not readable as a pack: "
                                  : "pack not readable past this point: ") +
         why;
}

}  // namespace

PackListing listPack(const std::string& path) {
  PackListing listing;
  try {
    ArchivePtr a = openPack(path);
    archive_entry* e = nullptr;
    // Counts every entry, whatever its type, so that a copy can find the member again by counting
    // headers.
    for (std::int64_t index = 0;; ++index) {
      const int r = archive_read_next_header(a.get(), &e);
      if (r == ARCHIVE_EOF) break;
      // libarchive's codes fall with gravity: a warning still leaves a usable entry, and only what
      // lies below it ends the listing.
      if (r < ARCHIVE_WARN) {
        listing.error = damaged(listing, reason(a.get(), "damaged"));
        break;
      }
      // Tested once a further header has been read, so a pack of exactly kMaxPackMembers is listed
      // without an error.
      if (listing.members.size() == kMaxPackMembers) {
        listing.error =
            "more than " + std::to_string(kMaxPackMembers) + " members, the rest is not read";
        break;
      }
      PackMember m;
      m.name = entryName(e);
      m.index = index;
      m.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
      m.type = entryType(e);
      listing.members.push_back(std::move(m));
      // The member is already in the list here, so damage in its data still leaves it listed.
      if (archive_read_data_skip(a.get()) < ARCHIVE_WARN) {
        listing.error = damaged(listing, reason(a.get(), "damaged"));
        break;
      }
    }
  } catch (const PackError& err) {
    listing.error = std::string("not readable as a pack: ") + err.what();
  }
  if (listing.members.empty() && !listing.error.empty() && isArjName(path))
    listing.error +=
        " (this libarchive reads no ARJ packs: unpack it with the arj tool and "
        "give the folder)";
  return listing;
}

namespace {

// Hands the data of the entry just read to `write` piece by piece, refusing more than `maxBytes`
// of it whatever its header declared; returns how many bytes there were.
template <class Write>
std::int64_t readData(archive* a, std::int64_t maxBytes, Write write) {
  std::int64_t total = 0;
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) return total;
    if (n < 0) throw PackError(reason(a, "damaged member"));
    total += n;
    // Tested before the write: with a limit of 100,000 a first piece of 65,536 bytes is written,
    // and a second that takes the total to 131,072 is refused whole.
    if (total > maxBytes)
      throw PackError("member is larger than the limit of " + std::to_string(maxBytes) +
                      " bytes, not extracted");
    write(buffer, std::size_t(n));
  }
}

// Copies the data of the entry just read into `destination`, at most `maxBytes` of it.
void copyData(archive* a, const std::string& destination, std::int64_t maxBytes) {
  FileStream out(destination, FileStream::Mode::Create);
  readData(a, maxBytes, [&](const char* bytes, std::size_t n) { out.write(bytes, n); });
  out.close();
}

// As copyData, into a file that is rewritten in place: its old bytes are cut off at the end,
// never first, since a file emptied and then written is flushed to the disk at its close by some
// file systems (ext4), which made every copy wait for the disk.
void rewriteData(archive* a, const std::string& destination, std::int64_t maxBytes) {
  // O_NOFOLLOW refuses a symbolic link in the file's place; the mode counts only when the file is
  // created.
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    throw PackError("the private copy cannot be written: " + std::string(std::strerror(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const auto failed = [] {
    return PackError("the private copy cannot be written: " + std::string(std::strerror(errno)));
  };
  const std::int64_t total = readData(a, maxBytes, [&](const char* bytes, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, bytes + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw failed();
      done += std::size_t(w);
    }
  });
  // A copy of 1,200 bytes over an old one of 5,000 is cut to 1,200 here. An error above skips this
  // and leaves new and old bytes mixed, so the file counts only after a normal return.
  if (::ftruncate(fd, off_t(total)) != 0) throw failed();
}

}  // namespace

void extractMember(const std::string& pack, std::int64_t index, const std::string& name,
                   const std::string& destination, std::int64_t maxBytes) {
  ArchivePtr a = openPack(pack);
  archive_entry* e = nullptr;
  for (std::int64_t i = 0; i <= index; ++i) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) throw PackError("member is gone from the pack");
    if (r < ARCHIVE_WARN) throw PackError(reason(a.get(), "damaged pack"));
    if (i < index && archive_read_data_skip(a.get()) < ARCHIVE_WARN)
      throw PackError(reason(a.get(), "damaged pack"));
  }
  if (entryName(e) != name) throw PackError("the pack changed while it was read");
  copyData(a.get(), destination, maxBytes);
}

void extractMembers(const std::string& pack, const std::vector<WantedMember>& wanted,
                    std::int64_t maxBytes, const MemberDestination& destination,
                    const MemberCopied& copied) {
  // Counts the members already reported; failRest shares it and goes on from there.
  std::size_t k = 0;
  // Every wanted member not copied yet gets `why`.
  auto failRest = [&](const std::string& why) {
    for (; k < wanted.size(); ++k)
      if (!copied(k, why)) return;
  };
  ArchivePtr a;
  try {
    a = openPack(pack);
  } catch (const PackError& e) {
    return failRest(e.what());
  }
  archive_entry* e = nullptr;
  for (std::int64_t i = 0; k < wanted.size(); ++i) {
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF) return failRest("member is gone from the pack");
    if (r < ARCHIVE_WARN) return failRest(reason(a.get(), "damaged pack"));
    // Reached by a list with a repeated or falling index: for 4 and 4 the first is copied at entry
    // 4, the second is reported as gone at entry 5.
    while (k < wanted.size() && wanted[k].index < i) {
      if (!copied(k++, "member is gone from the pack")) return;
    }
    if (k == wanted.size() || wanted[k].index != i) continue;  // the next header skips the data
    std::string error;
    const std::string target = destination(k);
    if (entryName(e) != wanted[k].name) {
      error = "the pack changed while it was read";
    } else {
      // A failed copy is reported for this member alone; the next header moves past what is left
      // of its data.
      try {
        copyData(a.get(), target, maxBytes);
      } catch (const std::exception& x) {
        error = x.what();
      }
    }
    if (!copied(k++, error)) return;
  }
}

struct PackCursor::State {
  ArchivePtr archive;
  std::int64_t next = 0;  // the index of the next header to read
  std::string broken;     // why the pack cannot be read further
};

PackCursor::PackCursor(std::string pack) : pack_(std::move(pack)) {}
// Defined after State, because unique_ptr needs the whole type to delete it.
PackCursor::~PackCursor() = default;

void PackCursor::close() {
  state_.reset();
}

void PackCursor::copy(std::int64_t index, const std::string& name, const std::string& destination,
                      std::int64_t maxBytes) {
  // After member 5 is copied, next is 6: asking for 9 reads on over 6, 7 and 8, asking for 3
  // starts again. A broken pack gives its reason for either.
  if (state_ && (!state_->broken.empty() || index < state_->next)) {
    if (!state_->broken.empty()) throw PackError(state_->broken);
    state_.reset();  // asked out of order: read again from the start
  }
  if (!state_) {
    auto s = std::make_unique<State>();
    s->archive = openPack(pack_);
    // Kept only once the pack is open, so a failed open is tried afresh at the next call.
    state_ = std::move(s);
  }
  State& s = *state_;
  archive_entry* e = nullptr;
  for (;;) {
    const int r = archive_read_next_header(s.archive.get(), &e);
    if (r == ARCHIVE_EOF) {
      s.broken = "member is gone from the pack";
      throw PackError(s.broken);
    }
    if (r < ARCHIVE_WARN) {
      s.broken = reason(s.archive.get(), "damaged pack");
      throw PackError(s.broken);
    }
    // Moves on before the name and the data are dealt with, so a failure there leaves the cursor
    // past this member and later ones can still be asked for.
    if (s.next++ == index) break;  // the next header skips the data of those passed over
  }
  if (entryName(e) != name) throw PackError("the pack changed while it was read");
  rewriteData(s.archive.get(), destination, maxBytes);
}

}  // namespace tapestra::batch

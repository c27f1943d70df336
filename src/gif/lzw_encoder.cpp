// The fast encoder. Same codes as the reference (lzw_reference.cpp), with the string table as a
// direct array indexed by pixel and prefix, holding the code (0 = no entry). Only the slots filled
// since the last clear are reset, so a clear costs at most 4089 stores.

#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/lzw_encoder.h"

namespace tapestra::gif {

namespace {

static_assert(std::endian::native == std::endian::little, "the bit writer stores little-endian");

constexpr int kBlock = 254;                // data bytes per sub-block
constexpr std::size_t kStageBlocks = 128;  // sub-blocks collected before one stream write

// The coder's two big tables. The string table holds the code of each string (0 = none) and stays
// zero between images up to `zeroed`. runCodes[(c << 12) + k] is the code of the run of k pixels
// c, valid for k up to the coder's runLength_[c]: runs only ever grow by one pixel at a time from
// their longest, so the table holds every run up to that length and no longer one.
struct Tables {
  std::uint16_t slots[std::size_t(4096) << 8];
  std::uint16_t runCodes[std::size_t(4096) << 8];
  std::size_t zeroed = 0;
};

// Each thread that encodes holds one Tables; when the thread ends they wait for the next thread
// in a shared list instead of going back to the system. Unmapping 4 MiB while other threads run
// interrupts every core of the process to flush the mapping, and the 15 workers of a batch,
// ending together, took 2 ms doing so one after the other.
class TablesLease {
 public:
  TablesLease() {
    std::lock_guard lock(spares().m);
    if (spares().list.empty()) {
      tables_ = new Tables;  // left unwritten: only the slots in use are ever touched
    } else {
      tables_ = spares().list.back();
      spares().list.pop_back();
    }
  }
  ~TablesLease() {
    std::lock_guard lock(spares().m);
    spares().list.push_back(tables_);
  }
  TablesLease(const TablesLease&) = delete;
  TablesLease& operator=(const TablesLease&) = delete;
  Tables& tables() { return *tables_; }

 private:
  struct Spares {
    std::mutex m;
    std::vector<Tables*> list;
  };
  // Never destroyed, so that a thread ending at any time finds it.
  static Spares& spares() {
    static Spares* s = new Spares;
    return *s;
  }
  Tables* tables_;
};

Tables& threadTables() {
  thread_local TablesLease lease;
  return lease.tables();
}

class FastEncoder {
 public:
  FastEncoder(Stream& out, int minCodeSize)
      : out_(out),
        shift_(minCodeSize),
        initBits_(minCodeSize + 1),
        clear_(1u << minCodeSize),
        end_(clear_ + 1),
        bits_(initBits_),
        maxCode_((1u << initBits_) - 1) {
    Tables& tables = threadTables();
    table_ = clearedTable(tables, shift_);
    runCodes_ = tables.runCodes;
    op_ = stage_;
  }

  // The table goes back all zero, also when a write error ends the encoding.
  ~FastEncoder() { clearTable(); }

  void run(const LzwPixels& px) {
    reset();
    const bool contiguous = !px.interlaced && px.stride == std::size_t(px.width);
    bool first = true;
    unsigned prefix = 0;
    auto span = [&](const std::uint8_t* p, const std::uint8_t* e) {
      if (p == e) return;
      if (first) {
        prefix = *p++;
        first = false;
      }
      prefix = encodeSpan(p, e, prefix);
    };
    if (contiguous) {
      span(px.data, px.data + std::size_t(px.width) * std::size_t(px.height));
    } else {
      for (int y : codingRowOrder(px.height, px.interlaced)) {
        const std::uint8_t* row = px.data + std::size_t(y) * px.stride;
        span(row, row + px.width);
      }
    }
    if (!first) emit(prefix);
    emit(end_);
    finish();
  }

 private:
  void clearTable() {
    for (unsigned i = 0; i < used_; ++i) table_[usedSlots_[i]] = 0;
    used_ = 0;
  }

  // The string table, big enough for 8-bit pixels, is kept zero between images: a fresh 2 MiB
  // table per image costs more in page faults than the coding. Pixels of b bits only use the
  // slots below 4096 << b (a page of 16 colours: the first 128 KiB), so the table is cleared up
  // to there when an image first needs it, and its other pages are never touched. Written, not
  // read, first: a zero page the system lent for a read is replaced at the first write by a page
  // of its own, and with other threads running that replacement interrupts every core of the
  // process to flush the old mapping.
  static std::uint16_t* clearedTable(Tables& t, unsigned shift) {
    const std::size_t used = std::size_t(4096) << shift;
    if (t.zeroed < used) {
      std::memset(t.slots + t.zeroed, 0, (used - t.zeroed) * sizeof(std::uint16_t));
      t.zeroed = used;
    }
    return t.slots;
  }

  void reset() {
    clearTable();
    next_ = clear_ + 2;
    for (unsigned c = 0; shift_ <= 6 && c < clear_; ++c) {
      runLength_[c] = 1;
      runTop_[c] = std::uint16_t(c);
      runCodes_[(c << 12) + 1] = std::uint16_t(c);
    }
    // The clear goes out at the width in force; the initial width follows it.
    pack(clear_);
    bits_ = initBits_;
    maxCode_ = (1u << bits_) - 1;
  }

  // Branch-free bit writer: eight bytes are stored every time and the pointer advances by
  // the whole bytes; the bucket keeps fewer than 8 bits between codes.
  void pack(unsigned code) {
    bucket_ |= std::uint64_t(code) << count_;
    count_ += bits_;
    std::memcpy(op_, &bucket_, 8);  // little-endian host: the low byte comes first
    const int whole = count_ >> 3;
    op_ += whole;
    bucket_ >>= whole * 8;
    count_ &= 7;
    if (op_ >= stage_ + kStageBytes) flushFullBlocks();
  }

  void emit(unsigned code) {
    pack(code);
    if (next_ > maxCode_) {
      ++bits_;
      maxCode_ = bits_ == 12 ? 4096 : (1u << bits_) - 1;
    }
  }

  unsigned encodeSpan(const std::uint8_t* p, const std::uint8_t* e, unsigned prefix) {
    // Few colours: colour-major, so runs stay in a few cache lines. Many colours: prefix-major,
    // so the strings of single pixels (the common prefixes of noisy pictures) lie together.
    return shift_ <= 6 ? encodeSpanAs<true>(p, e, prefix) : encodeSpanAs<false>(p, e, prefix);
  }

  // The loop keeps the coder's state in locals: written through a byte pointer, members would
  // be reloaded after every output byte.
  template <bool ColourMajor>
  unsigned encodeSpanAs(const std::uint8_t* p, const std::uint8_t* e, unsigned prefix) {
    std::uint16_t* const table = table_;
    std::uint16_t* const runCodes = runCodes_;
    unsigned* const runLength = runLength_;
    std::uint16_t* const runTop = runTop_;
    unsigned* const usedSlots = usedSlots_;
    const unsigned shift = shift_;
    std::uint8_t* const stageEnd = stage_ + kStageBytes;
    std::uint64_t bucket = bucket_;
    int count = count_;
    int bits = bits_;
    unsigned maxCode = maxCode_;
    unsigned next = next_;
    unsigned used = used_;
    std::uint8_t* op = op_;
    auto save = [&] {
      bucket_ = bucket;
      count_ = count;
      bits_ = bits;
      maxCode_ = maxCode;
      next_ = next;
      used_ = used;
      op_ = op;
    };
    auto load = [&] {
      bucket = bucket_;
      count = count_;
      bits = bits_;
      maxCode = maxCode_;
      next = next_;
      used = used_;
      op = op_;
    };
    for (; p < e; ++p) {
      const unsigned c = *p;
      const unsigned slot = ColourMajor ? (c << 12) | prefix : (prefix << shift) | c;
      const unsigned code = table[slot];
      if (code != 0) {
        prefix = code;
        continue;
      }
      // emit(prefix), as pack() and the width check do it
      bucket |= std::uint64_t(prefix) << count;
      count += bits;
      std::memcpy(op, &bucket, 8);
      const int whole = count >> 3;
      op += whole;
      bucket >>= whole * 8;
      count &= 7;
      if (op >= stageEnd) {
        save();
        flushFullBlocks();
        load();
      }
      if (next > maxCode) {
        ++bits;
        maxCode = bits == 12 ? 4096 : (1u << bits) - 1;
      }
      if (next >= 4095) {
        save();
        reset();
        load();
      } else {
        table[slot] = std::uint16_t(next);
        usedSlots[used++] = slot;
        if (ColourMajor && prefix == runTop[c]) {
          runTop[c] = std::uint16_t(next);
          runCodes[(c << 12) + ++runLength[c]] = std::uint16_t(next);
        }
        ++next;
      }
      prefix = c;
      // A new string starts at c. Where c repeats, the table walk would only follow the run
      // codes up to the longest run known, so that run's code is taken at once. Pictures of
      // few colours (pages) have such runs; the bookkeeping would only slow down the others.
      if (ColourMajor && e - p > 8 && p[1] == c) {
        const std::uint64_t repeated = c * 0x0101010101010101u;
        const unsigned longest = runLength[c];
        unsigned length = 1;
        for (;;) {
          std::uint64_t differ;
          std::memcpy(&differ, p + length, 8);
          differ ^= repeated;
          if (differ != 0) {
            length += unsigned(std::countr_zero(differ)) >> 3;
            break;
          }
          length += 8;
          if (length >= longest || e - p < std::ptrdiff_t(length) + 8) break;
        }
        if (length > longest) length = longest;
        prefix = runCodes[(c << 12) + length];
        p += length - 1;
      }
    }
    save();
    return prefix;
  }

  // Writes every complete sub-block collected so far and keeps the rest.
  void flushFullBlocks() {
    const std::size_t n = std::size_t(op_ - stage_);
    const std::size_t blocks = n / kBlock;
    writeBlocks(stage_, blocks, kBlock);
    const std::size_t rest = n - blocks * kBlock;
    std::memmove(stage_, stage_ + blocks * kBlock, rest);
    op_ = stage_ + rest;
  }

  void writeBlocks(const std::uint8_t* src, std::size_t blocks, std::size_t lastSize) {
    std::uint8_t* w = formatted_;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t len = b + 1 == blocks ? lastSize : kBlock;
      *w++ = std::uint8_t(len);
      std::memcpy(w, src, len);
      w += len;
      src += len;
    }
    if (w != formatted_) out_.write(formatted_, std::size_t(w - formatted_));
  }

  void finish() {
    while (count_ > 0) {
      *op_++ = std::uint8_t(bucket_);
      bucket_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    const std::size_t n = std::size_t(op_ - stage_);
    const std::size_t full = n / kBlock;
    const std::size_t rest = n - full * kBlock;
    if (full > 0) writeBlocks(stage_, full, kBlock);
    if (rest > 0) writeBlocks(stage_ + full * kBlock, 1, rest);
    out_.writeByte(0);
  }

  static constexpr std::size_t kStageBytes = kBlock * kStageBlocks;

  Stream& out_;
  const unsigned shift_;
  const int initBits_;
  const unsigned clear_;
  const unsigned end_;
  int bits_;
  unsigned maxCode_;
  unsigned next_ = 0;
  std::uint64_t bucket_ = 0;
  int count_ = 0;
  std::uint8_t* op_;
  std::uint16_t* table_;
  std::uint16_t* runCodes_;
  unsigned runLength_[256];
  std::uint16_t runTop_[256];  // the code of the longest run of each value
  unsigned used_ = 0;
  unsigned usedSlots_[4096];
  std::uint8_t stage_[kStageBytes + 16];  // room for the 8-byte stores past the last byte
  std::uint8_t formatted_[(kBlock + 1) * (kStageBlocks + 1)];
};

}  // namespace

void encodeLzw(Stream& out, const LzwPixels& px, int bitsPerPixel) {
  if (bitsPerPixel < 0 || bitsPerPixel > 8) throw GIFException("Unsupported colour depth");
  const int minCodeSize = lzwMinCodeSize(bitsPerPixel);
  if (minCodeSize < 8) {
    // A pixel at or above the clear code would be read as a control or string code.
    std::uint8_t bitsSeen = 0;  // bytes, so that the loop ORs whole vectors without widening
    for (int y = 0; y < px.height; ++y) {
      const std::uint8_t* row = px.data + std::size_t(y) * px.stride;
      for (int x = 0; x < px.width; ++x) bitsSeen |= row[x];
    }
    if (bitsSeen >> minCodeSize) throw GIFException("Pixel value outside the colour table");
  }
  auto encoder = std::make_unique<FastEncoder>(out, minCodeSize);
  out.writeByte(std::uint8_t(minCodeSize));
  encoder->run(px);
}

}  // namespace tapestra::gif

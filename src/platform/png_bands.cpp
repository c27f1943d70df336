/*
 * Encodes a picture as PNG directly, with zlib for the deflating and the checksums.
 * writePngInBands() checks the layout, writes the header chunks, splits the height into bands and
 * has BandEncoder compress each one, on the calling thread or on workers. The bands' raw deflate
 * pieces follow one another between one zlib header and one Adler-32 trailer, all in IDAT chunks.
 * Only the calling thread writes to the stream, in band order; workers share the queue of bands in
 * flight under one mutex.
 */
#include "platform/png_bands.h"

#include "platform/cpu_count.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tapestra {

namespace {

constexpr std::size_t kWindow = 32 * 1024;
// Raw bytes per band: large enough that the threads' start-up and the flush markers cost
// little, small enough that a few bands in flight take little memory.
constexpr std::size_t kBandBytes = 128 * 1024;

void put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

void writeChunk(Stream& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  put32(head, std::uint32_t(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // crc32 takes at most 4 GB at a time; bands are far smaller.
  if (size) crc = crc32(crc, data, uInt(size));
  std::uint8_t tail[4];
  put32(tail, std::uint32_t(crc));
  out.write(head, 8);
  if (size) out.write(data, size);
  out.write(tail, 4);
}

// Rows first to end - 1 and what became of them. With workers, the one that took the band fills it
// without the lock, and the writer reads it only after seeing done, which is set and read under
// the mutex.
struct Band {
  int first = 0;
  int end = 0;
  bool last = false;
  std::vector<std::uint8_t> compressed;
  uLong adler = 1;
  std::size_t rawSize = 0;
  bool done = false;
  std::string failure;
};

class BandEncoder {
 public:
  BandEncoder(const PngLayout& layout, const PngBandSource& rows, std::size_t rowBytes)
      : layout_(layout), rows_(rows), rowBytes_(rowBytes) {}

  // Makes and deflates one band. The rows before it are made again as its dictionary, which
  // costs a little drawing but keeps the bands independent of each other.
  void encode(Band& band) const {
    const std::size_t line = rowBytes_ + 1;
    // Rounded up to whole rows: with 1001 bytes a line, 33 rows (33033 bytes) cover the 32768 of
    // the window. Near the top there may be fewer rows, and then all of them serve.
    const int dictionaryRows =
        band.first == 0 ? 0 : int(std::min<std::size_t>(band.first, (kWindow + line - 1) / line));
    const int start = band.first - dictionaryRows;
    std::vector<std::uint8_t> raw(std::size_t(band.end - start) * line);
    for (int y = start; y < band.end; ++y) {
      std::uint8_t* row = raw.data() + std::size_t(y - start) * line;
      row[0] = 0;  // no filter: palette indexes rarely gain from one
      rows_.fillRow(y, row + 1);
    }
    const std::size_t skip = std::size_t(dictionaryRows) * line;
    const std::uint8_t* data = raw.data() + skip;
    band.rawSize = raw.size() - skip;
    // Covers this band's own rows alone; the dictionary rows are counted in the bands they belong
    // to, and emit joins the sums.
    band.adler = adler32(1, data, uInt(band.rawSize));

    z_stream z{};
    // Negative window bits ask for raw deflate: a zlib header or trailer in each band would break
    // the joined stream.
    if (deflateInit2(&z, layout_.compression.level, Z_DEFLATED, -15, 8,
                     layout_.compression.strategy) != Z_OK) {
      band.failure = "out of memory";
      return;
    }
    if (skip) {
      const std::size_t dict = std::min(skip, kWindow);
      deflateSetDictionary(&z, raw.data() + skip - dict, uInt(dict));
    }
    // deflate is called just once, so the output must fit whole; the 16 extra bytes leave room for
    // the flush marker.
    band.compressed.resize(deflateBound(&z, uLong(band.rawSize)) + 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(band.rawSize);
    z.next_out = band.compressed.data();
    z.avail_out = uInt(band.compressed.size());
    // Only the last band may carry deflate's final-block mark, as a reader stops there.
    const int result = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((band.last && result != Z_STREAM_END) || (!band.last && result != Z_OK)) {
      band.failure = "deflate failed";
    }
    band.compressed.resize(band.compressed.size() - z.avail_out);
    deflateEnd(&z);
  }

 private:
  const PngLayout& layout_;
  const PngBandSource& rows_;
  std::size_t rowBytes_;
};

}  // namespace

void writePngInBands(const PngLayout& layout, const PngBandSource& rows, Stream& out, int threads) {
  if (layout.width < 1 || layout.height < 1) throw PngError("Cannot write an empty picture as PNG");
  const bool palette = !layout.palette.empty();
  if (layout.palette.size() > 256) throw PngError("A palette PNG holds at most 256 colours");
  const int depth = palette ? layout.bitDepth : 8;
  const int channels = palette ? 1 : 3;
  // Counted in 64 bits and rounded up to bytes: 10 pixels of 4 bits take 5 bytes, 5 pixels of 1
  // bit take 1.
  const std::uint64_t rowBits = std::uint64_t(layout.width) * std::uint64_t(channels * depth);
  const std::size_t rowBytes = std::size_t((rowBits + 7) / 8);
  if (rowBytes > std::numeric_limits<std::int32_t>::max() / 2)
    throw PngError("The picture is too wide for a PNG");

  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(kSignature, sizeof kSignature);
  std::uint8_t ihdr[13];
  put32(ihdr, std::uint32_t(layout.width));
  put32(ihdr + 4, std::uint32_t(layout.height));
  ihdr[8] = std::uint8_t(depth);
  ihdr[9] = palette ? 3 : 2;
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  writeChunk(out, "IHDR", ihdr, sizeof ihdr);
  if (palette) {
    std::vector<std::uint8_t> plte;
    for (Color c : layout.palette) plte.insert(plte.end(), {redOf(c), greenOf(c), blueOf(c)});
    writeChunk(out, "PLTE", plte.data(), plte.size());
  }

  // At least one row, however wide: 1000 bytes a row give 131072 / 1001 = 130 rows, and a height
  // of 300 then makes 3 bands, the last of 40 rows.
  const int rowsPerBand =
      int(std::clamp<std::size_t>(kBandBytes / (rowBytes + 1), 1, std::size_t(layout.height)));
  const int bands = (layout.height + rowsPerBand - 1) / rowsPerBand;
  if (threads <= 0) threads = std::min(usableCores(), 8);
  threads = std::min(threads, bands);
  const BandEncoder encoder(layout, rows, rowBytes);

  // The zlib header: deflate with a 32 KB window, the level's flag.
  const int level = layout.compression.level;
  const int levelFlag = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
  std::uint8_t header[2] = {0x78, std::uint8_t(levelFlag << 6)};
  // The two bytes read as a big-endian number must divide by 31: level 6 gives 0x7880 = 30848,
  // remainder 3, so 28 is added and the second byte becomes 0x9C. The outer remainder adds 0 when
  // the number already divides.
  header[1] = std::uint8_t(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
  writeChunk(out, "IDAT", header, 2);

  uLong adler = 1;
  // Must run in band order, both for the stream and because adler32_combine takes the second sum's
  // bytes as following the first's. A band's failure is raised here, on the calling thread.
  const auto emit = [&](Band& band) {
    if (!band.failure.empty()) throw PngError("PNG encoder: " + band.failure);
    writeChunk(out, "IDAT", band.compressed.data(), band.compressed.size());
    adler = adler32_combine(adler, band.adler, z_off_t(band.rawSize));
  };
  const auto makeBand = [&](int i) {
    Band band;
    band.first = i * rowsPerBand;
    band.end = std::min(layout.height, band.first + rowsPerBand);
    band.last = i == bands - 1;
    return band;
  };

  if (threads <= 1) {
    for (int i = 0; i < bands; ++i) {
      Band band = makeBand(i);
      encoder.encode(band);
      emit(band);
    }
  } else {
    // Workers take bands in order; the writer waits for each in turn. At most two bands a
    // worker are in flight, so memory stays bounded however tall the picture.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Band>> flight;
    int nextBand = 0;
    bool stop = false;
    const std::size_t maxFlight = std::size_t(threads) * 2;
    std::vector<std::thread> workers;
    const auto work = [&] {
      std::unique_lock lock(mutex);
      for (;;) {
        // When the bands run out, a worker sleeps here until stop is set.
        changed.wait(lock, [&] { return stop || (nextBand < bands && flight.size() < maxFlight); });
        if (stop || nextBand >= bands) return;
        // The band's number and its place in the queue are taken under one lock, so the queue is
        // in band order.
        flight.push_back(std::make_unique<Band>(makeBand(nextBand++)));
        Band* band = flight.back().get();
        lock.unlock();
        encoder.encode(*band);
        lock.lock();
        band->done = true;
        changed.notify_all();
      }
    };
    for (int t = 0; t < threads; ++t) workers.emplace_back(work);
    std::exception_ptr failure;
    try {
      for (int i = 0; i < bands; ++i) {
        std::unique_ptr<Band> band;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return !flight.empty() && flight.front()->done; });
          band = std::move(flight.front());
          flight.pop_front();
          changed.notify_all();
        }
        emit(*band);
      }
    } catch (...) {
      // Held back until the workers are joined: they use this frame's locals, and destroying a
      // joinable thread ends the program.
      failure = std::current_exception();
    }
    {
      // Set under the mutex, so a worker between its test and its sleep cannot miss it.
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (auto& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
  }
  std::uint8_t trailer[4];
  put32(trailer, std::uint32_t(adler));
  writeChunk(out, "IDAT", trailer, 4);
  writeChunk(out, "IEND", nullptr, 0);
}

}  // namespace tapestra

// The recorder: how fast a 100 KB file records at 28800 baud with the 8 x 16 font, and how
// small the animations of the corpus are against coding every frame in full.
// Usage: record_bench [CORPUS_DIR] [--font NAME] [--size-baud N]
// The sizes are measured at --size-baud (default 14400, the record command's default rate).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "median_time.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"
#include "platform/stream.h"
#include "render/byte_reader.h"
#include "render/sauce_record.h"
#include "session/display_picture.h"
#include "session/headless_host.h"
#include "session/recorder.h"
#include "session/session.h"

using namespace tapestra;
namespace fs = std::filesystem;

namespace {

// Counts what is written and keeps nothing.
class CountingStream : public Stream {
 public:
  std::size_t read(void*, std::size_t) override { return 0; }
  void write(const void*, std::size_t count) override { size_ += std::int64_t(count); }
  std::int64_t position() const override { return size_; }
  // Ignored, as only the total counts: bytes written after a seek back would be added again.
  void seek(std::int64_t) override {}
  std::int64_t size() const override { return size_; }

 private:
  std::int64_t size_ = 0;
};

// Next to the recorder: every grid frame's picture coded in full as a one-image GIF, each
// distinct picture coded once and counted for every frame that shows it.
class NaiveCoder : public render::ByteObserver {
 public:
  // Keeps references to the engine and the recorder, so both must outlive it.
  NaiveCoder(render::Engine& engine, session::Recorder& recorder, const session::RecordOptions& o)
      : engine_(engine), recorder_(recorder), o_(o) {}
  // Passes the call on first, so that the recorder still sees each byte while this object is the
  // engine's observer. Then it takes every frame whose bytes have all arrived by this index,
  // before the byte itself is played. One byte may bring no frame or several; the loop ends
  // because frame() advances k_.
  void beforeByte(std::int64_t index) override {
    recorder_.beforeByte(index);
    while (session::bytesArrivedBy(session::frameTime(k_, o_.fps), o_.baud) <= index) frame();
  }
  // The frames up to the end of the playback.
  void end() { frame(); }
  std::int64_t bytes() const { return bytes_; }

 private:
  void frame() {
    session::displayPicture(engine_, picture_);
    // The sizes are compared first, so equal never reads past the smaller picture. last_ starts
    // empty, which makes the first picture count as new. The pixels are compared as one run from
    // row 0.
    const bool same = picture_.size() == last_.size() &&
                      std::equal(picture_.deviceRow(0),
                                 picture_.deviceRow(0) +
                                     std::size_t(picture_.width()) * std::size_t(picture_.height()),
                                 last_.deviceRow(0));
    if (!same) {
      gif::GifImage gif;
      gif.Assign(picture_);
      CountingStream out;
      gif.SaveToStream(out);
      lastSize_ = out.size();
      // Keeps the coded picture for the next comparison without copying it; picture_ gets the
      // older one, which the next frame replaces.
      std::swap(last_, picture_);
    }
    // A repeated picture adds its size again without being coded: 3000 bytes shown for 4 frames
    // count as 12000.
    bytes_ += lastSize_;
    ++k_;
  }
  render::Engine& engine_;
  session::Recorder& recorder_;
  session::RecordOptions o_;
  Bitmap picture_, last_;
  std::int64_t lastSize_ = 0, bytes_ = 0, k_ = 0;
};

// Cuts off the metadata record, when there is one, so that pieces joined one after another hold
// only art.
std::vector<std::uint8_t> artOf(const fs::path& p) {
  std::vector<std::uint8_t> bytes = readFileBytes(p.string(), 64 << 20);
  MemoryStream in(bytes);
  const render::SauceInfo meta = render::readSauce(in);
  if (meta.record) bytes.resize(std::size_t(meta.artBytes));
  return bytes;
}

struct Result {
  double seconds = 0;        // of animation
  std::int64_t changed = 0;  // bytes of the recording
  std::int64_t naive = 0;    // bytes with every frame in full
};

// Plays one file from start to end into a counting stream. With naive false the full-frame coder
// stays unattached, so its work does not enter the timing and Result::naive is 0.
Result recordBytes(const std::shared_ptr<const GlyphPainter>& painter, const std::string& path,
                   const session::RecordOptions& o, bool naive) {
  std::FILE* quiet = std::fopen("/dev/null", "w");
  session::HeadlessHost host({}, quiet);
  session::Session s(host, painter);
  s.open(path);
  CountingStream out;
  session::Recorder recorder(s.engine(), out, o);
  NaiveCoder coder(s.engine(), recorder, o);
  recorder.start();
  // Set after recorder.start() and before play(), so that the coder is the observer during the
  // playback and forwards to the recorder.
  if (naive) s.engine().setByteObserver(&coder);
  s.play();
  if (naive) coder.end();
  recorder.finish();
  std::fclose(quiet);
  Result r;
  // Read after finish(), when the recording is complete; 1234 hundredths are 12.34 s.
  r.seconds = double(recorder.progress().durationHundredths) / 100.0;
  r.changed = out.size();
  r.naive = coder.bytes();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus, font = "default8x16";
  session::RecordOptions o;
  o.baud = 28800;
  int sizeBaud = 14400;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--font") && i + 1 < argc) {
      font = argv[++i];
    } else if (!std::strcmp(argv[i], "--size-baud") && i + 1 < argc) {
      sizeBaud = std::atoi(argv[++i]);
    } else {
      corpus = argv[i];
    }
  }
  const auto painter = std::make_shared<BitmapFontPainter>(loadBitmapFont(font));

  std::vector<fs::path> files;
  std::error_code ec;
  if (!corpus.empty() && fs::is_directory(corpus, ec))
    for (const auto& e : fs::directory_iterator(corpus)) {
      std::string ext = e.path().extension().string();
      // Lower case lets names such as PIECE.ANS match too.
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (ext == ".ans" || ext == ".asc") files.push_back(e.path());
    }
  // A directory is listed in no fixed order; sorting makes every run join the same pieces into the
  // input.
  std::sort(files.begin(), files.end());

  // 100 KB of art: the corpus's pieces one after another, else our own sample repeated.
  std::vector<std::uint8_t> input;
  const std::vector<fs::path> sources =
      files.empty() ? std::vector<fs::path>{fs::path("examples/sample.ans")} : files;
  // Goes through the sources in a circle until 102400 bytes are reached; the resize below cuts the
  // last piece to the exact length.
  for (std::size_t i = 0; input.size() < 100 * 1024; ++i) {
    const auto art = artOf(sources[i % sources.size()]);
    input.insert(input.end(), art.begin(), art.end());
  }
  input.resize(100 * 1024);
  const std::string path = (fs::temp_directory_path() / "tapestra_record_bench.ans").string();
  {
    // The stream lives only in this block, so the file is closed before the recorder's session
    // opens it.
    FileStream f(path, FileStream::Mode::Create);
    f.write(input.data(), input.size());
  }
  Result speed;
  // Five to nine runs within a budget of about 3 s: at 0.1 s a run it stops at nine, at 1 s at
  // five. speed keeps the result of the last run.
  const double t =
      bench::medianSeconds([&] { speed = recordBytes(painter, path, o, false); }, 3.0, 9);
  std::printf(
      "100 KB%s at %d baud, %d fps, %s: %.3f s to record %.1f s of animation (%.0fx "
      "real time), %lld bytes\n",
      files.empty() ? " (sample repeated)" : " of corpus art", o.baud, o.fps, font.c_str(), t,
      speed.seconds, speed.seconds / t, static_cast<long long>(speed.changed));
  fs::remove(path);
  // Shows the speed line at once, even into a pipe, before the slower pass over the whole corpus.
  std::fflush(stdout);

  if (files.empty()) {
    std::printf("corpus not found (%s): sizes skipped\n",
                corpus.empty() ? "none given" : corpus.c_str());
    return 0;
  }
  // The speed was measured at 28800 baud; from here the sizes use their own rate. At a lower rate
  // the same art plays longer and so shows more frames.
  o.baud = sizeBaud;
  std::vector<double> ratios;
  Result all;
  for (const auto& f : files) {
    const Result r = recordBytes(painter, f.string(), o, true);
    all.seconds += r.seconds;
    all.changed += r.changed;
    all.naive += r.naive;
    // The lower bound of 1 keeps the division defined for a recording of no bytes.
    ratios.push_back(double(r.naive) / double(std::max<std::int64_t>(r.changed, 1)));
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("corpus, %zu files, %.0f s of animation at %d baud:\n", files.size(), all.seconds,
              o.baud);
  std::printf("  changed rectangles: %.0f bytes per second of animation\n",
              double(all.changed) / all.seconds);
  std::printf("  every frame in full: %.0f bytes per second of animation (%.1fx larger)\n",
              double(all.naive) / all.seconds, double(all.naive) / double(all.changed));
  // Each file weighs the same here, while the totals above are led by the long ones. For an even
  // number of files the median is the upper of the middle two: index 2 of 4.
  std::printf("  per file, full / changed: median %.1fx, lowest %.1fx, highest %.1fx\n",
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  return 0;
}

// One opening of a gallery of FOLDER (or of a PACK.zip) as the window does it: the listing, then
// the thumbnails from the workers (the first screenful asked for first), with the thumbnail cache
// of $XDG_CACHE_HOME. Prints the times to the listing, to the first screenful and to every
// thumbnail, and how many were rendered or came from the cache.
//
//   gallery_bench FOLDER|PACK.zip [FONT] [WORKERS]   FONT: tiny (default, as the window starts) or
//   a
//                                            console font name; WORKERS 0 = the window's pool
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "gallery/gallery_items.h"
#include "gallery/thumbnail_loader.h"
#include "platform/bitmap_font_painter.h"
#include "platform/font_lookup.h"

using namespace tapestra;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gallery_bench FOLDER|PACK.zip [FONT] [WORKERS]\n");
    return 2;
  }
  const std::string font = argc > 2 ? argv[2] : "tiny";
  const unsigned workers = argc > 3 ? unsigned(std::atoi(argv[3])) : 0;
  gallery::RenderSettings settings;
  settings.painter = std::make_shared<BitmapFontPainter>(loadBitmapFont(font));

  const auto start = Clock::now();
  auto ms = [&](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
  };
  const std::string source = argv[1];
  const bool pack = source.size() > 4 && source.compare(source.size() - 4, 4, ".zip") == 0;
  const gallery::Listing listing = pack ? gallery::listPack(source) : gallery::listFolder(source);
  const auto listed = Clock::now();
  const std::size_t screenful = std::min<std::size_t>(40, listing.items.size());

  std::mutex m;
  std::size_t firstScreen = 0, failed = 0;
  Clock::time_point screenDone = listed;
  gallery::ThumbnailLoader loader(
      listing.items, settings, gallery::ThumbnailCache(gallery::defaultCacheFolder()),
      [&](gallery::ThumbnailResult r) {
        std::lock_guard lock(m);
        if (!r.error.empty()) ++failed;
        if (r.row < screenful && ++firstScreen == screenful) screenDone = Clock::now();
      },
      workers);
  for (std::size_t row = screenful; row-- > 0;) loader.request(row);
  loader.wait();
  const auto done = Clock::now();
  std::printf(
      "%zu files, %u workers, font %s: listed in %.0f ms, first %zu thumbnails at %.0f ms, all at "
      "%.0f ms (%d rendered, %d from the cache, %zu without a picture)\n",
      listing.items.size(), loader.workers(), font.c_str(), ms(listed), screenful, ms(screenDone),
      ms(done), loader.rendered(), loader.cached(), failed);
  return 0;
}

#pragma once
// Animations as their viewers show them, decoded by giflib and by libwebp's demuxer: each
// distinct screen and how long it stays.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_runner.h"

namespace tapestra::testing {

namespace fs = std::filesystem;

// An animation as its viewer shows it: each distinct screen (RGB words) and how long it stays,
// consecutive equal screens taken as one.
struct Shown {
  std::vector<std::uint32_t> pixels;
  int milliseconds;
};

struct Timeline {
  int width = 0, height = 0, loop = -1;
  std::vector<Shown> screens;
  int images = 0;                 // as the file has them, before equal screens are joined
  std::int64_t largestLater = 0;  // the pixels of the largest image after the first
  void add(std::vector<std::uint32_t> pixels, int ms) {
    ++images;
    if (!screens.empty() && screens.back().pixels == pixels)
      screens.back().milliseconds += ms;
    else
      screens.push_back({std::move(pixels), ms});
  }
};

inline Timeline gifTimeline(const fs::path& p) {
  Timeline t;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(p.c_str(), &error);
  if (!gif) return t;
  if (DGifSlurp(gif) == GIF_OK) {
    t.width = gif->SWidth;
    t.height = gif->SHeight;
    std::vector<std::uint32_t> screen(std::size_t(t.width) * std::size_t(t.height), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      for (int e = 0; e < s.ExtensionBlockCount; ++e)
        if (s.ExtensionBlocks[e].Function == CONTINUE_EXT_FUNC_CODE && e > 0 &&
            s.ExtensionBlocks[e - 1].Function == APPLICATION_EXT_FUNC_CODE)
          t.loop = s.ExtensionBlocks[e].Bytes[1] | s.ExtensionBlocks[e].Bytes[2] << 8;
      if (i > 0)
        t.largestLater = std::max<std::int64_t>(
            t.largestLater, std::int64_t(s.ImageDesc.Width) * s.ImageDesc.Height);
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      // Every frame of ours keeps what it covers (disposal 0 or 1).
      EXPECT_LE(gcb.DisposalMode, DISPOSE_DO_NOT);
      const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
      for (int y = 0; y < s.ImageDesc.Height; ++y)
        for (int x = 0; x < s.ImageDesc.Width; ++x) {
          const int v = s.RasterBits[y * s.ImageDesc.Width + x];
          if (v == gcb.TransparentColor) continue;
          const GifColorType c = map->Colors[v];
          screen[std::size_t(s.ImageDesc.Top + y) * std::size_t(t.width) +
                 std::size_t(s.ImageDesc.Left + x)] =
              std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
        }
      t.add(screen, gcb.DelayTime * 10);
    }
  }
  DGifCloseFile(gif, &error);
  return t;
}

inline Timeline webpTimeline(const fs::path& p) {
  Timeline t;
  const std::string bytes = slurp(p);
  WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return t;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return t;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  t.width = int(info.canvas_width);
  t.height = int(info.canvas_height);
  t.loop = int(info.loop_count);
  int before = 0;
  std::uint8_t* rgba = nullptr;
  int timestamp = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
    std::vector<std::uint32_t> screen(std::size_t(t.width) * std::size_t(t.height));
    for (std::size_t i = 0; i < screen.size(); ++i) {
      EXPECT_EQ(rgba[4 * i + 3], 255) << "a pixel not opaque";
      screen[i] =
          std::uint32_t(rgba[4 * i]) << 16 | std::uint32_t(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
    }
    // The decoder gives each frame's end time.
    t.add(std::move(screen), timestamp - before);
    before = timestamp;
  }
  WebPAnimDecoderDelete(decoder);
  return t;
}

}  // namespace tapestra::testing

/*
 * Builds the JSON object from an already decoded SauceInfo. Only the path needs repair:
 * validUtf8() walks it with utf8SequenceAt(), keeping well-formed sequences and replacing other
 * bytes one by one.
 */
#include "render/sauce_json.h"

#include "platform/cp437.h"

namespace tapestra::render {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none.
std::size_t utf8SequenceAt(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n;
  char32_t cp, min;
  // The lead byte gives the length, its payload bits and the smallest code point that needs this
  // length.
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is malformed, and its bytes must not be read.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: C0 AF decodes to 0x2F, below the
  // minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// File names on Linux are bytes; JSON strings must be UTF-8.
std::string validUtf8(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (const std::size_t n = utf8SequenceAt(s, i)) {
      out.append(s, i, n);
      i += n;
    } else {
      appendUtf8(out, 0xFFFD);
      // Skips a single byte so that valid text after it survives: C3 41 becomes U+FFFD followed by
      // "A".
      ++i;
    }
  }
  return out;
}

}  // namespace

const char* aspectName(SauceAspect aspect) {
  switch (aspect) {
    case SauceAspect::Legacy:
      return "legacy";
    case SauceAspect::Square:
      return "square";
    default:
      return "none";
  }
}

nlohmann::ordered_json sauceInfoJson(const std::string& path, const SauceInfo& info) {
  // Stays null without a record, so the "sauce" key is present either way.
  nlohmann::ordered_json sauce = nullptr;
  if (const auto& r = info.record) {
    sauce = {{"title", r->title},
             {"author", r->author},
             {"group", r->group},
             {"date", r->date},
             {"file_size", r->fileSize},
             {"data_type", r->dataType},
             {"file_type", r->fileType},
             {"tinfo", r->tinfo},
             {"tinfos", r->tinfos},
             {"comments", r->comments},
             {"ice_colors", r->iceColors()},
             {"letter_spacing", r->letterSpacing()},
             {"aspect", aspectName(r->aspect())}};
  }
  return {{"file", validUtf8(path)},
          {"bytes", info.fileBytes},
          {"art_bytes", info.artBytes},
          {"sauce", sauce},
          {"warnings", info.warnings}};
}

}  // namespace tapestra::render

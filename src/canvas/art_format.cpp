/*
 * Tells which art format a file has and translates between formats, their short names and their
 * titles. One table serves the name lookups in both directions, and detectFormat chains the
 * record, signature and extension lookups. A lookup with no opinion gives an empty optional, which
 * passes the question on to the next. A record that names a format therefore wins even over a
 * signature that says something else.
 */
#include "canvas/art_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace tapestra::canvas {

namespace {

struct FormatNames {
  ArtFormat format;
  std::string_view name;
  std::string_view title;
};

// Each format needs its row here. One without a row would be called "ans" and "ANSI" by the
// fallbacks below and could not be found by name. The array's size has to grow along with the
// rows.
constexpr std::array<FormatNames, 9> kNames = {{
    {ArtFormat::Ansi, "ans", "ANSI"},
    {ArtFormat::Ascii, "asc", "ASCII"},
    {ArtFormat::Bin, "bin", "binary screen (BIN)"},
    {ArtFormat::XBin, "xb", "XBin"},
    {ArtFormat::Adf, "adf", "ArtWorx (ADF)"},
    {ArtFormat::Idf, "idf", "iCE Draw (IDF)"},
    {ArtFormat::PcBoard, "pcb", "PCBoard"},
    {ArtFormat::Tundra, "tnd", "TundraDraw"},
    {ArtFormat::Avatar, "avt", "Avatar"},
}};

// The record's data types and, for character data, its file types.
constexpr std::uint8_t kCharacterData = 1;
constexpr std::uint8_t kBinaryTextData = 5;
constexpr std::uint8_t kXBinData = 6;

// The file type picks a format only under data type 1: there 8 gives Tundra. Under data type 5 it
// is ignored here, because readBinLayout takes it as half the width in columns.
std::optional<ArtFormat> formatByRecord(const render::SauceRecord& r) {
  if (r.dataType == kBinaryTextData) return ArtFormat::Bin;
  if (r.dataType == kXBinData) return ArtFormat::XBin;
  if (r.dataType != kCharacterData) return std::nullopt;
  switch (r.fileType) {
    case 0:
      return ArtFormat::Ascii;
    case 1:
    case 2:
      return ArtFormat::Ansi;
    case 4:
      return ArtFormat::PcBoard;
    case 5:
      return ArtFormat::Avatar;
    case 8:
      return ArtFormat::Tundra;
    default:
      return std::nullopt;
  }
}

// The length test comes first so that memcmp stays inside `head`; a head shorter than the
// signature simply does not match.
bool startsWith(std::span<const std::uint8_t> head, std::string_view signature) {
  return head.size() >= signature.size() &&
         std::memcmp(head.data(), signature.data(), signature.size()) == 0;
}

}  // namespace

std::string_view formatName(ArtFormat format) {
  for (const auto& n : kNames)
    if (n.format == format) return n.name;
  return "ans";
}

std::string_view formatTitle(ArtFormat format) {
  for (const auto& n : kNames)
    if (n.format == format) return n.title;
  return "ANSI";
}

std::optional<ArtFormat> formatByName(std::string_view name) {
  for (const auto& n : kNames)
    if (n.name == name) return n.format;
  return std::nullopt;
}

std::optional<ArtFormat> formatByExtension(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "art.bin/piece" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::nullopt;
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "ans") return std::nullopt;  // the default anyway, and .ans names no other format
  return formatByName(ext);
}

ArtFormat detectFormat(const std::optional<render::SauceRecord>& record,
                       std::span<const std::uint8_t> head, std::string_view path) {
  if (record)
    if (const auto f = formatByRecord(*record)) return *f;
  if (startsWith(head, "XBIN\x1a")) return ArtFormat::XBin;
  // The literal is in two pieces because a hex escape takes in every hex digit that follows:
  // joined, the "1" would become part of the escape.
  if (startsWith(head,
                 "\x04"
                 "1.4"))
    return ArtFormat::Idf;
  if (startsWith(head, "\x18TUNDRA24")) return ArtFormat::Tundra;
  return formatByExtension(path).value_or(ArtFormat::Ansi);
}

bool isTextFormat(ArtFormat format) {
  // A format not listed here counts as binary.
  return format == ArtFormat::Ansi || format == ArtFormat::Ascii || format == ArtFormat::PcBoard ||
         format == ArtFormat::Avatar;
}

}  // namespace tapestra::canvas

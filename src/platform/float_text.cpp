/*
 * Converts long doubles to text and back. Writing lets snprintf round the magnitude to scientific
 * notation, then lays out the bare digits by their exponent; reading checks the text by hand,
 * rewrites it with a plain '.' and hands it to strtold_l. Both directions pass the separator
 * through usableSeparator first, so a text reads back when given the separator it was written
 * with. The words for infinities and NaN hold no digits, so textToFloat rejects them.
 */
#include "platform/float_text.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tapestra {

namespace {

constexpr int kDigits = 15;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The C locale, so that reading does not depend on what the program set with setlocale.
locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

}  // namespace

std::string usableSeparator(std::string_view separator) {
  if (separator.empty()) return ".";
  for (char c : separator) {
    // These characters could be taken for part of the number: with "e" as separator, "1e5" would
    // have two readings.
    if (isDigit(c) || c == '+' || c == '-' || c == ' ' || c == 'e' || c == 'E') return ".";
  }
  return std::string(separator);
}

std::string floatToText(long double value, std::string_view separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  const std::string sep = usableSeparator(separator);

  // 15 significant digits, rounded from the exact binary value: "d.dddddddddddddde+X".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Le", kDigits - 1, std::fabs(value));
  std::string digits;
  const char* p = buf;
  // Keeping only digits drops the decimal point, whatever character the current locale makes
  // snprintf write.
  for (; *p && *p != 'e'; ++p) {
    if (isDigit(*p)) digits += *p;
  }
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = value < 0 ? "-" : "";
  // The exponent is taken after rounding, so 999999999999999.9 arrives as digit 1 with exponent 15
  // and becomes "1E15".
  if (exponent >= -4 && exponent < kDigits) {
    if (exponent >= 0) {
      // 1234.5 gives digits "12345" and exponent 3, so four digits precede the separator; 1200
      // gives "12" and is padded with two zeros.
      const std::size_t intDigits = std::size_t(exponent) + 1;
      if (digits.size() <= intDigits) {
        text += digits;
        text.append(intDigits - digits.size(), '0');
      } else {
        text.append(digits, 0, intDigits);
        text += sep;
        text.append(digits, intDigits);
      }
    } else {
      text += '0';
      text += sep;
      // 0.00012 has exponent -4, hence three zeros before "12".
      text.append(std::size_t(-exponent - 1), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (digits.size() > 1) {
      text += sep;
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
  }
  return text;
}

std::optional<long double> textToFloat(std::string_view text, std::string_view separator) {
  const std::string sep = usableSeparator(separator);
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  // The same number rewritten in the C locale's notation for strtold.
  std::string plain;
  if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  std::size_t mantissaDigits = 0;
  while (i < n && isDigit(text[i])) {
    plain += text[i++];
    ++mantissaDigits;
  }
  if (text.substr(i, sep.size()) == sep) {
    i += sep.size();
    plain += '.';
    while (i < n && isDigit(text[i])) {
      plain += text[i++];
      ++mantissaDigits;
    }
  }
  // Rejects a lone sign or separator, while "5." and ".5" pass with one digit each.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t exponentDigits = 0;
    while (i < n && isDigit(text[i])) {
      plain += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return std::nullopt;

  errno = 0;
  char* end = nullptr;
  const long double value = strtold_l(plain.c_str(), &end, cLocale());
  if (end != plain.c_str() + plain.size()) return std::nullopt;
  // Underflow gives 0 or a tiny value, which is what the text says; overflow has no value.
  if (std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace tapestra

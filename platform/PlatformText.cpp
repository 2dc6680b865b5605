/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, and maps letter case for ASCII
 * alone. Each conversion passes through a char32_t: one way decodes a UTF-8 sequence and splits
 * values from 0x10000 up into surrogate pairs, the other joins pairs and encodes the result. The
 * first malformed sequence ends a conversion with nullopt, so a caller gets the whole text or
 * none. Nothing is kept between calls.
 */
#include "PlatformText.h"

namespace platform {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Reads one code point at `at`, advancing it; false on a malformed sequence.
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& point) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    point = lead;
    ++at;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    // `minimum` is the smallest value that needs this many bytes. C0 80 decodes to 0, which is
    // below 0x80, so the check after the loop refuses it as overlong.
    length = 2, minimum = 0x80, point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, point = lead & 0x07;
  } else {
    return false;
  }
  // The caller keeps `at` below the size, so the subtraction cannot wrap, and the loop below stays
  // inside the text.
  if (text.size() - at < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte)) return false;
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
  at += length;
  return true;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // No sequence gives more units than it has bytes (four bytes give two units), so this one
  // reservation is enough.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t point = 0;
    if (!DecodeUtf8(text, at, point)) return std::nullopt;
    if (point < 0x10000) {
      out += static_cast<char16_t>(point);
    } else {
      // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten,
      // 0x200, give 0xDE00.
      point -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (point >> 10));
      out += static_cast<char16_t>(0xDC00 | (point & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // This is a lower bound: one unit may need three bytes, and the string then grows.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    char32_t unit = text[at];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (at + 1 >= text.size()) return std::nullopt;
      char32_t low = text[at + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // Steps over the low half, which the next turn would otherwise refuse as unpaired.
      ++at;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace platform

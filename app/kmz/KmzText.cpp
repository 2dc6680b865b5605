/*
 * Formats numbers and makes names fit for XML text and file names. Name cleaning rests on
 * XmlCharacterLength: where it returns 0, ReplaceNonXmlBytes overwrites one byte and tries again
 * at the next. DocumentName and FileNameStem replace further bytes of their own first, and
 * ImageFileNames::Take remembers the names it gave, so its result depends on earlier calls.
 */
#include "KmzText.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::size_t kMaxDocumentName = 255;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsUnsafeInFileName(unsigned char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"':
    case '<': case '>': case '|': case '#': case '%':
      return true;
    default:
      return IsControl(c);
  }
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The length of the UTF-8 character at the start of `text` when it is well
// formed and XML may carry it; 0 otherwise.
std::size_t XmlCharacterLength(std::string_view text) {
  // The text must not be empty, as its first byte is read unchecked; ReplaceNonXmlBytes calls only
  // while bytes remain.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // Control bytes count as characters here, so callers replace those themselves.
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, below the 0x800 where three-byte forms begin, so it is refused as
  // overlong.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF) return 0;
  return length;
}

// `stem` cut so that it fits with `tail` in the longest file name, then `tail`.
std::string Fit(std::string_view stem, std::string_view tail) {
  // Only the stem is cut, so the tail survives whole: "_2.jpg" takes 6 bytes and leaves 249 for
  // the stem.
  const std::size_t room = ImageFileNames::kMaxFileName > tail.size() ? ImageFileNames::kMaxFileName - tail.size() : 0;
  std::string name(CutAtCharacter(stem, room));
  name += tail;
  return name;
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  // Large enough for any double in fixed notation with the decimals asked.
  std::array<char, 400> buffer;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    out.append(buffer.data(), end);
    return;
  }
  // Reached only when to_chars reports an error. snprintf returns the length it wanted, so the
  // append is capped at the 399 characters the buffer can hold before its zero.
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  if (length > 0) out.append(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(length), buffer.size() - 1));
}

std::string Fixed(double value, int decimals) {
  std::string text;
  AppendFixed(text, value, decimals);
  return text;
}

void AppendUnsigned(std::string& out, std::uint64_t value) {
  std::array<char, 24> buffer;
  // The largest 64-bit value has 20 digits, so 24 bytes suffice and the error needs no test.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), end);
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] is the first byte left out. With bytes 61 C3 A9 and limit 2 it is A9, so the cut
  // moves back to 1 and "a" remains.
  std::size_t cut = limit;
  // Step back over continuation bytes (10xxxxxx) to the start of the character
  // that would be split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

void ReplaceNonXmlBytes(std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = XmlCharacterLength(std::string_view(text).substr(i));
    // A bad byte advances by one only, since length then adds 0: E9 61 becomes "_a", keeping the
    // valid letter.
    if (length == 0) text[i++] = '_';
    i += length;
  }
}

std::string DocumentName(std::string_view name) {
  // Cutting first is enough for the limit, because the replacements below swap byte for byte.
  std::string out(CutAtCharacter(name, kMaxDocumentName));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') c = '_';
  }
  ReplaceNonXmlBytes(out);
  return out;
}

bool FitsCdata(std::string_view text) { return text.find("]]>") == std::string_view::npos; }

std::string FileNameStem(std::string_view name) {
  std::string stem(name);
  for (char& c : stem) {
    if (IsUnsafeInFileName(static_cast<unsigned char>(c))) c = '_';
  }
  ReplaceNonXmlBytes(stem);
  return stem;
}

std::string ImageFileNames::Take(std::string_view textureName, std::string_view extension) {
  std::string stem = FileNameStem(textureName);
  if (stem.empty()) stem = "texture";

  std::string name = Fit(stem, extension);
  const std::string firstChoice = LowerAscii(name);
  // "Wood", "wood" and "WOOD" with ".jpg" give "Wood.jpg", "wood_2.jpg" and "WOOD_3.jpg": the set
  // compares lower-cased names while the returned name keeps its case.
  if (m_taken.insert(firstChoice).second) return name;

  // Suffixes for one first choice only ever grow, so a run of equal names
  // costs one try each.
  unsigned& suffix = m_nextSuffix.try_emplace(firstChoice, 2).first->second;
  // A numbered name may itself be taken, by a texture really called "wood_2" for instance, so the
  // loop goes on until an insert succeeds. The stem is cut anew for each tail.
  for (;; ++suffix) {
    std::string tail = "_";
    tail += std::to_string(suffix);
    tail += extension;
    name = Fit(stem, tail);
    if (m_taken.insert(LowerAscii(name)).second) {
      ++suffix;
      return name;
    }
  }
}

/*
 * Compares and searches zero-terminated text through a few shared loops. The public search
 * functions are thin wrappers that pick a byte limit and a direction for FindString or FindChar.
 * FindString tests each candidate place with CompareLowerCaseN, so substring search and bounded
 * comparison share one folding rule. Nothing is allocated or kept between calls.
 */
#include "TextSearch.h"

#include <cstring>
#include <limits>

namespace {

unsigned char Fold(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The length of `text`, but at most `n`.
std::ptrdiff_t BoundedLength(const char* text, std::ptrdiff_t n) {
  // The limit is tested before the byte is read, so a text without a terminator in its first `n`
  // bytes is not read beyond them.
  std::ptrdiff_t length = 0;
  while (length < n && text[length] != '\0') ++length;
  return length;
}

bool MatchesAt(const char* place, const char* pattern, std::ptrdiff_t patternLength) {
  return CompareLowerCaseN(place, pattern, patternLength) == 0;
}

// Searches the first `limit` bytes of `text` (its length at most) for the
// pattern; `last` picks the last match instead of the first.
const char* FindString(const char* text, const char* pattern, std::ptrdiff_t limit, bool last) {
  if (!text || !pattern) return nullptr;
  const auto patternLength = static_cast<std::ptrdiff_t>(std::strlen(pattern));
  // The text itself is the answer here even when the last match is asked for.
  if (patternLength == 0) return text;
  const std::ptrdiff_t length = BoundedLength(text, limit);
  const char* found = nullptr;
  // The bound keeps every comparison inside `length`: "abcab" with "ab" tries starts 0 to 3, and
  // `last` yields 3. Starts advance by one, so overlapping matches count.
  for (std::ptrdiff_t start = 0; start + patternLength <= length; ++start) {
    if (!MatchesAt(text + start, pattern, patternLength)) continue;
    found = text + start;
    if (!last) break;
  }
  return found;
}

// Searches up to and including the terminator, or the first `limit` bytes
// when they end earlier.
const char* FindChar(const char* text, int ch, std::ptrdiff_t limit, bool last) {
  if (!text) return nullptr;
  const unsigned char wanted = Fold(static_cast<char>(ch));
  const char* found = nullptr;
  for (std::ptrdiff_t i = 0; i < limit; ++i) {
    if (Fold(text[i]) == wanted) {
      found = text + i;
      if (!last) break;
    }
    // Tested after the comparison, so that a search for 0 can find the terminator.
    if (text[i] == '\0') break;
  }
  return found;
}

constexpr std::ptrdiff_t kWhole = std::numeric_limits<std::ptrdiff_t>::max();

}  // namespace

int CompareNoCase(const char* a, const char* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (;; ++a, ++b) {
    const unsigned char fa = Fold(*a);
    const unsigned char fb = Fold(*b);
    // The sign is opposite to CompareLowerCase: "a" against "b" gives 98 - 97 = 1. Equal zero
    // bytes end both texts at once, so neither is read past its end.
    if (fa != fb || fa == 0) return static_cast<signed char>(fb) - static_cast<signed char>(fa);
  }
}

int CompareMultibyte(const char* a, const char* b) {
  const int order = std::strcmp(OrEmpty(a), OrEmpty(b));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CompareLowerCase(const char* a, const char* b) { return CompareLowerCaseN(a, b, kWhole); }

int CompareLowerCaseN(const char* a, const char* b, std::ptrdiff_t n) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const unsigned char fa = Fold(a[i]);
    const unsigned char fb = Fold(b[i]);
    if (fa != fb) return fa > fb ? 1 : -1;
    // Both bytes are 0 here; with kWhole this is what ends the loop for equal texts.
    if (fa == 0) break;
  }
  return 0;
}

const char* FindCharNoCase(const char* text, int ch) { return FindChar(text, ch, kWhole, false); }
const char* FindLastCharNoCase(const char* text, int ch) { return FindChar(text, ch, kWhole, true); }
const char* FindCharNoCaseN(const char* text, int ch, std::ptrdiff_t n) { return FindChar(text, ch, n, false); }
const char* FindLastCharNoCaseN(const char* text, int ch, std::ptrdiff_t n) {
  return FindChar(text, ch, n, true);
}

const char* FindStringNoCase(const char* text, const char* pattern) {
  return FindString(text, pattern, kWhole, false);
}
const char* FindLastStringNoCase(const char* text, const char* pattern) {
  return FindString(text, pattern, kWhole, true);
}
const char* FindStringNoCaseN(const char* text, const char* pattern, std::ptrdiff_t n) {
  // Without this test an empty pattern would return `text` even for n <= 0.
  return n <= 0 ? nullptr : FindString(text, pattern, n, false);
}
const char* FindLastStringNoCaseN(const char* text, const char* pattern, std::ptrdiff_t n) {
  return n <= 0 ? nullptr : FindString(text, pattern, n, true);
}

bool ContainsNoCase(const char* text, const char* pattern) {
  if (!text) return false;
  return FindStringNoCaseN(text, pattern, static_cast<std::ptrdiff_t>(std::strlen(text))) != nullptr;
}

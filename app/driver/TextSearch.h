#pragma once
// Case-insensitive comparison and search over zero-terminated texts. Only
// 'A'-'Z' fold to lower case; every other byte (UTF-8 included) compares as
// it is. A returned position points into the searched text; null means not
// found, and is also the answer for a null text or pattern. A null text
// compares as the empty text.

#include <cstddef>

// Walks both texts together, folding 'A'-'Z' in each; stops at the first
// difference or at the end of `a`. Returns b's folded byte minus a's, both
// taken as signed bytes: 0 means equal.
int CompareNoCase(const char* a, const char* b);
// Byte order: -1, 0 or 1.
int CompareMultibyte(const char* a, const char* b);
// Bytes after lower-casing: 0 when equal through the terminator, 1 when a's
// byte is the greater, -1 otherwise.
int CompareLowerCase(const char* a, const char* b);
// The same over at most `n` bytes; n <= 0 gives 0.
int CompareLowerCaseN(const char* a, const char* b, std::ptrdiff_t n);

// The first (last) byte equal to `ch` after lower-casing both; ch 0 finds
// the terminator.
const char* FindCharNoCase(const char* text, int ch);
const char* FindLastCharNoCase(const char* text, int ch);
// The same within the first `n` bytes (never past the terminator); n <= 0
// gives null.
const char* FindCharNoCaseN(const char* text, int ch, std::ptrdiff_t n);
const char* FindLastCharNoCaseN(const char* text, int ch, std::ptrdiff_t n);

// The first (last) place where `pattern` stands, compared after lower-casing;
// an empty pattern gives the text itself.
const char* FindStringNoCase(const char* text, const char* pattern);
const char* FindLastStringNoCase(const char* text, const char* pattern);
// The same for matches that end within the first `n` bytes; n <= 0 gives
// null.
const char* FindStringNoCaseN(const char* text, const char* pattern, std::ptrdiff_t n);
const char* FindLastStringNoCaseN(const char* text, const char* pattern, std::ptrdiff_t n);

// True when FindStringNoCaseN over the whole text finds the pattern (so
// never in an empty text).
bool ContainsNoCase(const char* text, const char* pattern);

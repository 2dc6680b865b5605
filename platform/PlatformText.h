#pragma once
// Narrow text is UTF-8, wide text UTF-16. Conversions refuse malformed input
// (bad sequences, overlong forms, surrogates in UTF-8, unpaired surrogates in
// UTF-16) instead of guessing.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// ASCII-only case mapping, byte by byte; bytes >= 0x80 are left alone.
char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpper(std::string_view text);
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

}  // namespace platform

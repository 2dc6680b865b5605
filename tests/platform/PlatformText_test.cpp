/*
 * Checks the conversions between UTF-8 and UTF-16, which give an empty result object for malformed
 * input, and the ASCII-only case helpers.
 */
#include "PlatformText.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformText, RoundTripsEveryPlane) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // A é € 😀
  auto wide = platform::Utf8ToUtf16(text);
  ASSERT_TRUE(wide);
  // U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose top bits 0x3D give 0xD83D and
  // whose low ten bits 0x200 give 0xDE00.
  EXPECT_EQ(*wide, (std::u16string{u'A', u'\u00E9', u'\u20AC', 0xD83D, 0xDE00}));
  auto back = platform::Utf16ToUtf8(*wide);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, text);
  EXPECT_EQ(platform::Utf8ToUtf16("")->size(), 0u);
}

TEST(PlatformText, RefusesMalformedInput) {
  const char* badUtf8[] = {
      "\x80",              // lone continuation
      "\xC3",              // cut short
      "\xC0\xAF",          // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xFF",
  };
  for (const char* bad : badUtf8) EXPECT_FALSE(platform::Utf8ToUtf16(bad)) << bad;
  EXPECT_FALSE(platform::Utf16ToUtf8(std::u16string{0xD800}));
  EXPECT_FALSE(platform::Utf16ToUtf8(std::u16string{0xDC00, u'a'}));
  // A high surrogate must be followed by a low one, not just by another unit.
  EXPECT_FALSE(platform::Utf16ToUtf8(std::u16string{0xD800, u'a'}));
}

TEST(PlatformText, CaseMappingIsAsciiOnly) {
  EXPECT_EQ(platform::AsciiUpper("abz.brx\xC3\xA9"), "ABZ.BRX\xC3\xA9");
  EXPECT_TRUE(platform::AsciiEqualNoCase("DefaultMaterial", "defaultMATERIAL"));
  // These are the two cases of one accented letter, which must stay different.
  EXPECT_FALSE(platform::AsciiEqualNoCase("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(platform::AsciiEqualNoCase("ab", "abc"));
}

}  // namespace

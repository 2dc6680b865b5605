/*
 * Checks the text helpers against known answers: numbers against printf, names cut and cleaned for
 * XML, and file names chosen for textures. Cutting and byte replacement are tested alone and again
 * through DocumentName and ImageFileNames. An ImageFileNames object remembers what it has handed
 * out, so the order of the calls decides the suffixes expected.
 */
#include "KmzText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

std::string Printf(double value, int decimals) {
  // The longest number here, -3.4e38f with 14 decimals, takes 55 characters, so nothing is cut
  // off.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

TEST(KmzText, FixedNumbersAreWhatPrintfWrites) {
  // Among these are exact ties at two decimals (0.125, 0.375), a carry into the whole part
  // (0.99999999 becomes 1.00), and floats whose rounding error shows once widened to double.
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.3f, 0.1f, 2.5, 0.125, 0.375, 1e-9, -1e-9, 0.0254, 48.5,
                           123456789.125, 0.005, 0.015, 0.995, 1e20f, -3.4e38f, 0.99999999,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min()};
  for (const double value : values) {
    for (const int decimals : {2, 6, 8, 14}) EXPECT_EQ(Fixed(value, decimals), Printf(value, decimals)) << value;
  }
  EXPECT_EQ(Fixed(0.3f, 8), "0.30000001");
  EXPECT_EQ(Fixed(-0.0, 6), "-0.000000");
  EXPECT_EQ(Fixed(0.0254, 14), "0.02540000000000");
  std::string text = "x";
  // The sum is made in 64 bits; a 32-bit parameter would write 4. The leading x shows that the
  // text is appended to.
  AppendUnsigned(text, 4294967295u + 5ull);
  EXPECT_EQ(text, "x4294967300");
}

TEST(KmzText, NamesAreCutAtACharacterBoundaryAndLoseControlBytes) {
  EXPECT_EQ(CutAtCharacter("abc", 5), "abc");
  EXPECT_EQ(CutAtCharacter("abc", 2), "ab");
  EXPECT_EQ(CutAtCharacter("a\xC3\xA9", 2), "a");              // é would be split
  EXPECT_EQ(CutAtCharacter("a\xF0\x9F\x99\x82z", 4), "a");      // a four-byte character
  EXPECT_EQ(CutAtCharacter("a\xF0\x9F\x99\x82z", 5), "a\xF0\x9F\x99\x82");

  // Tab, line feed, carriage return and 0x7F stay. The literals are split because a hex escape
  // would take a following e or f as another digit.
  EXPECT_EQ(DocumentName("a\tb\nc\rd\x01" "e\x1F" "f\x7F"), "a\tb\nc\rd_e_f\x7F");
  const std::string plain(300, 'n');
  EXPECT_EQ(DocumentName(plain), std::string(255, 'n'));
  std::string straddling(254, 'n');
  // The two-byte character would end at byte 256, one past the limit of 255, so both its bytes go.
  straddling.append("\xC3\xA9" "tail");
  EXPECT_EQ(DocumentName(straddling), std::string(254, 'n'));

  EXPECT_TRUE(FitsCdata("city ] ]> ]]"));
  EXPECT_FALSE(FitsCdata("a]]>b"));
}

TEST(KmzText, BytesThatAreNoXmlTextBecomeUnderscores) {
  // Each bad byte gives one underscore, so the length in bytes stays the same.
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},  // kept
      {"Terraind\xE6k", "Terraind_k"},              // Latin-1
      {"a\x80" "b\xBF", "a_b_"},                     // stray continuation bytes
      {"\xC0\xAF" "\xE0\x80\xAF", "_____"},          // overlong forms
      {"\xED\xA0\x80", "___"},                       // a surrogate
      {"\xF4\x90\x80\x80" "\xF5", "_____"},          // beyond U+10FFFF
      {"ab\xE2\x82", "ab__"},                        // a cut sequence
      {"\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "______\xEF\xBF\xBD"},  // U+FFFE and U+FFFF; U+FFFD kept
  };
  for (const auto& [text, expected] : cases) {
    std::string replaced = text;
    ReplaceNonXmlBytes(replaced);
    EXPECT_EQ(replaced, expected) << text;
  }
  EXPECT_EQ(DocumentName("Wo\x01od\xE6"), "Wo_od_");
  ImageFileNames names;
  EXPECT_EQ(names.Take("Pl\xE6nks", ".jpg"), "Pl_nks.jpg");
}

TEST(KmzText, TextureNamesBecomeSafeDistinctFileNames) {
  ImageFileNames names;
  // One `names` serves all the cases in turn, so moving a case changes the suffixes of those after
  // it.
  const std::pair<std::string, std::string> cases[] = {
      {"../../evil", ".._.._evil.jpg"},
      {"a/b", "a_b.jpg"},
      {"a\\b", "a_b_2.jpg"},  // the same once cleaned
      {"A_B", "A_B_3.jpg"},   // and again, without regard to case
      {"", "texture.jpg"},
      {"x#y", "x_y.jpg"},
      {"c:*?\"<>|%\x01\x7F", "c__________.jpg"},
      {"..", "...jpg"},
      {"a_b_2", "a_b_2_2.jpg"},  // a name taken by a suffix earlier
      {"caf\xC3\xA9", "caf\xC3\xA9.jpg"},
  };
  for (const auto& [texture, file] : cases) EXPECT_EQ(names.Take(texture, ".jpg"), file) << texture;
  // The same name with another extension is another file.
  EXPECT_EQ(names.Take("a/b", ".tif"), "a_b.tif");

  // Long names fit 255 bytes with their extension and suffix, cut at a
  // character boundary.
  std::string longName(250, 'l');
  // The extension leaves 251 bytes, which would split this character, so 250 remain. With "_2.jpg"
  // 249 are left, and the name fills all 255.
  longName.append("\xC3\xA9");
  longName.append(48, 'l');
  const std::string first = names.Take(longName, ".jpg");
  EXPECT_EQ(first, std::string(250, 'l').append(".jpg"));
  const std::string second = names.Take(longName, ".jpg");
  EXPECT_EQ(second, std::string(249, 'l').append("_2.jpg"));
  EXPECT_EQ(second.size(), 255u);
}

TEST(KmzText, ManyTexturesOfOneNameEachGetTheNextSuffix) {
  ImageFileNames names;
  EXPECT_EQ(names.Take("t", ".jpg"), "t.jpg");
  for (int i = 2; i <= 20000; ++i) {
    const std::string expected = "t_" + std::to_string(i) + ".jpg";
    const std::string got = names.Take("t", ".jpg");
    if (got != expected) {
      ADD_FAILURE() << got << " instead of " << expected;
      // Stops at the first wrong suffix, as the thousands after it would probably fail too.
      break;
    }
  }
}

}  // namespace

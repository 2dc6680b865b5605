/*
 * Pins down the string comparisons and searches of TextSearch.h with literal inputs. The
 * comparison tests state exact results: a byte difference for one function, -1, 0 or 1 for the
 * others. The search tests expect pointers into the searched text itself, written as offsets from
 * its start, or null when nothing matches. No state passes from one test to the next.
 */
#include "TextSearch.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareNoCase, FoldsOnlyAsciiLettersAndNeedsTheWholeText) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The bracket and UTF-8 rows hold bytes exactly 32 apart, like the two cases of an ASCII letter:
  // '{' - '[' is 123 - 91, and as signed bytes -87 - -119 is 32 as well. Folding by bit 0x20 alone
  // would call them equal.
  const Case cases[] = {
      {"KMZ", "kmz", 0},
      {"KMZ", "Kmz", 0},
      {"any-file", "ANY-FILE", 0},
      {"", "", 0},
      {"a", "b", 1},          // b's byte minus a's
      {"b", "a", -1},
      {"KM", "KMZ", 'z'},     // a ends first: b's 'z' against the terminator
      {"KMZ", "KM", -'z'},
      {"[", "{", '{' - '['},  // not letters: compared as they are
      {"\xC3\x89", "\xC3\xA9", static_cast<signed char>('\xA9') - static_cast<signed char>('\x89')},
      {nullptr, "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << (c.a ? c.a : "null") << " / " << c.b;
  }
}

TEST(CompareLowerCase, OrdersAfterFoldingAndCountsBytes) {
  EXPECT_EQ(CompareLowerCase("Model", "MODEL"), 0);
  EXPECT_EQ(CompareLowerCase("b", "A"), 1);
  EXPECT_EQ(CompareLowerCase("A", "b"), -1);
  EXPECT_EQ(CompareLowerCase("ab", "a"), 1);
  EXPECT_EQ(CompareLowerCase("\xE9", "a"), 1);  // bytes above 0x7F are the greater
  EXPECT_EQ(CompareLowerCaseN("abcX", "ABCY", 3), 0);
  EXPECT_EQ(CompareLowerCaseN("abcX", "ABCY", 4), -1);
  EXPECT_EQ(CompareLowerCaseN("x", "y", 0), 0);
  EXPECT_EQ(CompareLowerCaseN("ab", "AB", 10), 0);  // stops at the terminators
  EXPECT_EQ(CompareMultibyte("abc", "abd"), -1);
  EXPECT_EQ(CompareMultibyte("abd", "abc"), 1);
  EXPECT_EQ(CompareMultibyte("Abc", "Abc"), 0);
  EXPECT_EQ(CompareMultibyte("a", "A"), 1);  // no folding
}

TEST(FindNoCase, CharactersFirstAndLastWithinBounds) {
  const char* text = "aXbxC";
  EXPECT_EQ(FindCharNoCase(text, 'x'), text + 1);
  EXPECT_EQ(FindLastCharNoCase(text, 'X'), text + 3);
  EXPECT_EQ(FindCharNoCase(text, 'z'), nullptr);
  EXPECT_EQ(FindCharNoCase(text, 0), text + 5);      // the terminator
  EXPECT_EQ(FindLastCharNoCase(text, 0), text + 5);
  EXPECT_EQ(FindCharNoCaseN(text, 'x', 1), nullptr);
  EXPECT_EQ(FindCharNoCaseN(text, 'x', 2), text + 1);
  // A bound of 3 covers only "aXb", so the last match is the X at 1, not the one at 3.
  EXPECT_EQ(FindLastCharNoCaseN(text, 'x', 3), text + 1);
  EXPECT_EQ(FindLastCharNoCaseN(text, 'x', 100), text + 3);  // never past the terminator
  EXPECT_EQ(FindCharNoCaseN(text, 'a', 0), nullptr);
  EXPECT_EQ(FindCharNoCaseN(text, 'a', -1), nullptr);
  EXPECT_EQ(FindCharNoCase(nullptr, 'a'), nullptr);
}

TEST(FindNoCase, StringsFirstLastAndEndingWithinBounds) {
  const char* text = "Mesh.mesh.MESH";
  EXPECT_EQ(FindStringNoCase(text, "MESH"), text);
  EXPECT_EQ(FindLastStringNoCase(text, "mesh"), text + 10);
  EXPECT_EQ(FindStringNoCase(text, ".m"), text + 4);
  EXPECT_EQ(FindStringNoCase(text, "meshes"), nullptr);
  EXPECT_EQ(FindStringNoCase(text, ""), text);
  // An empty search string matches at the start even when the last match is asked for.
  EXPECT_EQ(FindLastStringNoCase(text, ""), text);
  EXPECT_EQ(FindStringNoCaseN(text, "mesh", 4), text);
  EXPECT_EQ(FindStringNoCaseN(text, ".mesh", 8), nullptr);  // would end past the bound
  EXPECT_EQ(FindStringNoCaseN(text, ".mesh", 9), text + 4);
  // The final MESH fills 10 to 13 and needs a bound of 14; with 13 the match at 5 is the last.
  EXPECT_EQ(FindLastStringNoCaseN(text, "mesh", 13), text + 5);
  EXPECT_EQ(FindStringNoCaseN(text, "mesh", 0), nullptr);
  EXPECT_EQ(FindStringNoCase(text, nullptr), nullptr);
  EXPECT_TRUE(ContainsNoCase("doc.KML", "kml"));
  EXPECT_FALSE(ContainsNoCase("doc.kml", "kmz"));
  // Unlike "a" below, an empty text does not contain even the empty string.
  EXPECT_FALSE(ContainsNoCase("", ""));
  EXPECT_TRUE(ContainsNoCase("a", ""));
}

}  // namespace

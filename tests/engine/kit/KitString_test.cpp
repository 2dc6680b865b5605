/*
 * Tests a string class and its static conversions between narrow UTF-8 and wide UTF-16 text. A
 * string either has no buffer, with length field 0, or has one whose field counts the terminator,
 * so an empty text has 1 and the two states stay apart. ExpectText and ExpectNoBuffer check the
 * whole state after a call, which also shows whether a refused call left the string as it was. The
 * static functions allocate through MemoryHooks and replace the destination pointer, so those
 * tests keep their results in a HookBlock.
 */
#include "KitString.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "MemoryHooks.h"
#include "TestAllocators.h"

namespace {

// A MemoryHooks block owned by a test.
struct HookBlock {
  // Starts as null, which the conversions accept as a destination that holds nothing yet.
  void* block = nullptr;
  ~HookBlock() { MemoryHooks::Free(block); }
  // The block does not record its kind; the test has to pick the accessor that matches the
  // destination kind it asked for.
  const char* Narrow() const { return static_cast<const char*>(block); }
  const IFXCHAR* Wide() const { return static_cast<const IFXCHAR*>(block); }
};

// Comparing the view covers embedded zero bytes too. For "box" the length field is 4 and the
// terminator stands at index 3.
void ExpectText(const KitString& s, const std::string& text) {
  ASSERT_TRUE(s.HasBuffer());
  EXPECT_EQ(s.View(), text);
  EXPECT_EQ(s.LengthField(), text.size() + 1);
  EXPECT_EQ(s.Data()[text.size()], '\0');
}

void ExpectNoBuffer(const KitString& s) {
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_EQ(s.LengthField(), 0);
  // Without a buffer CStr still gives a readable empty text, not null.
  EXPECT_STREQ(s.CStr(), "");
}

// The limit counts text bytes without the terminator; these two lie on it and one byte past it.
const std::string kLongest(KitString::kMaxTextBytes, 'x');
const std::string kTooLong(KitString::kMaxTextBytes + 1, 'x');

TEST(KitStringTest, ConstructionGivesBufferAndLengthThatCountsTheTerminator) {
  const KitString source("ab");
  // The cast selects the constructor from text, as a null pointer could also mean a pointer to
  // another string.
  const KitString bufferless(static_cast<const char*>(nullptr));
  struct Case {
    const char* name;
    // A function, so that each string is built inside the loop, under the trace with its name.
    std::function<KitString()> make;
    bool hasBuffer;
    std::string text;
  };
  const Case cases[] = {
      {"default", [] { return KitString(); }, true, ""},
      {"text", [] { return KitString("box"); }, true, "box"},
      {"null text", [] { return KitString(static_cast<const char*>(nullptr)); }, false, ""},
      {"nullptr", [] { return KitString(nullptr); }, false, ""},
      {"pointer to string", [&] { return KitString(&source); }, true, "ab"},
      {"null pointer", [] { return KitString(static_cast<const KitString*>(nullptr)); }, false, ""},
      {"pointer to bufferless", [&] { return KitString(&bufferless); }, false, ""},
      {"copy", [&] { return KitString(source); }, true, "ab"},
      {"copy of bufferless", [&] { return KitString(bufferless); }, false, ""},
      {"longest text", [] { return KitString(kLongest.c_str()); }, true, kLongest},
      {"text too long is empty", [] { return KitString(kTooLong.c_str()); }, true, ""},
  };
  // A constructor has no result to report, so a text that is too long becomes an empty text with a
  // buffer. Assign refuses the same text and keeps the old one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitString s = c.make();
    if (c.hasBuffer) {
      ExpectText(s, c.text);
    } else {
      ExpectNoBuffer(s);
    }
  }
}

TEST(KitStringTest, LengthAndEmptiness) {
  // 99 shows that GetLength writes 0 even when it fails for lack of a buffer. An empty text also
  // gives 0, but with success, so only the result tells them apart.
  U32 length = 99;
  const KitString none(nullptr);
  EXPECT_EQ(none.GetLength(&length), IFX_E_NOT_SET_UP);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(none.IsEmpty());

  length = 99;
  const KitString empty;
  EXPECT_EQ(empty.GetLength(&length), IFX_SUCCESS);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(empty.IsEmpty());

  const KitString text("abc");
  EXPECT_EQ(text.GetLength(&length), IFX_SUCCESS);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_EQ(text.GetLength(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(KitStringTest, AssignReplacesTextOrRefusesLeavingItUnchanged) {
  KitString s("old");
  EXPECT_EQ(s.Assign(static_cast<const char*>(nullptr)), IFX_E_NULL_ARGUMENT);
  ExpectText(s, "old");
  EXPECT_EQ(s.Assign(static_cast<const KitString*>(nullptr)), IFX_E_NULL_ARGUMENT);
  ExpectText(s, "old");
  // One byte over the limit is refused before the old text is touched.
  EXPECT_EQ(s.Assign(kTooLong.c_str()), IFX_E_OUT_OF_RANGE);
  ExpectText(s, "old");
  EXPECT_EQ(s.Assign("new text"), IFX_SUCCESS);
  ExpectText(s, "new text");
  EXPECT_EQ(s.Assign(kLongest.c_str()), IFX_SUCCESS);
  ExpectText(s, kLongest);

  const KitString other("other");
  EXPECT_EQ(s.Assign(&other), IFX_SUCCESS);
  ExpectText(s, "other");

  // A source without buffer passes its state on and reports it.
  const KitString none(nullptr);
  // The one failure here that does change the string: a null pointer leaves `s` alone, a source
  // without buffer takes its buffer away. Callers can't read this result as "unchanged".
  EXPECT_EQ(s.Assign(&none), IFX_E_NULL_ARGUMENT);
  ExpectNoBuffer(s);
}

TEST(KitStringTest, AssignFromItselfKeepsTheText) {
  KitString s("self");
  EXPECT_EQ(s.Assign(&s), IFX_SUCCESS);
  ExpectText(s, "self");
  const KitString& alias = s;
  // Goes through a reference because a plain `s = s` can draw a compiler warning.
  s = alias;
  ExpectText(s, "self");
  // From a text inside its own buffer.
  EXPECT_EQ(s.Assign(s.Data() + 1), IFX_SUCCESS);
  ExpectText(s, "elf");
  // The source lies in the buffer being replaced, so its bytes have to be copied before that
  // buffer goes: the first 2 of "elf" are "el".
  EXPECT_EQ(s.AssignBytes(s.Data(), 2), IFX_SUCCESS);
  ExpectText(s, "el");
}

TEST(KitStringTest, AssignBytesKeepsTheCountGiven) {
  KitString s;
  // The count decides the length, not the first zero byte: 3 bytes and the terminator make 4.
  EXPECT_EQ(s.AssignBytes("a\0b", 3), IFX_SUCCESS);
  EXPECT_EQ(s.LengthField(), 4);
  EXPECT_EQ(s.View(), std::string_view("a\0b", 3));
  // A null source is fine for 0 bytes and gives an empty text; with a count above 0 it is an
  // error.
  EXPECT_EQ(s.AssignBytes(nullptr, 0), IFX_SUCCESS);
  ExpectText(s, "");
  EXPECT_EQ(s.AssignBytes(nullptr, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(s.AssignBytes(kTooLong.data(), static_cast<U32>(kTooLong.size())), IFX_E_OUT_OF_RANGE);
  ExpectText(s, "");
}

TEST(KitStringTest, AssignmentOperatorCopiesTheOtherState) {
  KitString s("x");
  s = KitString("copy");
  ExpectText(s, "copy");
  s = KitString(nullptr);
  ExpectNoBuffer(s);
}

TEST(KitStringTest, FailedAllocationLeavesTheStringUnchanged) {
  KitString s("keep");
  const KitString other("other");
  {
    FailingAllocations failing(0);
    EXPECT_EQ(s.Assign("new"), IFX_E_NO_MEMORY);
    EXPECT_EQ(s.Assign(&other), IFX_E_NO_MEMORY);
    EXPECT_EQ(s.Append("more"), IFX_E_NO_MEMORY);
    // The results of these two calls are not looked at; the text checked after the block shows
    // that they changed nothing.
    s.Append(other);
    s = other;
  }
  ExpectText(s, "keep");
}

TEST(KitStringTest, AppendJoinsTexts) {
  KitString s("box");
  EXPECT_EQ(s.Append("-copy"), IFX_SUCCESS);
  ExpectText(s, "box-copy");
  // Eight characters and the terminator.
  EXPECT_EQ(s.LengthField(), 9);
  EXPECT_EQ(s.Append(static_cast<const char*>(nullptr)), IFX_E_NULL_ARGUMENT);
  ExpectText(s, "box-copy");

  KitString none(nullptr);
  // Appending to a string without buffer gives it one.
  EXPECT_EQ(none.Append("first"), IFX_SUCCESS);
  ExpectText(none, "first");

  KitString joined("ab");
  joined.Append(KitString("cd"));
  ExpectText(joined, "abcd");
  // Source and target are the same string, so the source length must be fixed before the text
  // grows: "abcd" doubles once to 8 characters.
  joined.Append(joined);
  ExpectText(joined, "abcdabcd");
  // Points at the last "cd" inside the string's own buffer, which has to stay readable while the
  // longer text is built.
  EXPECT_EQ(joined.Append(joined.Data() + 6), IFX_SUCCESS);
  ExpectText(joined, "abcdabcdcd");
}

TEST(KitStringTest, AppendingABufferlessStringChangesNothing) {
  KitString s("text");
  s.Append(KitString(nullptr));
  ExpectText(s, "text");
  KitString none(nullptr);
  // Nothing joined to nothing stays without a buffer; it does not turn into an empty text.
  none.Append(KitString(nullptr));
  ExpectNoBuffer(none);
}

TEST(KitStringTest, AppendPastTheLengthLimitIsRefused) {
  KitString s(kLongest.c_str());
  EXPECT_EQ(s.Append("y"), IFX_E_OUT_OF_RANGE);
  s.Append(KitString("y"));
  ExpectText(s, kLongest);
  // Zero bytes more still fit at the limit, so only a text that adds something is refused.
  EXPECT_EQ(s.Append(""), IFX_SUCCESS);
  ExpectText(s, kLongest);
}

TEST(KitStringTest, ClearDropsTheBuffer) {
  KitString s("abc");
  EXPECT_EQ(s.Clear(), IFX_SUCCESS);
  ExpectNoBuffer(s);
  // Clearing a string that has no buffer is a success too.
  EXPECT_EQ(s.Clear(), IFX_SUCCESS);
}

TEST(KitStringTest, ComparisonsMixOneAndZeroWithFailureCodes) {
  const KitString world("World");
  const KitString none(nullptr);
  const KitString same("World");
  const KitString lower("world");
  // The result is 1 for equal, 0 for different or an error code, so compare it with 1 instead of
  // testing it for truth.
  EXPECT_EQ(world.IsEqual(&same), 1);
  EXPECT_EQ(world.IsEqual(&lower), 0);
  // The sides are not alike: a bufferless argument is merely different, a bufferless receiver is
  // an error.
  EXPECT_EQ(world.IsEqual(&none), 0);
  EXPECT_EQ(world.IsEqual(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(none.IsEqual(&world), IFX_E_NOT_SET_UP);

  EXPECT_EQ(world.IsEqualIgnoreCase("wORLD"), 1);
  EXPECT_EQ(world.IsEqualIgnoreCase("Worlds"), 0);
  EXPECT_EQ(world.IsEqualIgnoreCase(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(none.IsEqualIgnoreCase("x"), IFX_E_NOT_SET_UP);
  // Case folding is ASCII only: the two forms of E acute stay different.
  EXPECT_EQ(KitString("\xC3\x89").IsEqualIgnoreCase("\xC3\xA9"), 0);
  // The comparison does not change the text.
  EXPECT_EQ(world.View(), "World");

  EXPECT_TRUE(world == same);
  EXPECT_FALSE(world == lower);
  EXPECT_FALSE(world == none);
  EXPECT_TRUE(none == KitString(nullptr));
  // The operator tells an empty text from no buffer, though IsEmpty is true for both.
  EXPECT_FALSE(KitString() == none);
}

TEST(KitStringTest, FindFromAPosition) {
  const KitString text("abcb");  // length field 5
  struct Case {
    const char* pattern;
    U32 start;
    IFXRESULT result;
    U32 position;
  };
  // Starts up to the length field, 5, are accepted and just find nothing; 6 is out of range. From
  // start 2 the "b" at 1 is skipped and the one at 3 found.
  const Case cases[] = {
      {"b", 0, IFX_SUCCESS, 1},
      {"b", 2, IFX_SUCCESS, 3},
      {"b", 4, IFX_E_NOT_FOUND, 4},
      {"b", 5, IFX_E_NOT_FOUND, 5},
      {"b", 6, IFX_E_OUT_OF_RANGE, 6},
      {"cb", 0, IFX_SUCCESS, 2},
      {"abcbx", 0, IFX_E_NOT_FOUND, 0},
      {"d", 1, IFX_E_NOT_FOUND, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start));
    const KitString pattern(c.pattern);
    // Goes in as the start and comes out as the match; unless a match is found it keeps the start.
    U32 position = c.start;
    EXPECT_EQ(text.Find(&pattern, &position), c.result);
    EXPECT_EQ(position, c.position);
  }
  U32 position = 0;
  const KitString pattern("b");
  EXPECT_EQ(text.Find(nullptr, &position), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(text.Find(&pattern, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(KitString(nullptr).Find(&pattern, &position), IFX_E_NOT_SET_UP);
  // An empty text can be searched without a match, while a string without buffer is not set up.
  EXPECT_EQ(KitString().Find(&pattern, &position), IFX_E_NOT_FOUND);
  const KitString none(nullptr);
  EXPECT_EQ(text.Find(&none, &position), IFX_E_NULL_ARGUMENT);
}

TEST(KitStringTest, SubstringChecksItsRange) {
  const KitString text("abcdef");
  struct Case {
    U32 start;
    U32 count;
    IFXRESULT result;
    std::string text;
  };
  // Start plus count may reach the text length, 6, but not pass it: 6 + 0 gives an empty text, 5 +
  // 2 = 7 is refused. 0xFFFFFFFF + 2 would come out as 1 in 32 bits and seem to fit.
  const Case cases[] = {
      {1, 3, IFX_SUCCESS, "bcd"},
      {0, 6, IFX_SUCCESS, "abcdef"},
      {6, 0, IFX_SUCCESS, ""},
      {5, 2, IFX_E_OUT_OF_RANGE, "unchanged"},
      {7, 0, IFX_E_OUT_OF_RANGE, "unchanged"},
      {0xFFFFFFFFu, 2, IFX_E_OUT_OF_RANGE, "unchanged"},  // would wrap in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
    KitString out("unchanged");
    EXPECT_EQ(text.Substring(&out, c.start, c.count), c.result);
    ExpectText(out, c.text);
  }
  KitString out;
  EXPECT_EQ(text.Substring(nullptr, 0, 1), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(KitString(nullptr).Substring(&out, 0, 0), IFX_E_NOT_SET_UP);

  KitString self("abcdef");
  // The output is the source itself, so the part has to be taken out before the text is replaced.
  EXPECT_EQ(self.Substring(&self, 2, 2), IFX_SUCCESS);
  ExpectText(self, "cd");
}

TEST(KitStringTest, GetTextAndCopyTextAlwaysTerminate) {
  const KitString text("abcdef");
  const KitString none(nullptr);
  struct Case {
    const KitString* source;
    // Signed because CopyText takes a signed size; GetText takes an unsigned one and is skipped
    // for negative sizes.
    I32 size;
    std::string written;  // "#" when nothing may be written
  };
  // The size includes the terminator: 4 leaves room for "abc", 1 for an empty text, and 7 just
  // holds all six characters. With 0 or less nothing is written, yet the call succeeds.
  const Case cases[] = {
      {&text, 0, "#"}, {&text, -1, "#"}, {&text, 1, ""},   {&text, 4, "abc"},
      {&text, 7, "abcdef"}, {&text, 20, "abcdef"}, {&none, 5, ""}, {&none, 0, "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source->CStr()) + " into " + std::to_string(c.size));
    char buffer[32];
    // The filler makes untouched bytes visible: for an expected "#" the first byte must still be
    // the filler.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    buffer[31] = '\0';
    if (c.size >= 0) {
      EXPECT_EQ(c.source->GetText(buffer, static_cast<U32>(c.size)), IFX_SUCCESS);
      EXPECT_EQ(std::string(buffer, c.written.size()), c.written);
      if (c.written != "#") {
        EXPECT_EQ(buffer[c.written.size()], '\0');
      }
    }
    // Filled again because GetText has written to the buffer; the last byte keeps its terminator.
    std::fill(std::begin(buffer), std::end(buffer) - 1, '#');
    EXPECT_EQ(c.source->CopyText(buffer, c.size), IFX_SUCCESS);
    EXPECT_EQ(std::string(buffer, c.written.size()), c.written);
    if (c.written != "#") {
      EXPECT_EQ(buffer[c.written.size()], '\0');
    }
  }
  EXPECT_EQ(text.GetText(nullptr, 4), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(text.CopyText(nullptr, 4), IFX_E_NULL_ARGUMENT);
}

TEST(KitStringTest, ToLowerCaseFoldsAsciiOnly) {
  // The two bytes in the middle are a capital E acute in UTF-8. Folding them one by one as letters
  // would damage the character, so they stay.
  KitString s("AbC\xC3\x89Z");
  EXPECT_EQ(s.ToLowerCase(), IFX_SUCCESS);
  ExpectText(s, "abc\xC3\x89z");
  KitString none(nullptr);
  // No buffer means nothing to fold, which counts as success.
  EXPECT_EQ(none.ToLowerCase(), IFX_SUCCESS);
  ExpectNoBuffer(none);
}

TEST(KitStringTest, FromIntegerWritesDigitsInTheRadix) {
  struct Case {
    I32 value;
    I32 radix;
    IFXRESULT result;
    std::string text;
  };
  // Radix 10 writes a sign. In radix 16 and 2 a negative value appears as its 32-bit two's
  // complement pattern: -1 is eight f, and -5 is 29 ones followed by 011. INT_MIN needs care, as
  // its positive counterpart 2147483648 does not fit in an I32. Radix 2 and 36 are accepted, 1 and
  // 37 refused.
  const Case cases[] = {
      {12, 10, IFX_SUCCESS, "12"},
      {-5, 10, IFX_SUCCESS, "-5"},
      {0, 10, IFX_SUCCESS, "0"},
      {INT_MIN, 10, IFX_SUCCESS, "-2147483648"},
      {INT_MAX, 10, IFX_SUCCESS, "2147483647"},
      {255, 16, IFX_SUCCESS, "ff"},
      {-1, 16, IFX_SUCCESS, "ffffffff"},
      {-5, 2, IFX_SUCCESS, "11111111111111111111111111111011"},
      {5, 2, IFX_SUCCESS, "101"},
      {35, 36, IFX_SUCCESS, "z"},
      {8, 8, IFX_SUCCESS, "10"},
      {7, 1, IFX_E_OUT_OF_RANGE, "old"},
      {7, 37, IFX_E_OUT_OF_RANGE, "old"},
      {7, 0, IFX_E_OUT_OF_RANGE, "old"},
      {7, -10, IFX_E_OUT_OF_RANGE, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
    KitString s("old");
    EXPECT_EQ(s.FromInteger(c.value, c.radix), c.result);
    ExpectText(s, c.text);
  }
  KitString s("old");
  // From here on no allocation succeeds.
  FailingAllocations failing(0);
  EXPECT_EQ(s.FromInteger(1, 10), IFX_E_NO_MEMORY);
  // Without memory the old text is lost, unlike with Assign; a refused radix, as in the table,
  // keeps it.
  ExpectNoBuffer(s);
}

TEST(KitStringConvertTest, CopyConvertBetweenKinds) {
  HookBlock narrow;
  // The last character takes two wide units, so 5 units become 10 bytes. An output sized by the
  // unit count would be too small.
  ASSERT_EQ(KitString::CopyConvert(u"h\u00e9\u20ac\U0001F600", KitString::kWide, &narrow.block, KitString::kNarrow),
            IFX_SUCCESS);
  // 1 + 2 + 3 + 4 bytes: the narrow form is longer than the unit count.
  EXPECT_STREQ(narrow.Narrow(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");

  HookBlock wide;
  // Converts the result back, so the round trip has to restore the surrogate pair as well.
  ASSERT_EQ(KitString::CopyConvert(narrow.block, KitString::kNarrow, &wide.block, KitString::kWide), IFX_SUCCESS);
  EXPECT_EQ(std::u16string(wide.Wide()), u"h\u00e9\u20ac\U0001F600");

  HookBlock same;
  ASSERT_EQ(KitString::CopyConvert("plain", KitString::kNarrow, &same.block, KitString::kNarrow), IFX_SUCCESS);
  EXPECT_STREQ(same.Narrow(), "plain");
  // The block already holds "plain". The call has to free it when it stores the new one, since
  // HookBlock frees only the last pointer.
  ASSERT_EQ(KitString::CopyConvert(u"w", KitString::kWide, &same.block, KitString::kWide), IFX_SUCCESS);
  EXPECT_EQ(std::u16string(same.Wide()), u"w");
}

TEST(KitStringConvertTest, CopyConvertFailuresLeaveTheDestination) {
  HookBlock dest;
  ASSERT_EQ(KitString::CopyConvert("keep", KitString::kNarrow, &dest.block, KitString::kNarrow), IFX_SUCCESS);
  // 0xD800 is the first half of a surrogate pair, with no second half after it.
  const char16_t loneSurrogate[] = {u'a', 0xD800, 0};
  struct Case {
    const char* name;
    const void* source;
    U32 sourceKind;
    U32 destKind;
    IFXRESULT result;
  };
  // 0xC3 announces a continuation byte and 0x28 is not one; 0xC0 0xAF spells a slash in two bytes
  // where UTF-8 allows only one.
  const Case cases[] = {
      {"null source", nullptr, KitString::kNarrow, KitString::kNarrow, IFX_E_NULL_ARGUMENT},
      {"unknown kind", "x", 3, KitString::kNarrow, IFX_E_OUT_OF_RANGE},
      {"unknown destination kind", "x", KitString::kNarrow, 0, IFX_E_OUT_OF_RANGE},
      {"invalid UTF-8", "\xC3\x28", KitString::kNarrow, KitString::kWide, IFX_E_REFUSED},
      {"overlong UTF-8", "\xC0\xAF", KitString::kNarrow, KitString::kWide, IFX_E_REFUSED},
      {"lone surrogate", loneSurrogate, KitString::kWide, KitString::kNarrow, IFX_E_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* before = dest.block;
    EXPECT_EQ(KitString::CopyConvert(c.source, c.sourceKind, &dest.block, c.destKind), c.result);
    // Comparing the pointer shows that the old block was neither freed nor replaced; the text is
    // compared at the end.
    EXPECT_EQ(dest.block, before);
  }
  EXPECT_EQ(KitString::CopyConvert("x", KitString::kNarrow, nullptr, KitString::kNarrow), IFX_E_NULL_ARGUMENT);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(KitString::CopyConvert("x", KitString::kNarrow, &dest.block, KitString::kWide), IFX_E_NO_MEMORY);
  }
  EXPECT_STREQ(dest.Narrow(), "keep");
}

TEST(KitStringConvertTest, CopyConvertBoundedCutsAndTerminates) {
  char narrow[8];
  std::fill(std::begin(narrow), std::end(narrow), '#');
  // The bound counts the terminator, so 3 leaves room for two characters.
  EXPECT_EQ(KitString::CopyConvertBounded("abcdef", KitString::kNarrow, narrow, KitString::kNarrow, 3), IFX_SUCCESS);
  EXPECT_STREQ(narrow, "ab");
  // A null source gives an empty text and success here, while CopyConvert refuses it.
  EXPECT_EQ(KitString::CopyConvertBounded(nullptr, KitString::kNarrow, narrow, KitString::kNarrow, 8), IFX_SUCCESS);
  EXPECT_STREQ(narrow, "");
  narrow[0] = '#';
  // A bound of 0 leaves no room even for a terminator, so the first byte must stay as it was.
  EXPECT_EQ(KitString::CopyConvertBounded("abc", KitString::kNarrow, narrow, KitString::kNarrow, 0), IFX_SUCCESS);
  EXPECT_EQ(narrow[0], '#');

  IFXCHAR wide[4];
  // The bound counts units of the destination: the two-byte character becomes one unit, so three
  // characters and the terminator fill the 4.
  EXPECT_EQ(KitString::CopyConvertBounded("a\xC3\xA9xyz", KitString::kNarrow, wide, KitString::kWide, 4), IFX_SUCCESS);
  EXPECT_EQ(std::u16string(wide), u"a\u00e9x");

  EXPECT_EQ(KitString::CopyConvertBounded("a", KitString::kNarrow, nullptr, KitString::kNarrow, 4),
            IFX_E_NULL_ARGUMENT);
  // An unknown kind gives IFX_E_GENERAL here and IFX_E_OUT_OF_RANGE from CopyConvert.
  EXPECT_EQ(KitString::CopyConvertBounded("a", KitString::kNarrow, narrow, 7, 4), IFX_E_GENERAL);
  EXPECT_EQ(KitString::CopyConvertBounded("\xFF", KitString::kNarrow, wide, KitString::kWide, 4), IFX_E_REFUSED);
}

TEST(KitStringConvertTest, AppendConvertJoinsInTheDestinationKind) {
  HookBlock wide;
  // A null destination counts as an empty text, so the first append creates the block.
  ASSERT_EQ(KitString::AppendConvert(u"ab", KitString::kWide, &wide.block, KitString::kWide), IFX_SUCCESS);
  // Only the source is converted. The text in the block must already be of the destination kind,
  // as nothing in the block says which it is.
  ASSERT_EQ(KitString::AppendConvert("\xE2\x82\xAC", KitString::kNarrow, &wide.block, KitString::kWide), IFX_SUCCESS);
  EXPECT_EQ(std::u16string(wide.Wide()), u"ab\u20ac");

  HookBlock narrow;
  ASSERT_EQ(KitString::AppendConvert("x", KitString::kNarrow, &narrow.block, KitString::kNarrow), IFX_SUCCESS);
  ASSERT_EQ(KitString::AppendConvert(u"\u00e9", KitString::kWide, &narrow.block, KitString::kNarrow), IFX_SUCCESS);
  EXPECT_STREQ(narrow.Narrow(), "x\xC3\xA9");

  void* before = narrow.block;
  // A lead byte without its continuation makes the source invalid.
  EXPECT_EQ(KitString::AppendConvert("\xC3", KitString::kNarrow, &wide.block, KitString::kWide), IFX_E_REFUSED);
  EXPECT_EQ(KitString::AppendConvert(nullptr, KitString::kNarrow, &narrow.block, KitString::kNarrow),
            IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(KitString::AppendConvert("x", 5, &narrow.block, KitString::kNarrow), IFX_E_OUT_OF_RANGE);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(KitString::AppendConvert("y", KitString::kNarrow, &narrow.block, KitString::kNarrow), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(narrow.block, before);
  EXPECT_STREQ(narrow.Narrow(), "x\xC3\xA9");
}

TEST(KitStringConvertTest, SubstringConvertCountsUnitsOfTheDestinationKind) {
  HookBlock wide;
  // Start and count apply after the conversion: the two-byte character is one wide unit at index
  // 1, so 3 units from there are that character and "ll".
  ASSERT_EQ(KitString::SubstringConvert("h\xC3\xA9llo", KitString::kNarrow, &wide.block, KitString::kWide, 1, 3),
            IFX_SUCCESS);
  EXPECT_EQ(std::u16string(wide.Wide()), u"\u00e9ll");

  HookBlock narrow;
  ASSERT_EQ(KitString::SubstringConvert("abcdef", KitString::kNarrow, &narrow.block, KitString::kNarrow, 2, 4),
            IFX_SUCCESS);
  EXPECT_STREQ(narrow.Narrow(), "cdef");
  // 3 + 4 = 7 passes the end of six characters; the range is refused, not cut.
  EXPECT_EQ(KitString::SubstringConvert("abcdef", KitString::kNarrow, &narrow.block, KitString::kNarrow, 3, 4),
            IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(KitString::SubstringConvert("abcdef", KitString::kNarrow, &narrow.block, KitString::kNarrow, 0xFFFFFFFFu,
                                        2),
            IFX_E_OUT_OF_RANGE);
  // Invalid source text is refused even when the range asks for nothing.
  EXPECT_EQ(KitString::SubstringConvert("\xC3", KitString::kNarrow, &wide.block, KitString::kWide, 0, 0),
            IFX_E_REFUSED);
  EXPECT_STREQ(narrow.Narrow(), "cdef");
}

TEST(KitStringConvertTest, FindTextInBothKinds) {
  // Start and result in one: the search begins at 2, passes over the "b" at 1 and finds the one at
  // 3.
  U32 position = 2;
  EXPECT_EQ(KitString::FindText("abcb", "b", KitString::kNarrow, &position), IFX_SUCCESS);
  EXPECT_EQ(position, 3u);
  position = 0;
  // Positions count units of the given kind, so the accented character is at 1 although "x" is
  // followed by two bytes in UTF-8.
  EXPECT_EQ(KitString::FindText(u"x\u00e9y\u00e9", u"\u00e9y", KitString::kWide, &position), IFX_SUCCESS);
  EXPECT_EQ(position, 1u);
  position = 4;
  EXPECT_EQ(KitString::FindText("abcb", "b", KitString::kNarrow, &position), IFX_E_NOT_FOUND);
  EXPECT_EQ(position, 4u);
  position = 0;
  // An empty pattern in an empty text is no match.
  EXPECT_EQ(KitString::FindText("", "", KitString::kNarrow, &position), IFX_E_NOT_FOUND);
  // An unknown kind has its own code here, IFX_E_NOT_SUPPORTED, unlike in the conversions.
  EXPECT_EQ(KitString::FindText("a", "b", 3, &position), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(KitString::FindText("a", nullptr, KitString::kNarrow, &position), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(KitString::FindText("a", "a", KitString::kNarrow, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

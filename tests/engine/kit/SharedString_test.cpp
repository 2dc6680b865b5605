/*
 * Tests a string whose copies share one counted representation holding a narrow UTF-8 form and a
 * wide UTF-16 form. Assigning one form makes the other out of date, and it is converted on request
 * by the Update calls or the getters. The cases follow share counts, which forms are current,
 * conversion both ways, refusal of malformed text and the exchange with KitString.
 */
#include "SharedString.h"

#include <gtest/gtest.h>

#include <string>

#include "KitString.h"

namespace {

TEST(SharedStringTest, CopiesShareOneRepresentationUntilOneIsAssigned) {
  SharedString first("old");
  SharedString second(first);
  SharedString third;
  third = second;
  EXPECT_EQ(first.ShareCount(), 3);

  // Assigning detaches only this string: its count becomes 1, while the other two go on sharing
  // the old text.
  EXPECT_EQ(second.Assign("new"), IFX_SUCCESS);
  EXPECT_EQ(second.ShareCount(), 1);
  EXPECT_EQ(first.ShareCount(), 2);
  EXPECT_STREQ(first.GetNarrow(), "old");
  EXPECT_STREQ(third.GetNarrow(), "old");
  EXPECT_STREQ(second.GetNarrow(), "new");

  SharedString& alias = third;
  // Self-assignment must neither drop nor add a share.
  third = alias;
  EXPECT_EQ(first.ShareCount(), 2);
  third.MakeEmpty();
  EXPECT_EQ(first.ShareCount(), 1);
  EXPECT_STREQ(third.GetNarrow(), "");
}

TEST(SharedStringTest, FormsAndTheirStateAfterEachOperation) {
  SharedString s("abc");
  EXPECT_TRUE(s.IsNarrowCurrent());
  EXPECT_FALSE(s.IsWideCurrent());
  // A successful conversion returns the length, 3 here, so a positive result is not an error.
  EXPECT_EQ(s.UpdateWide(), 3);
  EXPECT_TRUE(s.IsNarrowCurrent());
  EXPECT_TRUE(s.IsWideCurrent());
  EXPECT_EQ(s.UpdateWide(), 0);  // already current
  EXPECT_EQ(std::u16string(s.GetWide()), u"abc");

  SharedString empty(nullptr);
  // Built from null, the string has neither form, yet both getters still return empty text rather
  // than null.
  EXPECT_FALSE(empty.IsNarrowCurrent());
  EXPECT_FALSE(empty.IsWideCurrent());
  EXPECT_EQ(empty.UpdateWide(), 0);
  EXPECT_STREQ(empty.GetNarrow(), "");
  EXPECT_EQ(std::u16string(empty.GetWide()), u"");

  s.MakeEmpty();
  EXPECT_FALSE(s.IsNarrowCurrent());
  EXPECT_FALSE(s.IsWideCurrent());
  EXPECT_EQ(s.Assign(nullptr), IFX_SUCCESS);
  EXPECT_STREQ(s.GetNarrow(), "");
}

TEST(SharedStringTest, RoundTripsBetweenNarrowAndWide) {
  struct Case {
    const char* narrow;
    std::u16string wide;
  };
  // Lengths differ between the forms: three euro signs are 3 units but 9 bytes, while the emoji is
  // 4 bytes and 2 units. A buffer sized from the other form's length must allow for this.
  const Case cases[] = {
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00e9"},
      {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", u"\u20ac\u20ac\u20ac"},  // 3 bytes per unit
      {"\xF0\x9F\x98\x80", u"\U0001F600"},                                  // surrogate pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrow);
    SharedString fromNarrow(c.narrow);
    EXPECT_EQ(std::u16string(fromNarrow.GetWide()), c.wide);

    SharedString fromWide;
    EXPECT_EQ(fromWide.AssignWide(c.wide.c_str()), IFX_SUCCESS);
    EXPECT_FALSE(fromWide.IsNarrowCurrent());
    EXPECT_EQ(fromWide.UpdateNarrow(), IFX_SUCCESS);
    EXPECT_STREQ(fromWide.GetNarrow(), c.narrow);
    EXPECT_EQ(WideStringLength(fromWide.GetWide()), c.wide.size());
  }
}

TEST(SharedStringTest, InvalidTextIsRefused) {
  // The final byte opens a two-byte sequence that never finishes. Conversion is refused as a
  // whole, so the valid "ok" before it is not returned either.
  SharedString badNarrow("ok\xC3");
  EXPECT_EQ(badNarrow.UpdateWide(), IFX_E_REFUSED);
  EXPECT_FALSE(badNarrow.IsWideCurrent());
  EXPECT_EQ(std::u16string(badNarrow.GetWide()), u"");
  EXPECT_STREQ(badNarrow.GetNarrow(), "ok\xC3");

  // A low surrogate with no high one before it has no UTF-8 form.
  const IFXCHAR loneSurrogate[] = {u'o', u'k', 0xDC00, 0};
  SharedString badWide;
  badWide.AssignWide(loneSurrogate);
  EXPECT_EQ(badWide.UpdateNarrow(), IFX_E_REFUSED);
  EXPECT_FALSE(badWide.IsNarrowCurrent());
  EXPECT_STREQ(badWide.GetNarrow(), "");
}

TEST(SharedStringTest, AssignFromItsOwnText) {
  SharedString s("self");
  EXPECT_EQ(s.Assign(s.GetNarrow()), IFX_SUCCESS);
  EXPECT_STREQ(s.GetNarrow(), "self");
  // The argument points into the string's own buffer, so the text must be copied before that
  // buffer is released or overwritten.
  EXPECT_EQ(s.Assign(s.GetNarrow() + 2), IFX_SUCCESS);
  EXPECT_STREQ(s.GetNarrow(), "lf");
  s.GetWide();
  // Reads from its own wide form "lf" starting at the second unit, leaving "f"; the narrow form is
  // then converted from it.
  EXPECT_EQ(s.AssignWide(s.GetWide() + 1), IFX_SUCCESS);
  EXPECT_STREQ(s.GetNarrow(), "f");

  // A shared copy keeps the text the assignment read from.
  SharedString copy(s);
  EXPECT_EQ(s.Assign(copy.GetNarrow()), IFX_SUCCESS);
  EXPECT_STREQ(s.GetNarrow(), "f");
  EXPECT_STREQ(copy.GetNarrow(), "f");
}

TEST(SharedStringTest, WideStringLengthCountsUnits) {
  EXPECT_EQ(WideStringLength(nullptr), 0u);
  EXPECT_EQ(WideStringLength(u""), 0u);
  // The emoji counts as two units, giving 3 with the letter.
  EXPECT_EQ(WideStringLength(u"a\U0001F600"), 3u);
}

TEST(SharedStringTest, KitStringBridge) {
  SharedString wide;
  wide.AssignWide(u"n\u00e4me");
  const KitString fromShared(wide);
  EXPECT_EQ(fromShared.View(), "n\xC3\xA4me");
  // The text takes five bytes, as the accented letter needs two; the length field is one more than
  // that.
  EXPECT_EQ(fromShared.LengthField(), 6);

  SharedString out("old");
  // Shares the old text, which shows that writing to out replaces its representation and does not
  // edit the shared one.
  SharedString keep(out);
  EXPECT_EQ(KitString("new").ToSharedString(&out), IFX_SUCCESS);
  EXPECT_STREQ(out.GetNarrow(), "new");
  EXPECT_STREQ(keep.GetNarrow(), "old");
  EXPECT_EQ(KitString(nullptr).ToSharedString(&out), IFX_SUCCESS);
  EXPECT_STREQ(out.GetNarrow(), "");
  EXPECT_EQ(KitString("x").ToSharedString(nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

/*
 * Checks a list that keeps a property text and the key and value pairs parsed from it as two
 * separate states. SetText replaces only the text, Parse rebuilds the pairs from it, and GetCount,
 * GetKey and GetValueAt read those pairs. GetValue searches the text directly and needs no Parse,
 * so the two ways of reading can give different answers for the same text.
 */
#include "CIFXUserPropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentRegistry.h"

namespace {

// A null text skips SetText altogether, giving a list that was never given a text; an empty string
// does set one, and the list treats the two differently.
IFXPtr<IFXUserPropertyList> MakeList(const char* text) {
  IFXPtr<IFXUserPropertyList> list;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXUserPropertyList, list), IFX_SUCCESS);
  if (text) {
    const KitString kit(text);
    EXPECT_EQ(list->SetText(&kit), IFX_SUCCESS);
  }
  return list;
}

struct Pair {
  std::string key;
  std::string value;
  bool operator==(const Pair&) const = default;
};

// Reads the parsed pairs only, so the result reflects the last Parse and not the current text.
std::vector<Pair> Pairs(IFXUserPropertyList& list) {
  U32 count = 0;
  EXPECT_EQ(list.GetCount(&count), IFX_SUCCESS);
  std::vector<Pair> pairs;
  for (U32 i = 0; i < count; ++i) {
    KitString key;
    KitString value;
    EXPECT_EQ(list.GetKey(i, &key), IFX_SUCCESS);
    EXPECT_EQ(list.GetValueAt(i, &value), IFX_SUCCESS);
    pairs.push_back({std::string(key.View()), std::string(value.View())});
  }
  return pairs;
}

TEST(UserPropertyList, ParseSplitsPairsUpToTheFirstMalformedOne) {
  struct Case {
    const char* text;
    std::vector<Pair> pairs;
  };
  const Case cases[] = {
      {"a=1;b=22;", {{"a", "1"}, {"b", "22"}}},
      {" a = 1 ;", {{"a ", " 1 "}}},                 // blanks before a key are skipped, others kept
      {"\r\n a=1;\n\rb=2;", {{"a", "1"}, {"b", "2"}}},  // line breaks too
      {"a=1;b=2", {{"a", "1"}}},                      // no final ";"
      {"a=;", {}},                                    // empty value
      {"a=;b=1;", {}},                                // the first failure ends parsing
      {"=1;", {{"", "1"}}},                           // an empty key is allowed
      {"a=b=c;", {{"a", "b=c"}}},                     // the value runs to the ";"
      {"no pairs here", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IFXPtr<IFXUserPropertyList> list = MakeList(c.text);
    // Malformed text is not an error: Parse succeeds and keeps the pairs before the bad one. In
    // "a=1;b=2" the second pair has no ";", so only a and 1 remain.
    EXPECT_EQ(list->Parse(), IFX_SUCCESS);
    EXPECT_EQ(Pairs(*list), c.pairs);
    // The second Parse must replace the pairs; if it appended, "a=1;b=22;" would give four.
    EXPECT_EQ(list->Parse(), IFX_SUCCESS);  // parsing twice gives the same
    EXPECT_EQ(Pairs(*list), c.pairs);
  }
}

TEST(UserPropertyList, GetValueFindsTheFirstOccurrenceOfTheKeyText) {
  struct Case {
    const char* text;
    const char* key;
    IFXRESULT result;
    const char* value;
  };
  // The key must be followed directly by "=", and the value runs from there to the next ";". In
  // "ba=1;a=2;" the first "a=" is at the second character, so the answer is 1. An empty value, as
  // in "a=;", gives the same code as a missing ";".
  const Case cases[] = {
      {"a=1;b=22;", "b", IFX_SUCCESS, "22"},
      {"ba=1;a=2;", "a", IFX_SUCCESS, "1"},  // found inside the key "ba"
      {"a=1;b=2", "b", IFX_E_PROPERTY_NO_TERMINATOR, nullptr},
      {"a=;", "a", IFX_E_PROPERTY_NO_TERMINATOR, nullptr},
      {"a=1;", "c", IFX_E_PROPERTY_KEY_NOT_FOUND, nullptr},
      {"a=1;xyz", "xyz", IFX_E_PROPERTY_KEY_NOT_FOUND, nullptr},  // no "=" after it
      {"A=1;", "a", IFX_E_PROPERTY_KEY_NOT_FOUND, nullptr},        // case matters
      {"", "a", IFX_E_PROPERTY_KEY_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.key);
    IFXPtr<IFXUserPropertyList> list = MakeList(c.text);
    const KitString key(c.key);
    // The starting text shows whether a failed lookup left the caller's string alone.
    KitString value("unchanged");
    // Parse is not called in this test, so the answer can only come from the text itself.
    EXPECT_EQ(list->GetValue(&key, &value), c.result);
    EXPECT_EQ(value.View(), c.value ? c.value : "unchanged");
    EXPECT_EQ(list->GetValue(&key, nullptr), c.result);  // a null value receives nothing
  }
}

TEST(UserPropertyList, SetTextDoesNotReparse) {
  IFXPtr<IFXUserPropertyList> list = MakeList("a=1;");
  ASSERT_EQ(list->Parse(), IFX_SUCCESS);
  const KitString other("x=1;y=2;z=3;");
  ASSERT_EQ(list->SetText(&other), IFX_SUCCESS);
  // The new text has three pairs, but the one pair of the earlier Parse is still answered until
  // Parse runs again.
  EXPECT_EQ(Pairs(*list), (std::vector<Pair>{{"a", "1"}}));
  KitString text;
  ASSERT_EQ(list->GetText(&text), IFX_SUCCESS);
  EXPECT_EQ(text.View(), "x=1;y=2;z=3;");
  // A text without "=" leaves the old arrays but counts no pair.
  const KitString none("plain");
  ASSERT_EQ(list->SetText(&none), IFX_SUCCESS);
  // Parsing replaces the count of the earlier Parse with 0 and still reports success.
  ASSERT_EQ(list->Parse(), IFX_SUCCESS);
  EXPECT_TRUE(Pairs(*list).empty());
}

TEST(UserPropertyList, RefusalsAndAListWithoutText) {
  IFXPtr<IFXUserPropertyList> list = MakeList(nullptr);
  KitString out;
  const KitString key("a");
  U32 count = 7;
  // Without any text Parse refuses, whereas an empty text parses to no pairs. The count can be
  // read in either state and is 0 here.
  EXPECT_EQ(list->Parse(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(list->GetValue(&key, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(list->GetText(&out), IFX_E_NULL_ARGUMENT);  // nothing to assign from
  EXPECT_EQ(list->GetText(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(list->SetText(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(list->GetCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 0u);

  list = MakeList("a=1;");
  ASSERT_EQ(list->Parse(), IFX_SUCCESS);
  // The list has a text by now, so the null key is what is refused and not a missing text.
  EXPECT_EQ(list->GetValue(nullptr, &out), IFX_E_NULL_ARGUMENT);
  // Null outs answer "not set up", an index past the pairs its own code.
  EXPECT_EQ(list->GetCount(nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(list->GetKey(0, nullptr), IFX_E_NOT_SET_UP);
  EXPECT_EQ(list->GetValueAt(0, nullptr), IFX_E_NOT_SET_UP);
  // The list holds one pair, so 1 is the first index past the end.
  EXPECT_EQ(list->GetKey(1, &out), IFX_E_PROPERTY_INDEX);
  EXPECT_EQ(list->GetValueAt(1, &out), IFX_E_PROPERTY_INDEX);
}

}  // namespace

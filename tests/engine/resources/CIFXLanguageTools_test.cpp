/*
 * Drives the language tools component through its interface: what records it starts with, how a
 * record becomes a script code, and when text bytes are remapped. Whether ConvertString changes
 * anything depends on two inputs, the system language, overridden through a static setter, and the
 * file record given to SetFileLanguage, so the tests set both before they convert. Later tests
 * reach the same conversion through a bit stream's ReadString and compare the two class
 * identifiers that create the tools.
 */
#include "CIFXLanguageTools.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "KitString.h"

namespace {

// Sets the system language for one test.
class SystemLanguage {
 public:
  // The override is static state shared by every tools object, so the destructor must clear it or
  // later tests would run under this language.
  explicit SystemLanguage(U16 language) { CIFXLanguageTools::SetSystemLanguageForTesting(language); }
  ~SystemLanguage() { CIFXLanguageTools::SetSystemLanguageForTesting(std::nullopt); }
};

IFXPtr<IFXLanguageTools> MakeTools() {
  IFXPtr<IFXLanguageTools> tools;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLanguageTools, tools), IFX_SUCCESS);
  return tools;
}

// A failed conversion is recorded but does not stop the test; the caller then compares whatever
// the output string holds.
std::string Convert(IFXLanguageTools& tools, const std::string& text) {
  KitString in;
  in.AssignBytes(text.data(), static_cast<U32>(text.size()));
  KitString out;
  EXPECT_EQ(tools.ConvertString(&in, &out), IFX_SUCCESS);
  return std::string(out.View());
}

TEST(LanguageTools, RecordsAtCreationAndTheSystemLanguage) {
  IFXPtr<IFXLanguageTools> tools = MakeTools();
  LanguageRecord record;
  ASSERT_EQ(tools->GetFileLanguage(&record), IFX_SUCCESS);
  EXPECT_EQ(record.platform, 0);
  // The starting record {0, 932} gives script 0 in ScriptOf, so a file whose language was never
  // set counts as Roman on platform 0.
  EXPECT_EQ(record.language, 932);
  ASSERT_EQ(tools->GetSystemLanguage(&record), IFX_SUCCESS);
  EXPECT_EQ(record.platform, 0);
  EXPECT_EQ(record.language, 0x0409);

  EXPECT_EQ(tools->SetFileLanguage({1, 3}), IFX_SUCCESS);
  ASSERT_EQ(tools->GetFileLanguage(&record), IFX_SUCCESS);
  EXPECT_EQ(record.platform, 1);
  EXPECT_EQ(record.language, 3);

  EXPECT_EQ(tools->GetSystemLanguage(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(tools->GetFileLanguage(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(tools->ConvertString(nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(tools->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(LanguageTools, ScriptCodes) {
  // Platform 0 looks the language up, so 1041 gives 1 and 2052 gives 25, while an id such as 932
  // falls back to 0. Platform 1 already holds a script code and returns it as it is. Platform 2
  // gives 0 even for 1041.
  const struct {
    LanguageRecord record;
    U16 script;
  } cases[] = {
      {{0, 0x0409}, 0}, {{0, 1041}, 1},   {{0, 2052}, 25}, {{0, 1049}, 7}, {{0, 0xFFFF}, 65535},
      {{0, 932}, 0},    {{1, 0}, 0},      {{1, 3}, 3},     {{2, 1041}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.record.platform} << "/" << c.record.language);
    EXPECT_EQ(CIFXLanguageTools::ScriptOf(c.record), c.script);
  }
}

// Text is converted only from a Mac OS Roman file on a Roman Windows system.
TEST(LanguageTools, ConvertsMacRomanBytesOnlyBetweenRomanScriptsOfDifferentPlatforms) {
  // The literal is split because a hex escape swallows every hex digit after it: without the
  // break, a, b and c would join \xDB.
  const std::string mac = "\x8E\xDB" "abc\x7F\xFF";
  const struct {
    const char* name;
    U16 system;
    LanguageRecord file;
    std::string expected;
  } cases[] = {
      {"Mac file on English Windows", 0x0409, {1, 0}, "\xE9\xA4" "abc\x7F\xB9"},
      {"Windows file (as created)", 0x0409, {0, 932}, mac},
      {"Japanese system", 1041, {1, 0}, mac},
      {"a system language of 0xFFFF", 0xFFFF, {1, 0}, mac},
      {"Mac file in a non-Roman script", 0x0409, {1, 1}, mac},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the tools, so the override is in place when they are created and is cleared
    // after they are released.
    SystemLanguage system(c.system);
    IFXPtr<IFXLanguageTools> tools = MakeTools();
    tools->SetFileLanguage(c.file);
    EXPECT_EQ(Convert(*tools, mac), c.expected);
    EXPECT_EQ(Convert(*tools, "abc"), "abc");
    EXPECT_EQ(Convert(*tools, ""), "");
  }
}

// The table maps 0x80-0xFF one to one onto itself.
TEST(LanguageTools, TheMacRomanTableIsAPermutation) {
  IFXPtr<IFXLanguageTools> tools = MakeTools();
  tools->SetFileLanguage({1, 0});
  std::string all;
  for (int byte = 0x80; byte <= 0xFF; ++byte) all.push_back(static_cast<char>(byte));
  std::string converted = Convert(*tools, all);
  // Sorting turns the one-to-one rule into a plain comparison: if two bytes shared a target, one
  // value would appear twice and another would be missing.
  std::sort(converted.begin(), converted.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(converted, all);
}

TEST(LanguageTools, ReadStringConvertsThroughAttachedTools) {
  IFXPtr<IFXBitStream> writer, reader;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXBitStream, writer), IFX_SUCCESS);
  KitString text;
  text.AssignBytes("\x8E" "a\xDB", 3);
  // The writer has no tools attached, so the Mac bytes go into the block unchanged and the
  // conversion seen below comes from the reader.
  writer->WriteString(&text);
  IFXPtr<IFXDataBlock> block;
  ASSERT_EQ(writer->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);

  IFXPtr<IFXLanguageTools> tools = MakeTools();
  tools->SetFileLanguage({1, 0});
  ASSERT_EQ(IFXCreateComponent(CID_CIFXBitStream, reader), IFX_SUCCESS);
  reader->SetLanguageTools(tools.Get());
  reader->SetDataBlock(block.Get());
  KitString read;
  ASSERT_EQ(reader->ReadString(&read), IFX_SUCCESS);
  EXPECT_EQ(read.View(), "\xE9" "a\xA4");
}

// The bit stream identifier is asked for, yet a tools object comes back, so the pointer is held as
// the base interface and queried for its real type. The first class identifier refuses the same
// request.
TEST(LanguageTools, TheSecondClassIdentifierHandsOutTheToolsWhateverIsAsked) {
  IFXPtr<IFXBaseInterface> any;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMoaLanguageTools, IID_IFXBitStream, any.Receive()), IFX_SUCCESS);
  IFXPtr<IFXLanguageTools> tools;
  ASSERT_EQ(any.Query(tools), IFX_SUCCESS);
  EXPECT_EQ(static_cast<IFXBaseInterface*>(tools.Get()), any.Get());
  void* out = nullptr;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLanguageTools, IID_IFXBitStream, &out), IFX_E_NOT_SUPPORTED);
}

}  // namespace

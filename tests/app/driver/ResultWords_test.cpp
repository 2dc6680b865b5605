#include "ResultWords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TestPaths.h"

namespace {

TEST(ResultWords, CodesAreToldWithTheirWords) {
  EXPECT_EQ(ResultCodeText(IFX_E_WRITE_ERROR), "0x8000000B (write error)");
  EXPECT_EQ(ResultCodeText(IFX_E_FILE_ERROR), "0x80000003 (file error)");
  EXPECT_EQ(ResultCode(IFX_E_VIEW_LAYER_INDEX), "0x820BA007");
  EXPECT_STREQ(ResultWords(IFX_SUCCESS), "success");
  EXPECT_STREQ(ResultWords(IFX_W_NO_MORE_BLOCKS), "success");
  EXPECT_STREQ(ResultWords(static_cast<IFXRESULT>(0x80001234u)), "an unlisted failure");
}

// Every failure code the engine defines has words of its own: a code added
// to the result-code header without them shows here.
TEST(ResultWords, EveryFailureCodeOfTheEngineHasWords) {
  std::ifstream header(SourceFolder() / "engine" / "component" / "IFXResult.h");
  ASSERT_TRUE(header);
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();
  const std::regex code(R"(IFX_RESULT_CODE\((IFX_E_\w+), (0x[0-9A-Fa-f]{8})u\))");
  int codes = 0;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), code); it != std::sregex_iterator(); ++it) {
    const auto value = static_cast<IFXRESULT>(std::stoul((*it)[2].str(), nullptr, 16));
    EXPECT_STRNE(ResultWords(value), "an unlisted failure") << (*it)[1].str();
    ++codes;
  }
  EXPECT_GT(codes, 40);  // the header was read
}

}  // namespace

/*
 * Runs SceneTokenizer over short texts written to a file and checks the tokens, the helpers that
 * accept or refuse them, and the position and wording reported when reading stops. Opening a file
 * already makes its first token current, so tests look at Current before they call NextToken.
 * Describe turns a token into a short string, which lets whole token lists be compared at once.
 * The last test places tokens across the edge of the 64 KiB read buffer.
 */
#include "SceneTokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "TestPaths.h"
#include "TextSceneTestKit.h"

namespace {

// One token as text: "id:model", "int 7 7", "real 0 -0.5", "str:text",
// "other:*", "[", "end"; texts over 24 characters as their length
// ("id#2047").
std::string Describe(const SceneToken& token) {
  // Bytes outside printable ASCII are written as \xNN so that a failed comparison stays readable.
  // The loop variable is unsigned, because a negative char would miss the range test and print
  // more than two digits.
  auto text = [&](const char* kind) {
    if (token.text.size() > 24) return std::string(kind) + "#" + std::to_string(token.text.size());
    std::string shown;
    for (unsigned char c : token.text) {
      if (c >= 0x20 && c < 0x7F) {
        shown += static_cast<char>(c);
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        shown += escaped;
      }
    }
    return std::string(kind) + ":" + shown;
  };
  char number[64];
  switch (token.type) {
    case TokenIdentifier: return text("id");
    case TokenString: return text("str");
    case TokenOther: return text("other");
    case TokenEnd: return "end";
    case TokenInteger:
    case TokenReal:
      // Shows both values, since a real also carries its integer part: 1.5e2 is "real 1 150". Nine
      // significant digits are enough to tell any two single precision values apart.
      std::snprintf(number, sizeof number, "%s %d %.9g", token.type == TokenInteger ? "int" : "real",
                    token.intValue, static_cast<double>(token.floatValue));
      return number;
    // The types of brackets and braces have the value of their character, so the type itself is
    // printed.
    default: return std::string(1, static_cast<char>(token.type));
  }
}

// Holds one tokenizer that is opened again for each text, without Close in between. Open must
// therefore drop all state left from the text before.
class SceneTokenizerTest : public ::testing::Test {
 protected:
  // Opens a file holding `content`.
  void Open(const std::string& content) {
    const auto path = m_folder.Path() / "input.txt";
    WriteTextFile(path, content);
    // A failed ASSERT here leaves just this helper; the calling test goes on.
    ASSERT_TRUE(m_tokens.Open(path.string()));
  }
  // Every token of `content` up to and including the end.
  std::vector<std::string> Tokens(const std::string& content) {
    Open(content);
    // The first token is current after Open and would be lost if the loop started with NextToken.
    // The loop stops at 100 tokens, so a tokenizer that does not reach the end fails the
    // comparison instead of hanging.
    std::vector<std::string> tokens{Describe(m_tokens.Current())};
    while (m_tokens.Current().type != TokenEnd && tokens.size() < 100) tokens.push_back(Describe(m_tokens.NextToken()));
    return tokens;
  }

  TempTestFolder m_folder;
  SceneTokenizer m_tokens;
};

struct TokenCase {
  const char* name;
  std::string input;
  std::vector<std::string> tokens;
};

TEST_F(SceneTokenizerTest, ScansTokensAsTheFormatsDefineThem) {
  // 2047 characters are the most a token holds. One more turns the whole run into a TokenOther
  // that keeps the first 2047, and reading goes on after the run.
  const std::string letters2047(2047, 'q');
  const std::string letters2048(2048, 'q');
  const TokenCase cases[] = {
      {"empty file", "", {"end"}},
      {"white space and a comment", " \t\r\n\v\f /* note */ \n", {"end"}},
      {"keywords in any case", "Model MODEL model", {"id:model", "id:model", "id:model", "end"}},
      {"reals with exponents", "1.5e2 1.25e-1", {"real 1 150", "real 1 0.125", "end"}},
      {"signed numbers", "-0.5 -7 +3", {"real 0 -0.5", "int -7 -7", "int 3 3", "end"}},
      {"backslashes in strings", "\"C:\\maps\\wood.tga\"", {"str:C:/maps/wood.tga", "end"}},
      {"a string over two lines", "\"two\nlines\"", {"str:two\\x0Alines", "end"}},
      {"an empty comment", "/**/x", {"id:x", "end"}},
      {"a slash eats the next character", "a/b c", {"id:a", "id:c", "end"}},
      {"a comment ends at its first star", "/* a * b */", {"id:b", "other:*", "end"}},
      {"a brace as the last character", "model}", {"id:model", "}", "end"}},
      {"an exponent only after a point and in lower case", "1e3 2.5E3", {"int 1 1", "id:e3", "real 2 2.5", "id:e3", "end"}},
      {"an exponent without digits", "1.5ex", {"real 1 1.5", "id:x", "end"}},
      {"a sign alone", "- +x", {"int 0 0", "int 0 0", "id:x", "end"}},
      {"no digit before the point", ".5", {"other:.", "int 5 5", "end"}},
      {"identifiers start with a letter", "_a A_1b", {"other:_", "id:a", "id:a_1b", "end"}},
      {"brackets", "[]{}", {"[", "]", "{", "}", "end"}},
      {"bytes above 0x7F are punctuation", "\x80\xC3\xA9", {"other:\\x80", "other:\\xC3", "other:\\xA9", "end"}},
      {"a comment open at the end", "x /* open", {"id:x", "end"}},
      {"a point without digits", "3.", {"real 3 3", "end"}},
      // Runs a token cannot hold become one TokenOther.
      {"an identifier of 2047 characters", letters2047, {"id#2047", "end"}},
      {"an identifier of 2048 characters", letters2048 + " x", {"other#2047", "id:x", "end"}},
      {"a string of 2047 characters", "\"" + letters2047 + "\"", {"str#2047", "end"}},
      {"a string of 2048 characters", "\"" + letters2048 + "\" x", {"other#2047", "id:x", "end"}},
      {"a string without its closing quote", "\"open\n x", {"other:open\\x0A x", "end"}},
      {"the 32-bit range",
       "2147483647 2147483648 -2147483648 -2147483649",
       {"int 2147483647 2.14748365e+09", "other:", "int -2147483648 -2.14748365e+09", "other:", "end"}},
      {"a real whose integer part is too large", "99999999999.5 x", {"other:", "id:x", "end"}},
      {"a huge exponent", "1.0e999999999 x", {"other:", "id:x", "end"}},
      {"a huge negative exponent", "1.0e-999999999 0.0e999999999", {"real 1 0", "real 0 0", "end"}},
      {"an exponent beyond single precision", "1.0e39", {"other:", "end"}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(Tokens(c.input), c.tokens) << c.name;
  }
}

// The comparisons are exact on purpose. They repeat the order of the additions, which decides the
// last bit of the result.
TEST_F(SceneTokenizerTest, SumsFractionsInSinglePrecision) {
  Open("0.1 1.1 2.75 -12.5e1 1.0e38");
  EXPECT_EQ(m_tokens.Current().floatValue, 1.0f / 10.0f);
  EXPECT_EQ(m_tokens.NextToken().floatValue, 1.0f + 1.0f / 10.0f);
  // The digits after the point are summed first, 7/10 + 5/100, and the integer part 2 is added to
  // that sum.
  EXPECT_EQ(m_tokens.NextToken().floatValue, 2.0f + (7.0f / 10.0f + 5.0f / 100.0f));
  const SceneToken& scaled = m_tokens.NextToken();
  // The integer value is the part before the point, -12, and the exponent does not change it,
  // while the real value is -12.5 * 10 = -125.
  EXPECT_EQ(scaled.intValue, -12);
  EXPECT_EQ(scaled.floatValue, -125.0f);
  const SceneToken& large = m_tokens.NextToken();
  EXPECT_EQ(large.type, TokenReal);
  EXPECT_TRUE(std::isfinite(large.floatValue));
  // Compared as a ratio, because scaling up to 1e38 may round and an absolute tolerance would mean
  // nothing at this size.
  EXPECT_NEAR(large.floatValue / 1.0e38f, 1.0f, 1.0e-5f);
}

TEST_F(SceneTokenizerTest, HelpersConsumeOnlyWhatTheyAccept) {
  Open("3.0 3 \"s\" model { } skeleton [ 2.5 ] { meshgroup [ -1 ] {");
  I32 integer = 0;
  F32 real = 0.0f;
  std::string text;
  // The type decides, not the value: 3.0 is a real, so it is no integer even though it is whole.
  // The refused token stays current and the next two lines still find it.
  EXPECT_FALSE(m_tokens.ReadInt(integer));
  EXPECT_TRUE(m_tokens.IsType(TokenReal));
  EXPECT_FALSE(m_tokens.ReadString(text));
  EXPECT_TRUE(m_tokens.ReadFloat(real));
  EXPECT_EQ(real, 3.0f);
  EXPECT_TRUE(m_tokens.ReadFloat(real));  // an integer is a number too
  EXPECT_EQ(real, 3.0f);
  // The string is refused as a brace and stays current, so ReadString can take it afterwards.
  EXPECT_FALSE(m_tokens.Expect(TokenOpenBrace));
  EXPECT_TRUE(m_tokens.ReadString(text));
  EXPECT_EQ(text, "s");
  EXPECT_FALSE(m_tokens.IsKeyword("Model"));  // keywords are passed in lower case
  // A wrong keyword consumes nothing, which lets a reader try one block name after another.
  EXPECT_FALSE(m_tokens.BeginBlock("mesh"));
  EXPECT_TRUE(m_tokens.BeginBlock("model"));
  EXPECT_TRUE(m_tokens.ExpectClose());
  // A recognisable value, to show below that a refused count leaves the variable alone.
  U32 count = 7;
  // Refused at 2.5, after the keyword and '[' have been taken. Unlike a wrong keyword, this
  // failure cannot be undone by trying another block.
  EXPECT_FALSE(m_tokens.BeginArrayBlock("skeleton", count));
  EXPECT_EQ(count, 7u);
  EXPECT_TRUE(m_tokens.ReadFloat(real));  // '[' stayed consumed, 2.5 is current
  EXPECT_EQ(real, 2.5f);
  EXPECT_TRUE(m_tokens.Expect(TokenCloseSquare) && m_tokens.Expect(TokenOpenBrace));
  EXPECT_TRUE(m_tokens.BeginArrayBlock("meshgroup", count));
  // -1 becomes 4294967295, so the caller has to limit the count before using it as a size.
  EXPECT_EQ(count, 4294967295u);  // counts are taken unsigned
  EXPECT_TRUE(m_tokens.IsType(TokenEnd));
}

// Where reading stands: each token's line and column (comments, tabs and
// "\r\n" counted as the bytes they are), what the refusing step expected,
// the token found, and the blocks open around it, named by their first
// string.
TEST_F(SceneTokenizerTest, TellsWhereReadingStopsAndWhatItFound) {
  Open("/* one\n two */ light {\r\n\t\"Sun\" matrix3 { 1.5 x\n  } } \"open");
  auto at = [&] { return std::to_string(m_tokens.Position().line) + ":" + std::to_string(m_tokens.Position().column); };
  EXPECT_EQ(at(), "2:9");
  EXPECT_EQ(m_tokens.Expected(), "");
  EXPECT_EQ(m_tokens.OpenBlocks(), "");
  // The refusal records what was expected and leaves light current, so Found can name it and the
  // next BeginBlock succeeds.
  EXPECT_FALSE(m_tokens.BeginBlock("camera"));
  EXPECT_EQ(m_tokens.Expected(), "the keyword \"camera\"");
  EXPECT_EQ(m_tokens.Found(), "\"light\"");
  EXPECT_TRUE(m_tokens.BeginBlock("light"));
  EXPECT_EQ(m_tokens.Expected(), "");  // a consumed token forgets the refusal
  // The tab counts as one column, which puts the quote at column 2.
  EXPECT_EQ(at(), "3:2");
  EXPECT_EQ(m_tokens.OpenBlocks(), "light");
  std::string name;
  F32 value = 0.0f;
  I32 integer = 0;
  EXPECT_TRUE(m_tokens.ReadString(name) && m_tokens.BeginBlock("matrix3"));
  // light gets its name once the string has been read; matrix3 has no string and shows its keyword
  // alone.
  EXPECT_EQ(m_tokens.OpenBlocks(), "light \"Sun\" > matrix3");
  EXPECT_FALSE(m_tokens.ReadInt(integer));
  EXPECT_EQ(m_tokens.Expected(), "an integer");
  EXPECT_EQ(m_tokens.Found(), "1.5");
  EXPECT_TRUE(m_tokens.ReadFloat(value));
  // The previous position is where the consumed 1.5 started, and the current one is the x after
  // it.
  EXPECT_EQ(m_tokens.PreviousPosition().column, 18u);
  EXPECT_EQ(at(), "3:22");
  EXPECT_FALSE(m_tokens.ReadFloat(value));
  EXPECT_EQ(m_tokens.Expected(), "a number");
  EXPECT_EQ(m_tokens.Found(), "\"x\"");
  m_tokens.NextToken();
  EXPECT_EQ(at(), "4:3");
  EXPECT_TRUE(m_tokens.ExpectClose());
  // Closing matrix3 brings back the block around it with its name, so the names are kept for each
  // level.
  EXPECT_EQ(m_tokens.OpenBlocks(), "light \"Sun\"");
  EXPECT_FALSE(m_tokens.Expect(TokenOpenSquare));
  EXPECT_EQ(m_tokens.Expected(), "'['");
  EXPECT_TRUE(m_tokens.ExpectClose());
  EXPECT_EQ(m_tokens.OpenBlocks(), "");
  // With all blocks closed, the current token is the unclosed string, which Found describes by its
  // defect and not by its text.
  EXPECT_FALSE(m_tokens.ExpectClose());
  EXPECT_EQ(m_tokens.Found(), "a string without its closing quote");
  m_tokens.NextToken();
  EXPECT_EQ(m_tokens.Found(), "the end of the file");

  const std::pair<std::string, std::string> found[] = {
      {"\"text\"", "the string \"text\""},
      {"-7", "-7"},
      {"99999999999", "a number the format cannot hold"},
      {std::string(3000, 'a'), "a name or string longer than 2047 characters"},
      {"$", "\"$\""},
  };
  for (const auto& [content, shown] : found) {
    Open(content);
    // Found describes the current token even if no step has refused anything yet.
    EXPECT_EQ(m_tokens.Found(), shown);
  }
}

TEST_F(SceneTokenizerTest, OpensClosesAndCountsTheBytesLeft) {
  EXPECT_FALSE(m_tokens.Open((m_folder.Path() / "missing.txt").string()));
  Open("abc def");
  EXPECT_EQ(m_tokens.InputSize(), 7u);
  // A range, because the blank after "abc" may or may not have been taken when that token is
  // complete.
  EXPECT_LE(m_tokens.BytesLeft(), 4u);  // "def" at most, and the blank
  EXPECT_GE(m_tokens.BytesLeft(), 3u);
  m_tokens.NextToken();
  EXPECT_EQ(m_tokens.BytesLeft(), 0u);
  // Closing a second time gives the same answer, so callers need not remember whether they have
  // closed already.
  EXPECT_FALSE(m_tokens.Close());
  EXPECT_FALSE(m_tokens.Close());
}

TEST_F(SceneTokenizerTest, ReadsTokensAcrossItsBuffer) {
  // A number that straddles the first 64 KiB, then many small tokens.
  std::string content(65534, ' ');
  // 65534 blanks leave room for two bytes in the first 65536, so "12" is in one buffer and "345"
  // in the next.
  content += "12345";
  // 20000 words of five bytes make 100000 bytes, enough to cross a further buffer edge among small
  // tokens.
  for (int i = 0; i < 20000; ++i) content += " ab12";
  Open(content);
  EXPECT_EQ(Describe(m_tokens.Current()), "int 12345 12345");
  int identifiers = 0;
  while (m_tokens.NextToken().type == TokenIdentifier) ++identifiers;
  EXPECT_EQ(identifiers, 20000);
  EXPECT_TRUE(m_tokens.IsType(TokenEnd));

  // Reals and exponents read the same wherever the buffer splits their
  // digits, and the token after them starts where it stands.
  const std::string reals = "-3.1415926e12 7";
  // Read from the start of a file, where no edge splits the number; the split readings must equal
  // this one.
  const std::vector<std::string> whole = Tokens(reals);
  // The real is 13 characters long, so 1 to 12 put the edge after each character but the last.
  // These offsets rest on a 64 KiB buffer; with another size the loop would pass without testing a
  // split.
  for (std::size_t split = 1; split < 13; ++split) {
    SCOPED_TRACE(split);
    Open(std::string(65536 - split, ' ') + reals);
    EXPECT_EQ(Describe(m_tokens.Current()), whole[0]);
    EXPECT_EQ(Describe(m_tokens.NextToken()), whole[1]);
    // The real starts at 65536 - split, and the 7 follows after its 13 characters and one blank,
    // hence 14.
    EXPECT_EQ(m_tokens.Offset(), 65536 - split + 14);
  }
}

}  // namespace

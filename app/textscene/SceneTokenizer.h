#pragma once
// The lexer of the two text scene formats. It always holds exactly one current
// token, which the readers inspect and consume: an operation that finds what
// it expects consumes the token and scans the next one; one that does not
// returns false, leaves the token in place and prints nothing.
//
// Lexical rules, kept as the formats define them:
// - A comment opens with "/*" and ends at its first '*'; the character after
//   that '*' goes with it. A '/' that opens no comment is dropped together
//   with the character after it.
// - Identifiers (a letter, then letters, digits and '_') are lower-cased.
// - A number is an optional sign and digits; with a '.' it is a real, which
//   may carry an exponent written with a lower-case 'e' ("1e3" is the integer
//   1 and then the identifier "e3"). A sign alone is the integer 0.
// - Strings run between double quotes, may span lines, and have every '\'
//   turned into '/'.
// A run that a token cannot hold (an identifier or string over 2047
// characters, a string without its closing quote, an integer part outside the
// 32-bit range, an exponent whose value is not finite) becomes one
// TokenOther, so whatever expected it fails.
//
// For the lines that say where reading stopped, the tokenizer knows the line
// and column of the current token, what the last operation that refused it
// expected, and the blocks open around it (each a keyword and '{', named by
// the first string read inside it).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IFXDataTypes.h"

enum SceneTokenType : int {
  TokenIdentifier = 300,
  TokenInteger = 301,
  TokenReal = 302,
  TokenString = 303,
  TokenEnd = 304,
  TokenOther = 305,
  // The four brackets take their character code.
  TokenOpenSquare = '[',
  TokenCloseSquare = ']',
  TokenOpenBrace = '{',
  TokenCloseBrace = '}',
};

// Where a token starts: line and column counted from 1 (a column is a byte).
struct ScenePosition {
  U32 line = 1;
  U32 column = 1;
};

struct SceneToken {
  int type = TokenOther;
  I32 intValue = 0;      // a number's value (a real's signed integer part)
  F32 floatValue = 0.0f; // a number's value
  std::string text;      // identifier, string or punctuation; empty for numbers
};

class SceneTokenizer {
 public:
  // The most characters an identifier or a string may hold.
  static constexpr std::size_t kMaxTextLength = 2047;

  SceneTokenizer();
  ~SceneTokenizer();
  SceneTokenizer(const SceneTokenizer&) = delete;
  SceneTokenizer& operator=(const SceneTokenizer&) = delete;

  // Opens the file for reading and scans its first token; false when it
  // cannot be opened (a file already open is closed first).
  bool Open(const std::string& path);
  // Closes the file when one is open; a second call does nothing. Returns
  // the open flag as it is afterwards (false).
  bool Close();

  // Scans the next token and returns it.
  const SceneToken& NextToken();
  const SceneToken& Current() const { return m_token; }

  bool IsType(int type) const { return m_token.type == type; }
  // On a token of that type: scans the next one, true.
  bool Expect(int type);
  bool ExpectClose() { return Expect(TokenCloseBrace); }
  // The current token is the identifier `word` (lower case).
  bool IsKeyword(const char* word) const;
  bool AcceptKeyword(const char* word);
  // The keyword, then '{'.
  bool BeginBlock(const char* word);
  // The keyword, '[', an integer, ']', '{'; stops at the first step that
  // fails (the steps before it stay consumed). The integer is taken as a
  // 32-bit unsigned count.
  bool BeginArrayBlock(const char* word, U32& count);
  // An integer or a real.
  bool ReadFloat(F32& value);
  // An integer only.
  bool ReadInt(I32& value);
  bool ReadString(std::string& value);

  // The file's size and the bytes not read yet, for bounding counts.
  U64 InputSize() const { return m_size; }
  U64 BytesLeft() const { return m_size > m_consumed ? m_size - m_consumed : 0; }

  // ---- Where reading stands, for the lines that tell a failure

  ScenePosition Position() const { return m_tokenAt; }
  // Where the token consumed last starts (the current one's before any).
  ScenePosition PreviousPosition() const { return m_previousAt; }
  // Records that `what` was expected at the current token (the keyword's
  // name follows when `keyword` is given); forgotten when a token is
  // consumed. The operations above record their own refusals.
  void Miss(const char* what, const char* keyword = nullptr);
  // What was expected at the current token ("a number", "'}'", "the keyword
  // "point3"""); empty when nothing refused it.
  std::string Expected() const;
  // The current token as the lines show it: "\"abc\"", "12", "the string
  // \"x\"", "the end of the file".
  std::string Found() const;
  // The blocks open around the current token, outermost first:
  // "light \"Sun\" > matrix3 > point3"; empty at the top level.
  std::string OpenBlocks() const;

 private:
  struct OpenBlock {
    const char* keyword = nullptr;
    std::string name;
    bool named = false;
  };

  void Advance();
  void SkipSpaceAndComments();
  void ScanIdentifier();
  void ScanString();
  void ScanNumber();
  void ScanPunctuation();

  bool m_opened = false;
  std::FILE* m_file = nullptr;
  // The tokenizer reads through a buffer of its own.
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_position = 0;
  std::size_t m_filled = 0;
  bool m_atEnd = false;
  int m_current = -1;  // the character last read as 0..255; -1 at the end
  U64 m_size = 0;
  U64 m_consumed = 0;
  SceneToken m_token;
  // Where m_current stands, and where the current token starts.
  U32 m_line = 1;
  U32 m_column = 0;
  ScenePosition m_tokenAt;
  ScenePosition m_previousAt;
  const char* m_missWhat = nullptr;
  const char* m_missKeyword = nullptr;
  const char* m_lastKeyword = nullptr;
  bool m_unclosedString = false;  // the current TokenOther is a string without its closing quote
  std::vector<OpenBlock> m_blocks;  // reused: only the first m_depth are open
  std::size_t m_depth = 0;
};

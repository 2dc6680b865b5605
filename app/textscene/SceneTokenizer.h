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

  // The byte offsets of the current token and of the one consumed last (the
  // current one's before any), and their positions: found by reading the
  // file again, so only lines that tell a problem ask.
  U64 Offset() const { return m_tokenOffset; }
  U64 PreviousOffset() const { return m_previousOffset; }
  ScenePosition PositionAt(U64 offset) const;
  ScenePosition Position() const { return PositionAt(m_tokenOffset); }
  ScenePosition PreviousPosition() const { return PositionAt(m_previousOffset); }
  // Records that `what` was expected at the current token (the keyword's
  // name follows when `keyword` is given); forgotten when a token is
  // consumed. The operations above record their own refusals.
  [[gnu::cold, gnu::noinline]] void Miss(const char* what, const char* keyword = nullptr);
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
  template <class Take>
  void TakeDigits(Take take);
  void ScanPunctuation();
  // Records the refusal of Expect(type); out of the way of the tokens that fit.
  [[gnu::cold, gnu::noinline]] void MissType(int type);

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
  // The file, and the byte offsets of the current and the last consumed
  // token.
  std::string m_path;
  U64 m_tokenOffset = 0;
  U64 m_previousOffset = 0;
  // The last position found: later ones count on from it, so lines that
  // come in the order of the file read it once in all.
  mutable U64 m_countedOffset = 0;
  mutable ScenePosition m_counted;
  // A refusal counts for the token at its offset only, so nothing need be
  // cleared as tokens go by.
  static constexpr U64 kNowhere = ~U64{0};
  const char* m_missWhat = nullptr;
  const char* m_missKeyword = nullptr;
  U64 m_missOffset = kNowhere;
  const char* m_lastKeyword = nullptr;
  U64 m_unclosedOffset = kNowhere;  // a TokenOther there is a string without its closing quote
  std::vector<OpenBlock> m_blocks;  // reused: only the first m_depth are open
  std::size_t m_depth = 0;
};

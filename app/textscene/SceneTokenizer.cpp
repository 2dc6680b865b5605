/*
 * Turns a text scene file into tokens, staying one character and one token ahead of the caller.
 * Advance moves bytes from the buffer into m_current, NextToken skips blanks and comments and
 * picks a scanner by that character, and the operations that expect something test the current
 * token and consume it only when it fits. Open must come first, as it loads the first character
 * and then the first token. Byte offsets, the stack of open blocks and the last refusal are noted
 * on the way for messages; line and column are worked out later by reading the file again.
 */
#include "SceneTokenizer.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

// ASCII classes only: bytes from 0x80 up are neither letters, digits nor
// white space.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char Lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

}  // namespace

SceneTokenizer::SceneTokenizer() = default;

SceneTokenizer::~SceneTokenizer() { Close(); }

bool SceneTokenizer::Open(const std::string& path) {
  Close();
  m_file = std::fopen(path.c_str(), "r");
  if (!m_file) return false;
  if (!m_buffer) m_buffer = std::make_unique<char[]>(kBufferSize);
  m_position = m_filled = 0;
  m_atEnd = false;
  m_consumed = 0;
  m_size = 0;
  m_current = -1;
  m_path = path;
  m_depth = 0;
  m_lastKeyword = nullptr;
  m_tokenOffset = 0;
  // The texts of an earlier refusal may stay in place: Expected() ignores them while the offset
  // matches no token.
  m_missOffset = kNowhere;
  m_unclosedOffset = kNowhere;
  m_countedOffset = 0;
  m_counted = ScenePosition();
  // The size serves only to bound counts. When the file cannot be sought it stays 0, BytesLeft()
  // is then 0 too, and a reader that checks its counts against it accepts empty arrays only.
  if (std::fseek(m_file, 0, SEEK_END) == 0) {
    const long size = std::ftell(m_file);
    if (size > 0) m_size = static_cast<U64>(size);
    std::rewind(m_file);
  }
  m_token.text.reserve(kMaxTextLength + 1);
  // The scanners start from a loaded m_current, so the first character has to be read before the
  // first token.
  Advance();
  NextToken();
  m_opened = true;
  return true;
}

bool SceneTokenizer::Close() {
  if (m_opened && m_file) std::fclose(m_file);
  m_file = nullptr;
  m_opened = false;
  return m_opened;
}

void SceneTokenizer::Advance() {
  // Also true right after Open, so the first call fills the buffer. An empty read sets m_atEnd,
  // after which further calls leave m_current at -1 and do not touch the file.
  if (m_position == m_filled) {
    m_filled = m_atEnd || !m_file ? 0 : std::fread(m_buffer.get(), 1, kBufferSize, m_file);
    m_position = 0;
    if (m_filled == 0) {
      m_atEnd = true;
      m_current = -1;
      return;
    }
  }
  // The unsigned cast keeps byte 0xFF at 255; as a signed char it would be the -1 that marks the
  // end.
  m_current = static_cast<unsigned char>(m_buffer[m_position++]);
  ++m_consumed;
}

const SceneToken& SceneTokenizer::NextToken() {
  // TokenOther stands until a scanner succeeds, so a scanner that gives up simply returns.
  m_token.type = TokenOther;
  m_token.intValue = 0;
  m_token.floatValue = 0.0f;
  m_token.text.clear();
  m_previousOffset = m_tokenOffset;
  SkipSpaceAndComments();
  // m_consumed already counts the character held in m_current, so the token starts one byte back:
  // with the first byte loaded the count is 1 and the offset 0. At the end no character is held.
  m_tokenOffset = m_consumed - (m_atEnd ? 0 : 1);
  if (m_atEnd) {
    m_token.type = TokenEnd;
  } else if (IsLetter(m_current)) {
    ScanIdentifier();
  } else if (m_current == '"') {
    ScanString();
  } else if (IsDigit(m_current) || m_current == '+' || m_current == '-') {
    ScanNumber();
  } else {
    ScanPunctuation();
  }
  return m_token;
}

void SceneTokenizer::SkipSpaceAndComments() {
  for (;;) {
    if (!IsSpace(m_current) && m_current != '/') return;
    if (m_atEnd) return;
    if (m_current == '/') {
      Advance();
      if (m_current == '*') {
        do {
          Advance();
        } while (m_current != '*' && !m_atEnd);
        Advance();  // the character after the '*', whatever it is
      }
    }
    Advance();
  }
}

void SceneTokenizer::ScanIdentifier() {
  // The count runs on past the limit while the text stops growing, so an overlong name is consumed
  // whole and becomes one token.
  std::size_t length = 0;
  while (IsLetter(m_current) || IsDigit(m_current) || m_current == '_') {
    if (length++ < kMaxTextLength) m_token.text += Lower(m_current);
    Advance();
  }
  m_token.type = length <= kMaxTextLength ? TokenIdentifier : TokenOther;
}

void SceneTokenizer::ScanString() {
  Advance();
  std::size_t length = 0;
  while (!m_atEnd && m_current != '"') {
    if (length++ < kMaxTextLength) m_token.text += m_current == '\\' ? '/' : static_cast<char>(m_current);
    Advance();
  }
  if (m_atEnd) {  // no closing quote: TokenOther up to the end
    m_unclosedOffset = m_tokenOffset;
    return;
  }
  Advance();
  m_token.type = length <= kMaxTextLength ? TokenString : TokenOther;
}

// Feeds `take` each digit from the current character on, up to the first
// other character. The digits still in the buffer are read from it directly
// rather than a call per character; Advance then reads the one after them,
// refilling the buffer when they reach its end.
template <class Take>
void SceneTokenizer::TakeDigits(Take take) {
  // Goes round again only when the digits run on into a refilled buffer.
  while (IsDigit(m_current)) {
    take(m_current - '0');
    const char* const buffer = m_buffer.get();
    std::size_t position = m_position;
    while (position != m_filled && IsDigit(static_cast<unsigned char>(buffer[position]))) {
      take(buffer[position] - '0');
      ++position;
    }
    // These digits bypassed Advance, so they are counted here; otherwise token offsets and
    // BytesLeft() would be off.
    m_consumed += position - m_position;
    m_position = position;
    Advance();
  }
}

// Builds the integer part exactly in 64 bits and the fraction in single precision. "-12.5e1" gives
// magnitude 12, sum 0.5, value 12.5 and then 125, so floatValue is -125 while intValue is -12.
void SceneTokenizer::ScanNumber() {
  const int sign = m_current == '-' ? -1 : 1;
  if (m_current == '-' || m_current == '+') Advance();
  // The magnitude may exceed the 32-bit range by one: -2147483648 fits.
  constexpr I64 kLimit = static_cast<I64>(std::numeric_limits<I32>::max()) + 1;
  I64 magnitude = 0;
  bool fits = true;
  TakeDigits([&](int digit) {
    // Adding stops once the limit is passed, so a long run of digits cannot overflow the I64, yet
    // the digits are still consumed.
    if (fits) {
      magnitude = magnitude * 10 + digit;
      fits = magnitude <= kLimit;
    }
  });
  fits = fits && (sign < 0 || magnitude < kLimit);
  const I32 integer = fits ? static_cast<I32>(sign * magnitude) : 0;
  if (m_current != '.') {
    if (!fits) return;
    m_token.type = TokenInteger;
    m_token.intValue = integer;
    m_token.floatValue = static_cast<F32>(sign * magnitude);
    return;
  }
  // Fraction: every partial result in single precision.
  Advance();
  F32 sum = 0.0f;
  F32 divisor = 10.0f;
  TakeDigits([&](int digit) {
    sum = sum + static_cast<F32>(digit) / divisor;
    divisor = divisor * 10.0f;
  });
  F32 value = static_cast<F32>(magnitude) + sum;
  if (m_current == 'e') {
    Advance();
    const bool negative = m_current == '-';
    if (m_current == '-' || m_current == '+') Advance();
    U64 count = 0;
    TakeDigits([&](int digit) {
      // Below 2^40 one more digit cannot wrap the U64, and a count that large takes any nonzero
      // value to 0 or infinity.
      if (count < (U64{1} << 40)) count = count * 10 + static_cast<U64>(digit);
    });
    // Ten at a time; once the value is 0 or infinite it stays so.
    for (U64 i = 0; i < count && value != 0.0f && std::isfinite(value); ++i) {
      value = negative ? value / 10.0f : value * 10.0f;
    }
  }
  // The whole number is consumed but its text is empty, which is how Found() recognises a number
  // that does not fit.
  if (!fits || !std::isfinite(value)) return;
  m_token.type = TokenReal;
  m_token.intValue = integer;
  // The sign comes last, so "-0.5" keeps it although its integer part is 0.
  m_token.floatValue = static_cast<F32>(sign) * value;
}

void SceneTokenizer::ScanPunctuation() {
  const int c = m_current;
  m_token.type = c == '[' || c == ']' || c == '{' || c == '}' ? c : TokenOther;
  m_token.text.assign(1, static_cast<char>(c));
  Advance();
}

void SceneTokenizer::MissType(int type) {
  Miss(type == TokenOpenBrace ? "'{'" : type == TokenCloseBrace ? "'}'" : type == TokenOpenSquare ? "'['"
       : type == TokenCloseSquare ? "']'" : "another token");
}

bool SceneTokenizer::Expect(int type) {
  if (m_token.type != type) {
    MissType(type);
    return false;
  }
  // The block takes the last accepted keyword. In "keys [3] {" that is still "keys", as the
  // brackets and the integer leave m_lastKeyword alone.
  if (type == TokenOpenBrace) {
    if (m_depth == m_blocks.size()) m_blocks.emplace_back();
    OpenBlock& block = m_blocks[m_depth++];
    block.keyword = m_lastKeyword;
    block.named = false;  // its name is set when it gets one
  } else if (type == TokenCloseBrace && m_depth > 0) {
    --m_depth;
  }
  NextToken();
  return true;
}

bool SceneTokenizer::IsKeyword(const char* word) const {
  return m_token.type == TokenIdentifier && m_token.text == word;
}

bool SceneTokenizer::AcceptKeyword(const char* word) {
  if (!IsKeyword(word)) {
    Miss("the keyword", word);
    return false;
  }
  // Only the pointer is kept, here and in Miss, so the word must outlive the block it names.
  m_lastKeyword = word;
  NextToken();
  return true;
}

bool SceneTokenizer::BeginBlock(const char* word) { return AcceptKeyword(word) && Expect(TokenOpenBrace); }

bool SceneTokenizer::BeginArrayBlock(const char* word, U32& count) {
  I32 value = 0;
  if (!AcceptKeyword(word) || !Expect(TokenOpenSquare) || !ReadInt(value)) return false;
  // A written -1 becomes 4294967295, so callers have to bound the count before they allocate by
  // it.
  count = static_cast<U32>(value);
  return Expect(TokenCloseSquare) && Expect(TokenOpenBrace);
}

bool SceneTokenizer::ReadFloat(F32& value) {
  if (m_token.type != TokenInteger && m_token.type != TokenReal) {
    Miss("a number");
    return false;
  }
  value = m_token.floatValue;
  NextToken();
  return true;
}

bool SceneTokenizer::ReadInt(I32& value) {
  if (m_token.type != TokenInteger) {
    Miss("an integer");
    return false;
  }
  value = m_token.intValue;
  NextToken();
  return true;
}

bool SceneTokenizer::ReadString(std::string& value) {
  if (m_token.type != TokenString) {
    Miss("a string in double quotes");
    return false;
  }
  // Copied before NextToken, which clears the token's text.
  value = m_token.text;
  if (m_depth > 0 && !m_blocks[m_depth - 1].named) {
    m_blocks[m_depth - 1].name = value;
    m_blocks[m_depth - 1].named = true;
  }
  NextToken();
  return true;
}

// ---------------------------------------------------------------------------
// Where reading stands

ScenePosition SceneTokenizer::PositionAt(U64 offset) const {
  // Counting only runs forward, so an earlier offset starts again from the top of the file.
  if (offset < m_countedOffset) {
    m_countedOffset = 0;
    m_counted = ScenePosition();
  }
  ScenePosition at = m_counted;
  std::FILE* file = std::fopen(m_path.c_str(), "r");
  if (!file || fseeko(file, static_cast<off_t>(m_countedOffset), SEEK_SET) != 0) {
    if (file) std::fclose(file);
    return at;
  }
  for (U64 i = m_countedOffset; i < offset; ++i) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  std::fclose(file);
  m_countedOffset = offset;
  m_counted = at;
  return at;
}

void SceneTokenizer::Miss(const char* what, const char* keyword) {
  m_missWhat = what;
  m_missKeyword = keyword;
  m_missOffset = m_tokenOffset;
}

std::string SceneTokenizer::Expected() const {
  if (!m_missWhat || m_missOffset != m_tokenOffset) return std::string();
  std::string expected = m_missWhat;
  if (m_missKeyword) expected += std::string(" \"") + m_missKeyword + "\"";
  return expected;
}

std::string SceneTokenizer::Found() const {
  constexpr std::size_t kShown = 60;
  const std::string text = m_token.text.size() > kShown ? m_token.text.substr(0, kShown) + "..." : m_token.text;
  switch (m_token.type) {
    case TokenEnd: return "the end of the file";
    case TokenString: return "the string \"" + text + "\"";
    case TokenInteger: return std::to_string(m_token.intValue);
    case TokenReal: {
      char number[32];
      std::snprintf(number, sizeof number, "%g", static_cast<double>(m_token.floatValue));
      return number;
    }
    default: break;
  }
  if (m_token.type == TokenOther) {
    // The order matters: an unclosed string may have an empty or a long text, so it is ruled out
    // before the text is used to tell the other cases apart.
    if (m_unclosedOffset == m_tokenOffset) return "a string without its closing quote";
    if (text.empty()) return "a number the format cannot hold";
    if (m_token.text.size() > 1) return "a name or string longer than " + std::to_string(kMaxTextLength) + " characters";
  }
  return "\"" + text + "\"";
}

std::string SceneTokenizer::OpenBlocks() const {
  std::string blocks;
  for (std::size_t i = 0; i < m_depth; ++i) {
    if (i > 0) blocks += " > ";
    blocks += m_blocks[i].keyword ? m_blocks[i].keyword : "a block";
    if (m_blocks[i].named) blocks += " \"" + m_blocks[i].name + "\"";
  }
  return blocks;
}

// KMLConverter: the texts of the documents (colours, numbers, index lists,
// number lists, matrices).

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "KMLConverter.h"

namespace {

bool IsDelimiter(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Calls visit(first, last) for each run of characters between the
// delimiters " \n\t\r".
template <class Visit>
void ForEachToken(const char* text, Visit visit) {
  const char* p = text ? text : "";
  while (*p) {
    while (IsDelimiter(*p)) ++p;
    if (!*p) break;
    const char* first = p;
    while (*p && !IsDelimiter(*p)) ++p;
    visit(first, p);
  }
}

// The runtime's atof of the token (its longest leading number, 0 for none),
// read directly when the whole token is a plain decimal number.
double DecimalOf(const char* first, const char* last) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc() && end == last) return value;
  const std::string token(first, last);
  return std::strtod(token.c_str(), nullptr);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The leading decimal integer of the token as atoi reads it (blanks, a sign,
// digits; 0 for none), or -1 when it lies outside the 32-bit range.
I32 IndexOf(const char* first, const char* last) {
  while (first != last && IsBlank(*first)) ++first;
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  long long value = 0;
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<I32>::max()) + 1;
  for (; first != last && *first >= '0' && *first <= '9'; ++first) {
    value = value * 10 + (*first - '0');
    if (value > kLimit) return -1;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<I32>::min() || value > std::numeric_limits<I32>::max()) return -1;
  return static_cast<I32>(value);
}

// Up to `count` floats as sscanf's "%f" reads them in a row; stops at the
// first text that is no number.
U32 ReadFloats(const char* text, F32* values, U32 count) {
  const char* p = text ? text : "";
  for (U32 i = 0; i < count; ++i) {
    char* end = nullptr;
    const F32 value = std::strtof(p, &end);
    if (end == p) return i;
    values[i] = value;
    p = end;
  }
  return count;
}

}  // namespace

// Text by text, as the line that tells a colour's non-numbers says: a
// decimal comma ends one component, not the colour.
Vector4 KMLConverter::ParseColor(const char* text) {
  F32 rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  U32 filled = 0;
  ForEachToken(text, [&](const char* first, const char* last) {
    if (filled == 4) return;
    const std::string token(first, last);
    rgba[filled++] = std::strtof(token.c_str(), nullptr);
  });
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

F32 KMLConverter::ParseFloat(const char* text) {
  F32 value = 0.0f;
  ReadFloats(text, &value, 1);
  return value;
}

void KMLConverter::ParseIndexList(I32 vertexOffset, I32 normalOffset, I32 texCoordOffset, U32 inputCount,
                                  const char* text, std::vector<IndexTriple>& corners) {
  if (inputCount == 0) return;
  U32 position = 0;
  ForEachToken(text, [&](const char* first, const char* last) {
    if (position == 0) corners.emplace_back();
    IndexTriple& corner = corners.back();
    const I32 offset = static_cast<I32>(position);
    if (offset == vertexOffset || offset == normalOffset || offset == texCoordOffset) {
      const I32 index = IndexOf(first, last);
      if (offset == vertexOffset) corner.vertex = index;
      if (offset == normalOffset) corner.normal = index;
      if (offset == texCoordOffset) corner.texCoord = index;
    }
    position = position + 1 == inputCount ? 0 : position + 1;
  });
}

void KMLConverter::ParseCountList(const char* text, std::vector<U32>& counts) {
  ForEachToken(text, [&](const char* first, const char* last) {
    counts.push_back(static_cast<U32>(std::max<I32>(IndexOf(first, last), 0)));
  });
}

ColladaFace KMLConverter::MakeFace(const IndexTriple& t0, const IndexTriple& t1, const IndexTriple& t2) {
  ColladaFace face;
  const IndexTriple* corners[3] = {&t0, &t1, &t2};
  for (U32 k = 0; k < 3; ++k) {
    face.position[k] = corners[k]->vertex;
    face.normal[k] = corners[k]->normal;
    face.texCoord[k] = corners[k]->texCoord;
  }
  return face;
}

void KMLConverter::ParseVector3List(const char* text, std::vector<Vector3>& list) {
  F32 run[3];
  U32 filled = 0;
  ForEachToken(text, [&](const char* first, const char* last) {
    run[filled++] = static_cast<F32>(DecimalOf(first, last));
    if (filled == 3) {
      list.push_back({run[0], run[1], run[2]});
      filled = 0;
    }
  });
}

void KMLConverter::ParseVector2List(const char* text, std::vector<TexCoordPair>& list) {
  F32 run[2];
  U32 filled = 0;
  ForEachToken(text, [&](const char* first, const char* last) {
    run[filled++] = static_cast<F32>(DecimalOf(first, last));
    if (filled == 2) {
      list.push_back({run[0], run[1]});
      filled = 0;
    }
  });
}

NonNumbers KMLConverter::FindNonNumbers(const char* text) {
  NonNumbers found;
  ForEachToken(text, [&](const char* first, const char* last) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (end == last && error != std::errc::invalid_argument) return;
    const std::string token(first, last);
    char* stop = nullptr;
    std::strtod(token.c_str(), &stop);
    if (stop == token.c_str() + token.size()) return;
    if (found.count++ == 0) found.first = token;
  });
  return found;
}

IFXRESULT KMLConverter::ParseMatrix(Matrix4x4& matrix, const char* text) {
  U32 token = 0;
  ForEachToken(text, [&](const char* first, const char* last) {
    if (token < 16) matrix.At(token / 4, token % 4) = static_cast<F32>(DecimalOf(first, last));
    ++token;
  });
  return IFX_SUCCESS;
}

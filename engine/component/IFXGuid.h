#pragma once
// Class and interface identifiers: 16-byte GUIDs (a 32-bit word, two 16-bit
// words and eight bytes, all little-endian), written in code in their usual
// text form so they can be compared against documents by eye.

#include <array>

#include "IFXDataTypes.h"

struct IFXGUID {
  U32 data1 = 0;
  U16 data2 = 0;
  U16 data3 = 0;
  std::array<U8, 8> data4{};

  constexpr IFXGUID() = default;
  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; a malformed text does not compile.
  consteval explicit IFXGUID(const char (&text)[37]) {
    data1 = static_cast<U32>(Hex(text, 0, 8));
    Dash(text, 8);
    data2 = static_cast<U16>(Hex(text, 9, 4));
    Dash(text, 13);
    data3 = static_cast<U16>(Hex(text, 14, 4));
    Dash(text, 18);
    data4[0] = static_cast<U8>(Hex(text, 19, 2));
    data4[1] = static_cast<U8>(Hex(text, 21, 2));
    Dash(text, 23);
    for (int i = 0; i < 6; ++i) data4[2 + i] = static_cast<U8>(Hex(text, 24 + 2 * i, 2));
  }

  // The 16 bytes as stored, read back as four little-endian 32-bit words.
  constexpr std::array<U32, 4> Words() const {
    auto word = [this](int first) {
      U32 w = 0;
      for (int i = 3; i >= 0; --i) w = (w << 8) | data4[first + i];
      return w;
    };
    return {data1, static_cast<U32>(data2) | (static_cast<U32>(data3) << 16), word(0), word(4)};
  }

  friend constexpr bool operator==(const IFXGUID&, const IFXGUID&) = default;

 private:
  static consteval U32 HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<U32>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<U32>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<U32>(c - 'A' + 10);
    throw "identifier text holds a character that is not a hex digit";
  }
  static consteval U64 Hex(const char (&text)[37], int first, int count) {
    U64 value = 0;
    for (int i = 0; i < count; ++i) value = (value << 4) | HexDigit(text[first + i]);
    return value;
  }
  static consteval void Dash(const char (&text)[37], int at) {
    if (text[at] != '-') throw "identifier text lacks a dash";
  }
};

using IFXCID = IFXGUID;
using IFXIID = IFXGUID;

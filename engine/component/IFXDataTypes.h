#pragma once
// Fixed-size value types of the engine and of the files it writes.

#include <cstddef>
#include <cstdint>

using U8 = std::uint8_t;
using U16 = std::uint16_t;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using I8 = std::int8_t;
using I16 = std::int16_t;
using I32 = std::int32_t;
using I64 = std::int64_t;
using F32 = float;
using F64 = double;
using IFXCHAR = char16_t;  // wide text is UTF-16 on every platform

static_assert(sizeof(F32) == 4 && sizeof(F64) == 8);

// The scene tokenizer on any bytes: every token until the end, each token's
// reading operations tried on it.

#include <cstdint>

#include "FuzzKit.h"
#include "SceneTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrivateFolder folder;
  const auto path = folder / "scene.brx";
  fuzz::WriteFile(path, std::span(data, size));
  SceneTokenizer tokens;
  if (!tokens.Open(path.string())) return 0;
  // Every call either consumes a token or leaves it; the loop stops at the
  // end or after one pass more tokens than the input has bytes.
  for (std::size_t steps = 0; !tokens.IsType(TokenEnd) && steps <= size + 1; ++steps) {
    F32 real = 0;
    I32 integer = 0;
    U32 count = 0;
    std::string text;
    switch (steps % 4) {
      case 0: tokens.ReadFloat(real); break;
      case 1: tokens.ReadInt(integer); break;
      case 2: tokens.ReadString(text); break;
      default: tokens.BeginArrayBlock("vertexweights", count); break;
    }
    if (tokens.BytesLeft() > tokens.InputSize()) __builtin_trap();
    tokens.NextToken();
  }
  if (!tokens.IsType(TokenEnd)) __builtin_trap();  // more tokens than bytes
  tokens.Close();
  return 0;
}

// The TGA reader on any bytes; what it reads must be a whole picture, and
// writing it back and reading that gives the same picture.

#include <cstdint>
#include <cstdlib>

#include "FuzzKit.h"
#include "TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrivateFolder folder;
  fuzz::WriteFile(folder / "t.tga", std::span(data, size));
  TgaImage image;
  if (!image.Read((folder / "t.tga").string())) {
    if (image.width != 0 || image.height != 0 || image.channels != 0 || !image.pixels.empty()) std::abort();
    return 0;
  }
  if (image.channels != 3 && image.channels != 4) std::abort();
  if (U64{image.width} * image.height * image.channels != image.pixels.size()) std::abort();
  if (!image.Write((folder / "again.tga").string())) std::abort();
  TgaImage again;
  if (!again.Read((folder / "again.tga").string()) || again.pixels != image.pixels || again.width != image.width ||
      again.height != image.height || again.channels != image.channels)
    std::abort();
  return 0;
}

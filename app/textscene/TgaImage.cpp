/*
 * Moves pictures between TGA files on disk and the packed pixel buffer in memory. Reading measures
 * the file, checks the header against that length, and only then allocates and loads the pixels,
 * converting colour and row order in place. Writing converts a copy, so the image itself stays
 * unchanged. A read that fails empties the image and keeps the reason, so no partial picture is
 * left behind.
 */
#include "TgaImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr U8 kTrueColour = 2;
constexpr U8 kTopRowFirst = 0x20;  // image descriptor: origin at the top

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

U32 ReadU16(const U8* bytes) { return static_cast<U32>(bytes[0]) | static_cast<U32>(bytes[1]) << 8; }

// The file's length; false when it cannot be found.
bool LengthOf(std::FILE* file, U64& length) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  // Back to the start, because the header read that follows continues from the position left here.
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  length = static_cast<U64>(end);
  return true;
}

// Red and blue trade places in every pixel: the file's blue, green, red
// (alpha) order is the image's red, green, blue (alpha) and back.
void SwapRedAndBlue(std::vector<U8>& pixels, U32 channels) {
  for (std::size_t i = 0; i + 2 < pixels.size(); i += channels) std::swap(pixels[i], pixels[i + 2]);
}

void ReverseRows(std::vector<U8>& pixels, std::size_t rowBytes, U32 height) {
  // Swaps from both ends inward: of 5 rows, 0 and 4, then 1 and 3 trade places and row 2 stays.
  // The height must be at least 1, or height - 1 wraps around.
  for (U32 top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                     pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                     pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
  }
}

}  // namespace

void TgaImage::Free() {
  width = height = channels = 0;
  pixels.clear();
  pixels.shrink_to_fit();
}

bool TgaImage::Allocate(U32 newWidth, U32 newHeight, U32 newChannels) {
  Free();
  if (newWidth < 1 || newHeight < 1 || (newChannels != 3 && newChannels != 4)) return false;
  try {
    pixels.assign(static_cast<std::size_t>(newWidth) * newHeight * newChannels, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Set only once the memory is held, so a failed allocation leaves the sizes at 0, matching the
  // empty buffer.
  width = newWidth;
  height = newHeight;
  channels = newChannels;
  return true;
}

bool TgaImage::Fail(std::string problem) {
  Free();
  m_problem = std::move(problem);
  return false;
}

bool TgaImage::Read(const std::string& path) {
  Free();
  m_problem.clear();
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return Fail(std::strerror(errno));
  U8 header[kHeaderSize];
  U64 length = 0;
  if (!LengthOf(file.get(), length) || std::fread(header, 1, kHeaderSize, file.get()) != kHeaderSize) {
    return Fail("it is shorter than a TGA header");
  }
  const U32 depth = header[16];
  if (header[1] != 0 || header[2] != kTrueColour || (depth != 24 && depth != 32)) {
    return Fail("it is not an uncompressed true-colour TGA of 24 or 32 bits per pixel");
  }
  const U32 w = ReadU16(header + 12);
  const U32 h = ReadU16(header + 14);
  const U32 c = depth / 8;
  const U64 idLength = header[0];
  const U64 bytes = U64{w} * h * c;  // at most 65535^2 x 4: no overflow
  // The pixels must be in the file before anything is sized by the header.
  if (w == 0 || h == 0) return Fail("its header gives it no pixels");
  // A 2 x 2 picture of 24 bits with a 5-byte ID needs 18 + 5 + 12 = 35 bytes; extra bytes after
  // the pixels are accepted.
  if (length < kHeaderSize + idLength + bytes) return Fail("it is shorter than its header says");
  if (std::fseek(file.get(), static_cast<long>(kHeaderSize + idLength), SEEK_SET) != 0 || !Allocate(w, h, c) ||
      std::fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size()) {
    return Fail("its pixels cannot be read");
  }
  SwapRedAndBlue(pixels, channels);
  if (header[17] & kTopRowFirst) ReverseRows(pixels, static_cast<std::size_t>(w) * c, h);
  return true;
}

bool TgaImage::Write(const std::string& path) const {
  if (pixels.empty() || width > 0xFFFF || height > 0xFFFF) return false;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  // The zeroes left in place mean no ID field, no colour map and bottom row first, so the rows go
  // out in memory order.
  U8 header[kHeaderSize] = {};
  header[2] = kTrueColour;
  header[12] = static_cast<U8>(width);
  header[13] = static_cast<U8>(width >> 8);
  header[14] = static_cast<U8>(height);
  header[15] = static_cast<U8>(height >> 8);
  header[16] = static_cast<U8>(channels * 8);
  std::vector<U8> stored = pixels;
  SwapRedAndBlue(stored, channels);
  bool written = std::fwrite(header, 1, kHeaderSize, file.get()) == kHeaderSize &&
                 std::fwrite(stored.data(), 1, stored.size(), file.get()) == stored.size();
  // Closing comes first in the expression so that it happens even after a failed write. Buffered
  // bytes may reach the file only here, so its result counts too; release() prevents a second
  // close.
  written = std::fclose(file.release()) == 0 && written;
  return written;
}

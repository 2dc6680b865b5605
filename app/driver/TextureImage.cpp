/*
 * Turns an image file into packed 8-bit pixel rows, or gives a reason in words when it cannot.
 * Load clears the image, asks the helpers for a path that opens, lets FreeImage decode the file
 * and bring it to 24 or 32 bits per pixel, then copies the rows without padding. The helpers pass
 * on the system error for the path as given, which becomes the reason. The pixels gather in a
 * local buffer and reach the members last, so a failed load leaves the image empty.
 */
#include "TextureImage.h"

#include <FreeImage.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "AnyCaseFile.h"
#include "PathParts.h"

namespace {

struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

bool Opens(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The name as written when it opens, else the file it names in any case.
// `error` is the system's reason the name as written does not open.
bool OpensAnyCase(const std::string& name, std::string& path, int& error) {
  path = name;
  if (Opens(path)) return true;
  // Taken before the folder search, which may change errno itself.
  error = errno;
  const std::optional<std::filesystem::path> found = FindFileAnyCase(name);
  if (!found) return false;
  path = found->string();
  return Opens(path);
}

// The path that opens: as given, else its file name in the current folder.
// On failure `error` is the system's reason for the path as given.
bool FindReadablePath(const std::string& given, std::string& path, int& error) {
  if (OpensAnyCase(given, path, error)) return true;
  std::string bare = given;
  GetFileNamePart(given, bare);
  // A separate variable, so the reason for the path as given survives a second failure.
  int bareError = 0;
  return OpensAnyCase(bare, path, bareError);
}

// The content decides first; the file name counts only when the content tells nothing.
FREE_IMAGE_FORMAT FormatOf(const std::string& path) {
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  return format;
}

// bytes := width x height x channels; false when that does not fit a size_t.
bool PixelBytes(U32 width, U32 height, U32 channels, size_t& bytes) {
  const size_t limit = std::numeric_limits<size_t>::max();
  const size_t row = static_cast<size_t>(width) * channels;  // fits: 2^32 x 4
  // Dividing the limit tests the product without computing it, since row * height could wrap. The
  // height test keeps the division from meeting a zero.
  if (height != 0 && row > limit / height) return false;
  bytes = row * height;
  return true;
}

}  // namespace

void TextureImage::Clear() {
  width = height = channels = 0;
  pixels.clear();
  pixels.shrink_to_fit();
  m_problem.clear();
}

bool TextureImage::Fail(const char* problem) {
  m_problem = problem;
  return false;
}

bool TextureImage::Load(const std::string& given) {
  Clear();
  std::string path;
  int error = 0;
  if (!FindReadablePath(given, path, error)) return Fail(std::strerror(error));
  const FREE_IMAGE_FORMAT format = FormatOf(path);
  if (format == FIF_UNKNOWN) return Fail("FreeImage cannot tell its image type");
  if (!FreeImage_FIFSupportsReading(format)) return Fail("FreeImage cannot read images of its type");
  Bitmap loaded(FreeImage_Load(format, path.c_str(), 0));
  if (!loaded) return Fail("FreeImage cannot decode it");
  const U32 layers = FreeImage_IsTransparent(loaded.get()) ? 4 : 3;
  Bitmap converted(layers == 4 ? FreeImage_ConvertTo32Bits(loaded.get()) : FreeImage_ConvertTo24Bits(loaded.get()));
  // Frees the decoded original before the packed copy is allocated, which lowers the peak memory.
  loaded.reset();
  if (!converted || FreeImage_GetBPP(converted.get()) != layers * 8) return Fail("FreeImage cannot convert it");
  const U32 columns = FreeImage_GetWidth(converted.get());
  const U32 rows = FreeImage_GetHeight(converted.get());
  size_t bytes = 0;
  if (columns == 0 || rows == 0) return Fail("it holds no pixels");
  if (!PixelBytes(columns, rows, layers, bytes)) return Fail("it is too large");
  std::vector<U8> packed;
  try {
    packed.resize(bytes);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
  U8* out = packed.data();
  for (U32 y = 0; y < rows; ++y) {
    // FreeImage pads scan lines to 4 bytes: three 24-bit pixels take 9 bytes of a 12-byte line, so
    // each row's start is asked for instead of running on.
    const BYTE* in = FreeImage_GetScanLine(converted.get(), static_cast<int>(y));
    if (!in) return Fail("FreeImage cannot give its rows");
    for (U32 x = 0; x < columns; ++x, in += layers) {
      *out++ = in[FI_RGBA_RED];
      *out++ = in[FI_RGBA_GREEN];
      *out++ = in[FI_RGBA_BLUE];
      if (layers == 4) *out++ = in[FI_RGBA_ALPHA];
    }
  }
  width = columns;
  height = rows;
  channels = layers;
  pixels = std::move(packed);
  return true;
}

#pragma once
// The texture images of KTQ scenes: uncompressed true-colour TGA files of 24
// or 32 bits per pixel, read into tightly packed rows, the bottom row of the
// picture first, each pixel red, green, blue (and alpha), as a TextureImage
// holds them. Every other kind of TGA is refused.

#include <string>
#include <vector>

#include "IFXDataTypes.h"

class TgaImage {
 public:
  U32 width = 0;
  U32 height = 0;
  U32 channels = 0;        // 3 or 4; 0 while empty
  std::vector<U8> pixels;  // width x height x channels bytes

  // Reads the file; false on any failure (not a TGA of the accepted kind, no
  // pixels, a file shorter than its header promises), leaving the image
  // empty. An image ID field is skipped; a picture stored top row first is
  // turned bottom row first.
  bool Read(const std::string& path);
  // Empties the image.
  void Free();
  // Writes the image as an uncompressed true-colour TGA, bottom row first;
  // false without pixels or when the file cannot be written whole.
  bool Write(const std::string& path) const;
  // Sizes the image to width x height pixels of 3 or 4 channels, zeroed;
  // false (and empty) for a width or height of 0, other channel counts or
  // when the memory cannot be had.
  bool Allocate(U32 width, U32 height, U32 channels);
  // Why the last Read failed ("No such file or directory", "not an
  // uncompressed true-colour TGA of 24 or 32 bits per pixel", ...).
  const std::string& Problem() const { return m_problem; }

 private:
  bool Fail(std::string problem);

  std::string m_problem;
};

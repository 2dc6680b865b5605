#pragma once
// One texture image loaded through FreeImage into tightly packed 8-bit rows,
// the bottom row of the picture first, each pixel red, green, blue and, when
// the file has transparency, alpha.

#include <string>
#include <vector>

#include "IFXDataTypes.h"

class TextureImage {
 public:
  U32 width = 0;
  U32 height = 0;
  U32 channels = 0;         // 3 or 4; 0 while empty
  std::vector<U8> pixels;   // width x height x channels bytes

  // Loads the image file. When the path does not open, its file name alone
  // (the text after the last '/' or '\') is tried in the current folder.
  // Each is also looked up without regard to case (FindFileAnyCase).
  // True when the image holds pixels; otherwise the image is left empty.
  bool Load(const std::string& path);
  // Why the last Load failed ("No such file or directory", "FreeImage cannot
  // tell its image type", ...); empty after a Load that succeeded.
  const std::string& Problem() const { return m_problem; }

 private:
  void Clear();
  bool Fail(const char* problem);

  std::string m_problem;
};

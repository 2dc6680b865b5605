#pragma once
// The file formats the layer reads and writes, numbered. Readers and writers
// 0-4 are FBX, DXF, 3DS, OBJ and COLLADA, claimed by the file name's
// extension in any case (.fbx, .dxf, .3ds, .obj, .dae); reader 5 takes every
// other extension the file library can read.

#include <string_view>

class FbxPluginRegistry {
 public:
  enum FormatIndex { kFbx = 0, kDxf = 1, k3ds = 2, kObj = 3, kCollada = 4, kOtherReader = 5 };

  // -1 when no format claims the file name.
  int ReaderIndexForFileName(std::string_view path) const;
  int WriterIndexForFileName(std::string_view path) const;

  int DefaultReaderIndex() const { return kFbx; }
  int DefaultWriterIndex() const { return kFbx; }
  int ReaderCount() const { return 6; }
  int WriterCount() const { return 5; }
};

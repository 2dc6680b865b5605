#pragma once
// The scene graph's maker of render meshes: a plain object (no reference
// count) carrying the layout kind every mesh it makes follows.

#include "IFXDataTypes.h"

class IFXMesh;

class MeshFactory {
 public:
  // 0 in every factory this program makes.
  explicit MeshFactory(U32 layoutKind) : m_layoutKind(layoutKind) {}

  U32 GetLayoutKind() const { return m_layoutKind; }
  // A new empty mesh (no buffers, counts 0) that remembers this factory, for
  // the caller to delete; null when out of memory.
  IFXMesh* CreateMesh();

 private:
  U32 m_layoutKind;
};

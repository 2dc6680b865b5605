#pragma once
// A handle on one author face record, filled by IFXAuthorMesh::GetFace. Its
// accessors return references to the face's u32 index fields. A group the
// face does not have (no normals, a layer past the layer count), a corner at
// or past the corners per face, or an empty handle gives a scratch field
// instead: it reads 0 and what is written to it goes nowhere. The handle stays
// valid until its mesh is allocated again, deallocated or released.

#include "AuthorFaceLayout.h"
#include "AuthorMeshDesc.h"

struct AuthorFaceRef {
  U8* face = nullptr;
  const AuthorFaceLayout* layout = nullptr;
  const AuthorMeshDesc* desc = nullptr;

  U32& PositionIndex(U32 corner) {
    return CornerField(Has() && desc->positionCount != 0, corner, Has() ? layout->positionOffset : 0);
  }
  U32& NormalIndex(U32 corner) {
    return CornerField(Has() && desc->normalCount != 0, corner, Has() ? layout->normalOffset : 0);
  }
  U32& ColorIndex(U32 corner, U32 layer) {
    bool present = Has() && layer < desc->colorLayerCount && layer < AuthorMeshDesc::kMaxLayers;
    return CornerField(present, corner, present ? layout->colorOffsets[layer] : 0);
  }
  U32& TexCoordIndex(U32 corner, U32 layer) {
    bool present = Has() && layer < desc->texCoordLayerCount && layer < AuthorMeshDesc::kMaxLayers;
    return CornerField(present, corner, present ? layout->texCoordOffsets[layer] : 0);
  }
  U32& MaterialIndex() { return Has() ? Field(layout->materialOffset) : Unused(); }

 private:
  bool Has() const { return face != nullptr && layout != nullptr && desc != nullptr; }
  U32& Field(U32 offset) { return *reinterpret_cast<U32*>(face + offset); }
  U32& CornerField(bool present, U32 corner, U32 offset) {
    if (!present || corner >= desc->cornersPerFace) return Unused();
    return Field(offset + corner * 4);
  }
  U32& Unused() {
    m_unused = 0;
    return m_unused;
  }

  U32 m_unused = 0;
};

#pragma once
// The description from which an author mesh sizes its arrays and lays out its
// face records. A plain record copied by value.

#include "IFXDataTypes.h"

struct AuthorMeshDesc {
  static constexpr U32 kMaxLayers = 16;
  // Material ids of faces run below this.
  static constexpr U32 kMaxMaterials = 1024;

  U8 cornersPerFace;             // index slots per face; 3 for triangles
  U32 positionCount;             // 3 x F32 each
  U32 faceCount;
  U32 normalCount;               // 0: faces carry no normal indices
  U8 colorLayerCount;            // 0..16
  U32 colorCounts[kMaxLayers];   // 4 x F32 (red, green, blue, alpha) per colour
  U8 texCoordLayerCount;         // 0..16
  U32 texCoordCounts[kMaxLayers];  // 2 x F32 (u, v) per coordinate
  U32 cornerDataCount;           // non-zero: one index per face corner
  U32 cornerDataSize;            // bytes per corner data element
  U32 faceDataCount;             // non-zero: one index per face
  U32 faceDataSize;              // bytes per face data element
  U8 hasBoneWeights;             // non-zero: one weight list per position
  U8 hasBaseVertexFlags;         // non-zero: one flag byte per position

  AuthorMeshDesc() { Reset(); }

  // Three corners, every count, size and flag 0.
  void Reset() {
    cornersPerFace = 3;
    positionCount = faceCount = normalCount = 0;
    colorLayerCount = texCoordLayerCount = 0;
    for (U32 i = 0; i < kMaxLayers; ++i) colorCounts[i] = texCoordCounts[i] = 0;
    cornerDataCount = cornerDataSize = faceDataCount = faceDataSize = 0;
    hasBoneWeights = hasBaseVertexFlags = 0;
    m_unused = 0;
  }

  // Field references for the readers. A layer at or past 16 gives a scratch
  // value that reads 0 and keeps nothing.
  U8& TexCoordLayerCount() { return texCoordLayerCount; }
  U32& TexCoordCount(U32 layer = 0) {
    if (layer < kMaxLayers) return texCoordCounts[layer];
    m_unused = 0;
    return m_unused;
  }
  U8& HasBoneWeights() { return hasBoneWeights; }
  U8& HasBaseVertexFlags() { return hasBaseVertexFlags; }

 private:
  U32 m_unused;
};

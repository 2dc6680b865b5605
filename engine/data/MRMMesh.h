#pragma once
// The plain mesh record exchanged between the geometry compiler and the
// progressive-mesh author. Counts are the record's current counts; the arrays
// are allocated from them (AllocateMRMMeshArrays) and may be larger while the
// author steps the mesh through its resolutions. The record is made with
// NewMRMMesh, copied with CopyMRMMesh and freed with DestroyMRMMesh.

#include "AuthorArray.h"
#include "KitString.h"
#include "Vector3.h"

// An optional block: `count` records of `recordSize` bytes.
struct MRMBlock {
  U32 count = 0;
  U32 recordSize = 0;
  AuthorArray<U8> data;
};

struct MRMMeshFace {
  U32 position[3] = {};  // position index per corner
};

struct MRMTexCoord {
  F32 u = 0.0f;
  F32 v = 0.0f;
};

// The per-face record (flag bit 0), 32 bytes.
struct MRMFaceAttributes {
  static constexpr U32 kNoTexCoord = 9999999;
  U32 materialId = 0;
  U32 unused = 0;
  U32 texCoord[3] = {};  // per corner; kNoTexCoord when the mesh has none
  U32 normal[3] = {};    // per corner
};

// Records the compiler never makes and the author hands back unchanged.
struct MRMEntry {
  U32 words[2] = {};
};
struct MRMEntryAttributes {
  U32 words[3] = {};
};
struct MRMMaterialRecord {
  U32 words[4] = {};
};

struct MRMMesh {
  // Bits of `flags`.
  static constexpr U32 kFaceAttributes = 0x1;
  static constexpr U32 kEntryAttributes = 0x2;
  static constexpr U32 kOptionalBlock2 = 0x4;
  static constexpr U32 kVertexBlock = 0x8;  // per-position records the author re-orders
  static constexpr U32 kOptionalBlock4 = 0x10;
  static constexpr U32 kThreeWords = 0x20;
  static constexpr U32 kPlanarFoldTest = 0x40;
  static constexpr U32 kPointQuadric = 0x80;
  static constexpr U32 kNormalPerPosition = 0x100;  // set by the author: normals indexed like positions

  KitString name{"IMESH No Name"};
  U32 positionCount = 0;
  U32 faceCount = 0;
  U32 entryCount = 0;
  U32 materialCount = 0;
  U32 texCoordCount = 0;
  U32 normalCount = 0;
  U32 flags = 0;
  MRMBlock optionalBlock2;  // flag 0x4
  AuthorArray<Vector3> positions;
  AuthorArray<MRMMeshFace> faces;
  AuthorArray<MRMEntry> entries;
  AuthorArray<MRMTexCoord> texCoords;
  AuthorArray<Vector3> normals;
  AuthorArray<MRMFaceAttributes> faceAttributes;    // flag 0x1
  AuthorArray<MRMEntryAttributes> entryAttributes;  // flag 0x2
  AuthorArray<MRMMaterialRecord> materials;
  MRMBlock optionalBlock4;  // flag 0x10
  MRMBlock vertexBlock;  // flag 0x8
  U32 threeWords[3] = {};  // flag 0x20

  MRMMesh() = default;
  MRMMesh(const MRMMesh&) = delete;
  MRMMesh& operator=(const MRMMesh&) = delete;
};

// A new record named "IMESH No Name" with everything else 0; null when it
// cannot be made.
MRMMesh* NewMRMMesh();

// Sizes the record's arrays from its counts and flags: positions, faces,
// entries, texture coordinates and normals by their counts; material records
// when `withMaterials`; face attributes with flag 0x1 and entry attributes with
// flag 0x2, by face and entry count. Blocks keep their data. IFX_E_NO_MEMORY
// (the arrays made so far stay).
IFXRESULT AllocateMRMMeshArrays(MRMMesh& mesh, bool withMaterials);

// A deep copy: name, counts, flags and every array and block. Null when the
// source is null or the copy cannot be made.
MRMMesh* CopyMRMMesh(const MRMMesh* source);

// Frees everything the record owns and sets its counts to 0; frees the record
// itself unless `keepRecord`.
void DestroyMRMMesh(MRMMesh* mesh, bool keepRecord);

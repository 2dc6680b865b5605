#pragma once
// For every face corner of every mesh of a mesh group, the face across the
// edge opposite that corner. Faces sharing an edge (matched by author vertex,
// in one mesh or several) form a cycle through these links; an edge of one
// face links the face to itself. Owned by its mesh group.

#include "AuthorArray.h"

class IFXMeshGroup;

// One face's links, 28 bytes.
struct AdjacencyFaceRecord {
  U32 neighborMesh[3];
  U32 neighborFace[3];
  // Bits 0-1: the neighbour's corner opposite the same edge. Bit 2: the edge,
  // walked in this face's winding (corner k+1 to k+2), runs from the larger
  // to the smaller author index.
  U8 cornerFlags[3];
  // Kept by the resolution update builder: bits 0-1 the entry corner (3 =
  // none), bit 2 the twin mark, bit 6 a temporary mark.
  U8 faceFlags;
};
static_assert(sizeof(AdjacencyFaceRecord) == 28);

inline constexpr U8 kAdjacencyCornerMask = 0x03;
inline constexpr U8 kAdjacencyOrientation = 0x04;
inline constexpr U8 kAdjacencyEntryMask = 0x03;
inline constexpr U8 kAdjacencyNoEntry = 0x03;
inline constexpr U8 kAdjacencyTwin = 0x04;
inline constexpr U8 kAdjacencyTemporary = 0x40;

// The corner after and before corner k of a triangle.
inline constexpr U32 kNextCorner[3] = {1, 2, 0};
inline constexpr U32 kPreviousCorner[3] = {2, 0, 1};

class MeshAdjacency {
 public:
  MeshAdjacency() = default;
  ~MeshAdjacency() = default;
  MeshAdjacency(const MeshAdjacency&) = delete;
  MeshAdjacency& operator=(const MeshAdjacency&) = delete;

  // One zeroed record per allocated face of every mesh of `group` (what was
  // held before is freed). IFX_E_NULL_ARGUMENT; IFX_E_NO_MEMORY (also for a
  // size that does not fit), the records made so far staying for the
  // destructor.
  IFXRESULT Allocate(IFXMeshGroup* group);

  U32 GetMeshCount() const { return static_cast<U32>(m_meshes.Count()); }
  IFXMeshGroup* GetMeshGroup() const { return m_group; }
  // The records of mesh `mesh` (null outside, or for a mesh without faces)
  // and how many there are (0 outside).
  AdjacencyFaceRecord* GetFaceRecords(U32 mesh) {
    AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
    return records ? records->Data() : nullptr;
  }
  const AdjacencyFaceRecord* GetFaceRecords(U32 mesh) const {
    const AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
    return records ? records->Data() : nullptr;
  }
  U32 GetFaceCount(U32 mesh) const {
    const AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
    return records ? static_cast<U32>(records->Count()) : 0;
  }
  // The record of one face; null outside.
  AdjacencyFaceRecord* GetFaceRecord(U32 mesh, U32 face) {
    AuthorArray<AdjacencyFaceRecord>* records = m_meshes.At(mesh);
    return records ? records->At(face) : nullptr;
  }
  // The number of corners of all meshes together.
  U64 GetCornerCount() const;

 private:
  AuthorArray<AuthorArray<AdjacencyFaceRecord>> m_meshes;
  IFXMeshGroup* m_group = nullptr;
};

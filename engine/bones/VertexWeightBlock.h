#pragma once
// The packed weights of one mesh: for each weighted vertex, in increasing
// vertex order, a 32-byte header followed by its weight entries. Deformation
// walks it every frame, the skeleton's weight store fills and reads it, and
// the file writer carries it.
//
// Layout, little-endian:
//   header  +0  u32 vertex index
//           +4  f32 x 3 reference position
//           +16 f32 x 3 reference normal
//           +28 u32 weight count n
//   entry   +0  f32 weight
//           +4  u16 bone index
//           +6  u16 0
// The buffer is sized for one header per vertex of the mesh and the announced
// number of entries: 32 x vertices + 8 x weights bytes.

#include "IFXResult.h"
#include "Vector3.h"

class VertexWeightBlock {
 public:
  static constexpr U32 kHeaderBytes = 32;
  static constexpr U32 kEntryBytes = 8;

  // One vertex's group as read from the block.
  struct Group {
    U64 offset = 0;  // of the header
    U32 vertex = 0;
    Vector3 position;
    Vector3 normal;
    U32 count = 0;
  };
  struct Entry {
    F32 weight = 0.0f;
    U16 bone = 0;
  };
  // A read position: the next header's offset and the headers passed.
  struct Cursor {
    U64 offset = 0;
    U32 headers = 0;
  };

  VertexWeightBlock() = default;
  VertexWeightBlock(VertexWeightBlock&& other) noexcept;
  VertexWeightBlock& operator=(VertexWeightBlock&& other) noexcept;
  ~VertexWeightBlock();

  // Frees the old buffer, then sizes a new one (through MemoryHooks) for
  // `vertices` headers and `weights` entries; nothing written yet.
  // IFX_E_OUT_OF_RANGE when the size does not fit the address space,
  // IFX_E_NO_MEMORY; either way the block is left empty.
  IFXRESULT Allocate(U32 vertices, U32 weights);
  // Frees the buffer; every count 0.
  void Clear();
  // Forgets the groups written (the buffer and the announced vertex and
  // weight counts stay), so that readers find none and writing starts again
  // at the beginning.
  void EmptyGroups();

  // Starts the group of `vertex` with weight count 0. IFX_E_ALREADY_SET_UP
  // when the vertex is not above the last one written; IFX_E_WRITE_ERROR when
  // every header's room is taken.
  IFXRESULT AppendHeader(U32 vertex, const Vector3& position, const Vector3& normal);
  // Adds one entry to the last group and counts it there. IFX_E_NOT_SET_UP
  // before any header; IFX_E_WRITE_ERROR when the entries' room is taken.
  IFXRESULT AppendEntry(F32 weight, U16 bone);

  // The group at the cursor, moving the cursor past its entries. False after
  // the last header written, and for a group whose entries would not fit the
  // written bytes.
  bool ReadGroup(Cursor& cursor, Group& out) const;
  // Entry k of a group read by ReadGroup (k below its count).
  Entry ReadEntry(const Group& group, U32 k) const;
  // Overwrites entry k of the group.
  void WriteEntry(const Group& group, U32 k, F32 weight, U16 bone);
  // Rewrites the group's reference position and normal.
  void WriteVertex(const Group& group, const Vector3& position, const Vector3& normal);

  // The stored cursor walk of the weight readers: finds the group of `vertex`
  // from the last group read on (from the start when the vertex lies before
  // it). False when the block has no group for the vertex.
  bool FindVertex(U32 vertex, Group& out);
  // Makes the next FindVertex start from the first group.
  void RewindFind() {
    m_find = Cursor{};
    m_lastFound = 0;
  }

  U32 GetVertexCount() const { return m_vertices; }
  U32 GetWeightCount() const { return m_weights; }
  U32 GetHeaderCount() const { return m_headers; }
  // The vertex of the last group written (0 before any).
  U32 GetLastVertex() const;
  U32 GetEntryCount() const { return m_entries; }
  U64 GetDataSize() const { return m_size; }
  U64 GetWrittenBytes() const { return m_written; }
  const U8* GetData() const { return m_data; }

 private:
  U8* m_data = nullptr;
  U64 m_size = 0;
  U64 m_written = 0;
  U32 m_vertices = 0;
  U32 m_weights = 0;
  U32 m_headers = 0;
  U32 m_entries = 0;
  U64 m_lastHeader = 0;
  Cursor m_find;
  U32 m_lastFound = 0;
};

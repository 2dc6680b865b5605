#pragma once
// Per-vertex tables over the meshes of a mesh adapter. VertexSlots numbers
// the vertices one mesh after another (vertex v of mesh m is slot
// base(m) + v), each mesh sized by its allocated vertex count;
// VertexLists<T> keeps one append-only list of T per vertex on that
// numbering. Storage comes from MemoryHooks, so sizing and appending report
// IFX_E_NO_MEMORY instead of throwing.

#include <algorithm>

#include "ChainedLists.h"
#include "SkinWeight.h"

class MeshAdapter;

class VertexSlots {
 public:
  // The meshes of the adapter, each with `GetMaxVertexCount` vertices (0 for
  // a mesh that cannot be selected). IFX_E_NO_MEMORY, IFX_E_OUT_OF_RANGE
  // (more than 2^31 - 1 vertices in all); empty after a failure.
  IFXRESULT Size(MeshAdapter& adapter);
  void Free() { m_bases.Free(); }
  bool operator==(const VertexSlots& other) const {
    return m_bases.size() == other.m_bases.size() &&
           std::equal(m_bases.begin(), m_bases.end(), other.m_bases.begin());
  }

  U32 GetMeshCount() const { return m_bases.empty() ? 0 : static_cast<U32>(m_bases.size() - 1); }
  U32 GetVertexCount(U32 mesh) const {
    return mesh < GetMeshCount() ? static_cast<U32>(m_bases[mesh + 1] - m_bases[mesh]) : 0;
  }
  U64 GetSlotCount() const { return m_bases.empty() ? 0 : m_bases.back(); }
  bool Contains(I64 mesh, I64 vertex) const {
    return mesh >= 0 && mesh < GetMeshCount() && vertex >= 0 && vertex < GetVertexCount(static_cast<U32>(mesh));
  }
  bool Contains(const VertexRef& ref) const { return Contains(ref.mesh, ref.vertex); }
  // Unchecked: the vertex lies inside (Contains).
  U32 Slot(I64 mesh, I64 vertex) const { return static_cast<U32>(m_bases[static_cast<U64>(mesh)] + vertex); }
  U32 Slot(const VertexRef& ref) const { return Slot(ref.mesh, ref.vertex); }
  // The first slot of mesh `mesh` (at most GetMeshCount()).
  U32 Base(U32 mesh) const { return static_cast<U32>(m_bases[mesh]); }
  // The vertex of slot `slot` (below GetSlotCount()).
  VertexRef RefOf(U32 slot) const {
    const U64* after = std::upper_bound(m_bases.begin(), m_bases.end(), U64{slot});
    const U64 mesh = static_cast<U64>(after - m_bases.begin()) - 1;
    return {static_cast<I32>(mesh), static_cast<I32>(slot - m_bases[mesh])};
  }

 private:
  HooksVector<U64> m_bases;  // mesh count + 1 entries
};

template <class T>
class VertexLists {
 public:
  static constexpr U32 kEnd = ChainedLists<T>::kEnd;

  // One empty list per vertex of the adapter's meshes. Errors as
  // VertexSlots::Size; empty after a failure.
  IFXRESULT Size(MeshAdapter& adapter) {
    IFXRESULT result = m_slots.Size(adapter);
    if (IFXSUCCESS(result)) result = m_lists.Reset(m_slots.GetSlotCount());
    if (IFXFAILURE(result)) Free();
    return result;
  }
  // Sized as Size does unless the lists already number the adapter's
  // vertices as it would (their items are then kept).
  IFXRESULT Fit(MeshAdapter& adapter) {
    VertexSlots slots;
    const IFXRESULT result = slots.Size(adapter);
    if (IFXSUCCESS(result) && slots == m_slots) return IFX_SUCCESS;
    return Size(adapter);
  }
  // No lists at all.
  void Free() {
    m_slots.Free();
    m_lists.Free();
  }
  IFXRESULT Reserve(U64 items) { return m_lists.Reserve(items); }

  const VertexSlots& Slots() const { return m_slots; }
  bool Contains(I64 mesh, I64 vertex) const { return m_slots.Contains(mesh, vertex); }
  bool Contains(const VertexRef& ref) const { return m_slots.Contains(ref); }
  U32 Slot(I64 mesh, I64 vertex) const { return m_slots.Slot(mesh, vertex); }

  // Appends to the list of slot `slot`. IFX_E_OUT_OF_RANGE, IFX_E_NO_MEMORY.
  IFXRESULT AppendAt(U64 slot, const T& item) { return m_lists.Append(slot, item); }
  // Appends to the list of (mesh, vertex); IFX_E_OUT_OF_RANGE outside.
  IFXRESULT Append(I64 mesh, I64 vertex, const T& item) {
    if (!m_slots.Contains(mesh, vertex)) return IFX_E_OUT_OF_RANGE;
    return m_lists.Append(m_slots.Slot(mesh, vertex), item);
  }

  // Walking a list: First gives kEnd for an empty list or a vertex outside.
  U32 FirstAt(U64 slot) const { return m_lists.First(slot); }
  U32 First(I64 mesh, I64 vertex) const {
    return m_slots.Contains(mesh, vertex) ? m_lists.First(m_slots.Slot(mesh, vertex)) : kEnd;
  }
  U32 Next(U32 node) const { return m_lists.Next(node); }
  T& Item(U32 node) { return m_lists.Item(node); }
  const T& Item(U32 node) const { return m_lists.Item(node); }
  U64 GetItemCount() const { return m_lists.GetItemCount(); }

 private:
  VertexSlots m_slots;
  ChainedLists<T> m_lists;
};

// A vertex's duplicates: the other vertices at its place.
using DuplicateLists = VertexLists<VertexRef>;
// A vertex's neighbours on the mesh surface.
using NeighbourLists = VertexLists<VertexRef>;
// A vertex's weight records, by index into the skin's records.
using WeightLists = VertexLists<U32>;

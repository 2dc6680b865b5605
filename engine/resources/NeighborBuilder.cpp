#include "NeighborBuilder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAccess.h"
#include "MeshAdjacency.h"
#include "ScratchArray.h"
#include "VertexIndexMap.h"

namespace {

// The edge opposite corner k runs from corner k+1 to corner k+2; a face's
// edges are met opposite corners 2, 0, 1.
constexpr U32 kCornerOrder[3] = {2, 0, 1};

// One face corner on an edge (its author indices `high` and `low`, high >=
// low): the face, and its mesh shifted past the corner and orientation bits.
struct EdgeEntry {
  U32 high;
  U32 low;
  U32 face;
  U32 meshFlags;
};

constexpr U32 kMeshShift = 3;
// Meshes whose index does not fit beside the corner bits.
constexpr U32 kMeshLimit = 1u << (32 - kMeshShift);

// The current faces of a group with the author indices of their corners,
// read straight from the buffers.
class FaceAuthors {
 public:
  // IFX_E_OUT_OF_RANGE for a mesh with more current faces than the adjacency
  // has records; IFX_E_NO_MEMORY.
  IFXRESULT Prepare(IFXMeshGroup& group, const VertexIndexMap& authors, const MeshAdjacency& adjacency,
                    U32 meshCount, U64& faces) {
    faces = 0;
    if (IFXFAILURE(m_meshes.Allocate(meshCount))) return IFX_E_NO_MEMORY;
    for (U32 m = 0; m < meshCount; ++m) {
      IFXMesh* mesh = group.GetMesh(m);
      if (mesh == nullptr) continue;
      Mesh& entry = m_meshes[m];
      entry.faces = GetFaceBuffer(*mesh);
      entry.count = ReadableFaceCount(*mesh);
      entry.authors = authors.GetAuthorIndices(m);
      entry.vertexCount = authors.GetVertexCount(m);
      if (entry.count > adjacency.GetFaceCount(m)) return IFX_E_OUT_OF_RANGE;
      faces += entry.count;
    }
    return IFX_SUCCESS;
  }

  // Calls visit(mesh, face, authors) for every current face, meshes and
  // faces in order. IFX_E_OUT_OF_RANGE for a corner without an author index.
  template <class Visit>
  IFXRESULT ForEach(Visit visit) const {
    for (U32 m = 0; m < m_meshes.Count(); ++m) {
      const Mesh& mesh = m_meshes[m];
      for (U32 f = 0; f < mesh.count; ++f) {
        U32 vertices[3];
        if (!mesh.faces.Read(f, vertices)) return IFX_E_OUT_OF_RANGE;
        U32 a[3];
        for (int i = 0; i < 3; ++i) {
          if (vertices[i] >= mesh.vertexCount) return IFX_E_OUT_OF_RANGE;
          a[i] = mesh.authors[vertices[i]];
        }
        visit(m, f, a);
      }
    }
    return IFX_SUCCESS;
  }

 private:
  struct Mesh {
    FaceBuffer faces;
    U32 count = 0;
    const U32* authors = nullptr;
    U32 vertexCount = 0;
  };
  AuthorArray<Mesh> m_meshes;
};

// Brings a run of entries of one larger index into the order of their
// smaller index; the entries of one edge keep their order.
void SortRun(EdgeEntry* first, EdgeEntry* last) {
  const auto byLow = [](const EdgeEntry& x, const EdgeEntry& y) { return x.low < y.low; };
  if (last - first > 32) {
    std::stable_sort(first, last, byLow);
    return;
  }
  for (EdgeEntry* at = first + 1; at < last; ++at) {
    const EdgeEntry entry = *at;
    EdgeEntry* hole = at;
    for (; hole > first && entry.low < hole[-1].low; --hole) *hole = hole[-1];
    *hole = entry;
  }
}

// Each run of entries on one edge becomes a ring, every entry linked to the
// one after it and the last to the first.
void LinkRun(const EdgeEntry* first, const EdgeEntry* last, AdjacencyFaceRecord* const* records) {
  for (const EdgeEntry* start = first; start < last;) {
    const EdgeEntry* end = start + 1;
    while (end < last && end->low == start->low) ++end;
    for (const EdgeEntry* entry = start; entry < end; ++entry) {
      const EdgeEntry& following = entry + 1 < end ? entry[1] : *start;
      AdjacencyFaceRecord& record = records[entry->meshFlags >> kMeshShift][entry->face];
      const U32 corner = entry->meshFlags & kAdjacencyCornerMask;
      record.neighborMesh[corner] = following.meshFlags >> kMeshShift;
      record.neighborFace[corner] = following.face;
      record.cornerFlags[corner] = static_cast<U8>((entry->meshFlags & kAdjacencyOrientation) |
                                                   (following.meshFlags & kAdjacencyCornerMask));
    }
    start = end;
  }
}

// A stable sort of the entries by their larger index, a least significant
// digit first: each pass reads one array in order and writes the other
// through as many streams as a digit has values, which the caches hold,
// instead of writing every entry to a place of its own.
class RadixByHigh {
 public:
  static constexpr U32 kMaxDigitBits = 11;

  // For indices below `count`.
  explicit RadixByHigh(U32 count) {
    U32 bits = 0;
    while (bits < 32 && (U64{1} << bits) < count) ++bits;
    m_passes = (bits + kMaxDigitBits - 1) / kMaxDigitBits;
    m_digitBits = m_passes ? (bits + m_passes - 1) / m_passes : 0;
  }
  U32 Passes() const { return m_passes; }
  void Count(U32 high) {
    for (U32 p = 0; p < m_passes; ++p) ++m_counts[p][Digit(high, p)];
  }
  // Sorts `entries` by way of `other`, of the same size; true when the
  // result ended in `other`.
  bool Sort(ScratchArray<EdgeEntry>& entries, ScratchArray<EdgeEntry>& other) {
    EdgeEntry* from = entries.Data();
    EdgeEntry* to = other.Data();
    for (U32 p = 0; p < m_passes; ++p) {
      U64 next = 0;
      for (U64& count : m_counts[p]) next += std::exchange(count, next);
      for (U64 i = 0; i < entries.Count(); ++i) to[m_counts[p][Digit(from[i].high, p)]++] = from[i];
      std::swap(from, to);
    }
    return m_passes % 2 == 1;
  }

 private:
  U32 Digit(U32 high, U32 pass) const { return (high >> (pass * m_digitBits)) & ((1u << m_digitBits) - 1); }

  U32 m_passes = 0;
  U32 m_digitBits = 0;
  U64 m_counts[3][1u << kMaxDigitBits] = {};
};

// Collects every face corner with the author indices of its edge, sorts them
// by edge keeping the order they were met in, and links the entries of each
// edge into a ring.
IFXRESULT LinkEdges(MeshAdjacency& adjacency, const FaceAuthors& faces, U64 faceCount, U32 authorCount,
                    U32 meshCount) {
  if (meshCount > kMeshLimit) return IFX_E_OUT_OF_RANGE;
  auto radix = std::unique_ptr<RadixByHigh>(new (std::nothrow) RadixByHigh(authorCount));
  ScratchArray<EdgeEntry> entries;
  ScratchArray<EdgeEntry> sorted;
  AuthorArray<AdjacencyFaceRecord*> records;
  IFXRESULT result = radix ? IFX_SUCCESS : IFX_E_NO_MEMORY;
  if (IFXSUCCESS(result)) result = entries.Allocate(3 * faceCount);
  if (IFXSUCCESS(result) && radix->Passes() > 0) result = sorted.Allocate(3 * faceCount);
  if (IFXSUCCESS(result)) result = records.Allocate(meshCount);
  if (IFXFAILURE(result)) return result == IFX_E_OUT_OF_RANGE ? result : IFX_E_NO_MEMORY;
  for (U32 m = 0; m < meshCount; ++m) records[m] = adjacency.GetFaceRecords(m);

  U64 next = 0;
  result = faces.ForEach([&](U32 mesh, U32 face, const U32(&a)[3]) {
    for (U32 corner : kCornerOrder) {
      const U32 from = a[kNextCorner[corner]];
      const U32 to = a[kPreviousCorner[corner]];
      const U32 orientation = to < from ? kAdjacencyOrientation : 0;
      const U32 high = std::max(from, to);
      radix->Count(high);
      entries[next++] = EdgeEntry{high, std::min(from, to), face, (mesh << kMeshShift) | orientation | corner};
    }
  });
  if (IFXFAILURE(result)) return result;
  EdgeEntry* first = radix->Sort(entries, sorted) ? sorted.Data() : entries.Data();
  EdgeEntry* const last = first + entries.Count();
  // The records are written in a scattered order: asking for those of the
  // entries some way ahead keeps several misses in flight.
  constexpr U64 kAhead = 16;
  EdgeEntry* fetched = first;
  while (first < last) {
    EdgeEntry* end = first + 1;
    while (end < last && end->high == first->high) ++end;
    for (; fetched < end + kAhead && fetched < last; ++fetched) {
      __builtin_prefetch(&records[fetched->meshFlags >> kMeshShift][fetched->face], 1);
    }
    if (end - first > 1) SortRun(first, end);
    LinkRun(first, end, records.Data());
    first = end;
  }
  return IFX_SUCCESS;
}

}  // namespace

IFXRESULT NeighborBuilder::Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap) {
  if (adjacency == nullptr || group == nullptr) return IFX_E_NULL_ARGUMENT;
  VertexIndexMap authors;
  IFXRESULT result = vertexMap ? authors.Build(group, vertexMap) : authors.BuildFromPositions(group);
  const U32 meshCount = std::min(group->GetNumMeshes(), adjacency->GetMeshCount());
  FaceAuthors faces;
  U64 faceCount = 0;
  if (IFXSUCCESS(result)) result = faces.Prepare(*group, authors, *adjacency, meshCount, faceCount);
  if (IFXFAILURE(result)) return result;
  return LinkEdges(*adjacency, faces, faceCount, authors.GetAuthorIndexCount(), meshCount);
}

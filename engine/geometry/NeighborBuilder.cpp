#include "NeighborBuilder.h"

#include <algorithm>
#include <bit>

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

constexpr U32 kMeshShift = 3;
// Meshes whose index does not fit beside the corner bits.
constexpr U32 kMeshLimit = 1u << (32 - kMeshShift);

// A face corner: the face, and its mesh shifted past the orientation bit and
// the corner.
struct CornerWord {
  U32 face;
  U32 meshFlags;
};

// While a record holds the edge of one of its corners instead of its link,
// the corner's flags carry this mark (links never do) with the orientation.
constexpr U8 kHoldsEdge = 0x80;

U32 BitsFor(U64 count) {
  U32 bits = 0;
  while (bits < 64 && (U64{1} << bits) < count) ++bits;
  return bits;
}

// The current faces of a group with the author indices of their corners,
// read straight from the buffers.
class FaceAuthors {
 public:
  // IFX_E_OUT_OF_RANGE for a mesh with more current faces than the adjacency
  // has records, or more than 2^29 meshes; IFX_E_NO_MEMORY.
  IFXRESULT Prepare(IFXMeshGroup& group, const VertexIndexMap& authors, const MeshAdjacency& adjacency,
                    U32 meshCount, U64& faces) {
    faces = 0;
    if (meshCount > kMeshLimit) return IFX_E_OUT_OF_RANGE;
    if (IFXFAILURE(m_meshes.Allocate(meshCount))) return IFX_E_NO_MEMORY;
    for (U32 m = 0; m < meshCount; ++m) {
      IFXMesh* mesh = group.GetMesh(m);
      Mesh& entry = m_meshes[m];
      if (mesh == nullptr) continue;
      entry.faces = GetFaceBuffer(*mesh);
      entry.count = ReadableFaceCount(*mesh);
      entry.authors = authors.GetAuthorIndices(m);
      entry.vertexCount = authors.GetVertexCount(m);
      if (entry.count > adjacency.GetFaceCount(m)) return IFX_E_OUT_OF_RANGE;
      faces += entry.count;
    }
    return IFX_SUCCESS;
  }

  U32 MeshCount() const { return static_cast<U32>(m_meshes.Count()); }
  U32 FaceCount(U32 mesh) const { return m_meshes[mesh].count; }

  // IFX_E_OUT_OF_RANGE when a corner has no author index.
  IFXRESULT Check() const {
    for (const Mesh& mesh : m_meshes) {
      for (U32 f = 0; f < mesh.count; ++f) {
        U32 vertices[3];
        if (!mesh.faces.Read(f, vertices)) return IFX_E_OUT_OF_RANGE;
        if (std::max({vertices[0], vertices[1], vertices[2]}) >= mesh.vertexCount) return IFX_E_OUT_OF_RANGE;
      }
    }
    return IFX_SUCCESS;
  }

  // Calls visit(mesh, face, authors) for every current face, meshes and
  // faces in order; Check() passed.
  template <class Visit>
  void ForEach(Visit visit) const {
    // Author indices are met in a scattered order; asking for those of a
    // face some way ahead keeps several misses in flight.
    constexpr U32 kAhead = 16;
    for (U32 m = 0; m < m_meshes.Count(); ++m) {
      const Mesh& mesh = m_meshes[m];
      for (U32 f = 0; f < mesh.count; ++f) {
        U32 vertices[3];
        if (f + kAhead < mesh.count && mesh.faces.Read(f + kAhead, vertices)) {
          for (U32 v : vertices) __builtin_prefetch(mesh.authors + v);
        }
        mesh.faces.Read(f, vertices);
        const U32 a[3] = {mesh.authors[vertices[0]], mesh.authors[vertices[1]], mesh.authors[vertices[2]]};
        visit(m, f, a);
      }
    }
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

// The records of the current faces, which hold the edges of their corners
// between filing and linking.
class EdgeRecords {
 public:
  EdgeRecords(AdjacencyFaceRecord* const* records, const FaceAuthors& faces) : m_records(records), m_faces(faces) {}

  AdjacencyFaceRecord& At(const CornerWord& corner) const {
    return m_records[corner.meshFlags >> kMeshShift][corner.face];
  }
  // The edge of a corner that holds it, as (larger << 32) | smaller.
  U64 Key(const CornerWord& corner) const {
    const AdjacencyFaceRecord& record = At(corner);
    const U32 c = corner.meshFlags & kAdjacencyCornerMask;
    return (U64{record.neighborMesh[c]} << 32) | record.neighborFace[c];
  }

  // Files every corner's edge into its record and counts the corners per
  // bucket of `shift`.
  void File(U32 shift, U64* counts) const {
    m_faces.ForEach([&](U32 mesh, U32 face, const U32(&a)[3]) {
      AdjacencyFaceRecord& record = m_records[mesh][face];
      for (U32 corner : kCornerOrder) {
        const U32 from = a[kNextCorner[corner]];
        const U32 to = a[kPreviousCorner[corner]];
        const U32 high = std::max(from, to);
        record.neighborMesh[corner] = high;
        record.neighborFace[corner] = std::min(from, to);
        record.cornerFlags[corner] = static_cast<U8>(kHoldsEdge | (to < from ? kAdjacencyOrientation : 0));
        ++counts[high >> shift];
      }
    });
  }

  // Calls visit(bucket, corner) for every corner still holding an edge of a
  // bucket in [first, end), in the order they were filed.
  template <class Visit>
  void ForEachHeld(U32 shift, U64 first, U64 end, Visit visit) const {
    for (U32 m = 0; m < m_faces.MeshCount(); ++m) {
      const AdjacencyFaceRecord* records = m_records[m];
      for (U32 f = 0; f < m_faces.FaceCount(m); ++f) {
        const AdjacencyFaceRecord& record = records[f];
        for (U32 corner : kCornerOrder) {
          const U8 flags = record.cornerFlags[corner];
          const U64 bucket = record.neighborMesh[corner] >> shift;
          if ((flags & kHoldsEdge) == 0 || bucket < first || bucket >= end) continue;
          visit(bucket, CornerWord{f, (m << kMeshShift) | (flags & kAdjacencyOrientation) | corner});
        }
      }
    }
  }

  // After a failure: the current faces' links cleared, no edge left held.
  void Clear() const {
    for (U32 m = 0; m < m_faces.MeshCount(); ++m) {
      for (U32 f = 0; f < m_faces.FaceCount(m); ++f) {
        AdjacencyFaceRecord& record = m_records[m][f];
        const U8 faceFlags = record.faceFlags;
        record = AdjacencyFaceRecord{};
        record.faceFlags = faceFlags;
      }
    }
  }

 private:
  AdjacencyFaceRecord* const* m_records;
  const FaceAuthors& m_faces;
};

// Links the corners of one bucket, taken in the order they were filed: each
// corner to the next one on its edge, the last of each edge to its first,
// the edges found through a small table that the caches hold.
class BucketLinker {
 public:
  explicit BucketLinker(const EdgeRecords& records) : m_records(records) {}

  // For buckets of at most `largest` corners. IFX_E_NO_MEMORY.
  IFXRESULT Allocate(U64 largest) {
    U64 capacity = 16;
    while (capacity < 2 * largest) capacity *= 2;
    IFXRESULT result = m_slots.Allocate(capacity);
    if (IFXSUCCESS(result)) result = m_corners.Allocate(largest);
    if (IFXSUCCESS(result)) result = m_next.Allocate(largest);
    if (IFXFAILURE(result)) return IFX_E_NO_MEMORY;
    for (Slot& slot : m_slots) slot.stamp = 0;
    m_hashShift = 64 - static_cast<U32>(std::countr_zero(capacity));
    return IFX_SUCCESS;
  }

  // `decode` gives a listed corner. First every corner learns the corner
  // after it on its edge (the last one the first), its edge read from its
  // record, asked for some way ahead; then the records are written in the
  // same order, now in the caches.
  template <class Listed, class Decode>
  void Link(const Listed* listed, U32 count, Decode decode) {
    ++m_stamp;
    const U64 mask = m_slots.Count() - 1;
    constexpr U32 kAhead = 16;
    for (U32 at = 0; at < count && at < kAhead; ++at) Fetch(decode(listed[at]));
    for (U32 at = 0; at < count; ++at) {
      if (at + kAhead < count) Fetch(decode(listed[at + kAhead]));
      m_corners[at] = decode(listed[at]);
      const U64 key = m_records.Key(m_corners[at]);
      U64 index = (key * 0x9E3779B97F4A7C15ull) >> m_hashShift;
      for (;;) {
        Slot& slot = m_slots[index];
        if (slot.stamp != m_stamp) {
          slot = Slot{key, m_stamp, at, at};
          m_next[at] = at;
          break;
        }
        if (slot.key == key) {
          m_next[at] = slot.first;
          m_next[slot.last] = at;
          slot.last = at;
          break;
        }
        index = (index + 1) & mask;
      }
    }
    for (U32 at = 0; at < count; ++at) Write(m_corners[at], m_corners[m_next[at]]);
  }

 private:
  struct Slot {
    U64 key;
    U32 stamp;  // the bucket it belongs to; a slot of an earlier one is free
    U32 first;  // the edge's first and last corners so far
    U32 last;
  };

  void Fetch(const CornerWord& corner) const { __builtin_prefetch(&m_records.At(corner), 1); }

  void Write(const CornerWord& from, const CornerWord& to) {
    AdjacencyFaceRecord& record = m_records.At(from);
    const U32 corner = from.meshFlags & kAdjacencyCornerMask;
    record.neighborMesh[corner] = to.meshFlags >> kMeshShift;
    record.neighborFace[corner] = to.face;
    record.cornerFlags[corner] =
        static_cast<U8>((from.meshFlags & kAdjacencyOrientation) | (to.meshFlags & kAdjacencyCornerMask));
  }

  const EdgeRecords& m_records;
  ScratchArray<Slot> m_slots;
  ScratchArray<CornerWord> m_corners;  // the bucket's corners
  ScratchArray<U32> m_next;            // per corner, the next one on its edge
  U32 m_stamp = 0;
  U32 m_hashShift = 0;  // the top bits of a multiplicative hash pick the slot
};

// Buckets in order, gathered into groups of at most `limit` corners (a
// larger bucket alone): a group's corner list is bounded, as fresh memory
// costs more to touch than another pass over the records.
struct BucketGroups {
  U64 limit = 0;
  U64 largestGroup = 0;
  U64 largestBucket = 0;

  // The end of the group that starts at `first`.
  U64 End(const ScratchArray<U64>& counts, U64 first) const {
    U64 end = first + 1;
    U64 total = counts[first];
    while (end < counts.Count() && total + counts[end] <= limit) total += counts[end++];
    return end;
  }
  void Measure(const ScratchArray<U64>& counts) {
    for (U64 first = 0; first < counts.Count();) {
      const U64 end = End(counts, first);
      U64 total = 0;
      for (U64 b = first; b < end; ++b) {
        total += counts[b];
        largestBucket = std::max(largestBucket, counts[b]);
      }
      largestGroup = std::max(largestGroup, total);
      first = end;
    }
  }
};

// Lists each group's corners by bucket, in the order they were filed, then
// links bucket by bucket. `encode` packs a corner into a list entry,
// `decode` unpacks it. IFX_E_NO_MEMORY.
template <class Listed, class Encode, class Decode>
IFXRESULT ListAndLink(const EdgeRecords& records, const ScratchArray<U64>& counts, U32 shift, U64 groupCorners,
                      Encode encode, Decode decode) {
  BucketGroups groups;
  groups.limit = groupCorners;
  groups.Measure(counts);
  ScratchArray<Listed> listed;
  ScratchArray<U64> cursor;
  BucketLinker linker(records);
  IFXRESULT result = listed.Allocate(groups.largestGroup, ScratchArray<Listed>::Access::kScattered);
  if (IFXSUCCESS(result)) result = cursor.Allocate(counts.Count());
  if (IFXSUCCESS(result)) result = linker.Allocate(groups.largestBucket);
  if (IFXFAILURE(result)) return IFX_E_NO_MEMORY;
  for (U64 first = 0; first < counts.Count();) {
    const U64 end = groups.End(counts, first);
    U64 at = 0;
    for (U64 b = first; b < end; ++b) {
      cursor[b] = at;
      at += counts[b];
    }
    records.ForEachHeld(shift, first, end,
                        [&](U64 bucket, const CornerWord& corner) { listed[cursor[bucket]++] = encode(corner); });
    at = 0;
    for (U64 b = first; b < end; ++b) {
      linker.Link(listed.Data() + at, static_cast<U32>(counts[b]), decode);
      at += counts[b];
    }
    first = end;
  }
  return IFX_SUCCESS;
}

// Files every face corner's edge into its record, counted by the top bits of
// its larger author index, then lists and links the corners bucket by bucket.
IFXRESULT LinkEdges(MeshAdjacency& adjacency, const FaceAuthors& faces, U32 authorCount, U32 meshCount,
                    NeighborBuilder::Entries entries, U64 groupCorners) {
  AuthorArray<AdjacencyFaceRecord*> pointers;
  if (IFXFAILURE(pointers.Allocate(meshCount))) return IFX_E_NO_MEMORY;
  U32 largestMesh = 0;
  for (U32 m = 0; m < meshCount; ++m) {
    pointers[m] = adjacency.GetFaceRecords(m);
    largestMesh = std::max(largestMesh, adjacency.GetFaceCount(m));
  }
  // Buckets of the top bits of the larger index, small enough that a
  // bucket's table and records stay in the caches while it is linked.
  constexpr U32 kBucketBits = 12;
  const U32 bits = BitsFor(authorCount);
  const U32 shift = bits > kBucketBits ? bits - kBucketBits : 0;
  ScratchArray<U64> counts;
  if (IFXFAILURE(counts.Allocate(U64{1} << (bits - shift)))) return IFX_E_NO_MEMORY;
  for (U64& count : counts) count = 0;
  const EdgeRecords records(pointers.Data(), faces);
  records.File(shift, counts.Data());
  // A corner in one word when the face, the mesh and the corner bits fit.
  const U32 faceShift = BitsFor(meshCount) + kMeshShift;
  IFXRESULT result = IFX_SUCCESS;
  if (faceShift >= 32 || BitsFor(largestMesh) + faceShift > 32 || entries == NeighborBuilder::Entries::kWide) {
    result = ListAndLink<CornerWord>(
        records, counts, shift, groupCorners, [](const CornerWord& corner) { return corner; },
        [](const CornerWord& corner) { return corner; });
  } else {
    const U32 flagMask = (1u << faceShift) - 1;
    result = ListAndLink<U32>(
        records, counts, shift, groupCorners,
        [&](const CornerWord& corner) { return (corner.face << faceShift) | corner.meshFlags; },
        [&](U32 word) { return CornerWord{word >> faceShift, word & flagMask}; });
  }
  if (IFXFAILURE(result)) records.Clear();
  return result;
}

}  // namespace

IFXRESULT NeighborBuilder::Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap,
                                 Entries entries, U64 groupCorners) {
  if (adjacency == nullptr || group == nullptr) return IFX_E_NULL_ARGUMENT;
  VertexIndexMap authors;
  IFXRESULT result = vertexMap ? authors.Build(group, vertexMap) : authors.BuildFromPositions(group);
  const U32 meshCount = std::min(group->GetNumMeshes(), adjacency->GetMeshCount());
  FaceAuthors faces;
  U64 faceCount = 0;
  if (IFXSUCCESS(result)) result = faces.Prepare(*group, authors, *adjacency, meshCount, faceCount);
  if (IFXSUCCESS(result)) result = faces.Check();
  if (IFXFAILURE(result)) return result;
  return LinkEdges(*adjacency, faces, authors.GetAuthorIndexCount(), meshCount, entries, groupCorners);
}

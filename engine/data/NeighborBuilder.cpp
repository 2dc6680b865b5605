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

// One face corner on an edge: the edge's author indices (high >= low) and
// the corner.
struct WideEntry {
  U32 high;
  U32 low;
  CornerWord corner;
  U64 Key() const { return (U64{high} << 32) | low; }
  CornerWord Corner() const { return corner; }
};

// The same in half the room when the numbers fit: the edge as the larger
// index's bits below its bucket's and the smaller index, the corner as the
// face shifted past the mesh and the corner bits.
struct NarrowEntry {
  U32 key;
  U32 corner;
  U64 Key() const { return key; }
};

// How narrow entries are packed, or that they cannot be.
struct NarrowLayout {
  U32 lowBits = 0;    // of the smaller index
  U32 meshBits = 0;   // of the mesh, above the corner bits
  bool fits = false;
};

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

  // Calls visit(mesh, face, authors) for every current face, meshes and
  // faces in order. IFX_E_OUT_OF_RANGE for a corner without an author index.
  template <class Visit>
  IFXRESULT ForEach(Visit visit) const {
    // Author indices are met in a scattered order; asking for those of a
    // face some way ahead keeps several misses in flight.
    constexpr U32 kAhead = 16;
    for (U32 m = 0; m < m_meshes.Count(); ++m) {
      const Mesh& mesh = m_meshes[m];
      for (U32 f = 0; f < mesh.count; ++f) {
        U32 vertices[3];
        if (f + kAhead < mesh.count && mesh.faces.Read(f + kAhead, vertices)) {
          for (U32 v : vertices) {
            if (v < mesh.vertexCount) __builtin_prefetch(mesh.authors + v);
          }
        }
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

// The entries filed by the top bits of their larger index, each bucket a
// chain of fixed-size chunks of one pool, entries kept in the order they came:
// one pass writes every entry once, through as many streams as there are
// buckets, which the caches hold.
template <class Entry>
class EdgeBuckets {
 public:
  static constexpr U32 kChunk = 512;  // entries

  // For `buckets` buckets and `entryCount` entries. IFX_E_NO_MEMORY,
  // IFX_E_OUT_OF_RANGE (more chunks than a word numbers).
  IFXRESULT Allocate(U64 buckets, U64 entryCount) {
    const U64 chunks = (entryCount + kChunk - 1) / kChunk + buckets;
    if (chunks >= kNoChunk) return IFX_E_OUT_OF_RANGE;
    IFXRESULT result = m_pool.Allocate(chunks * kChunk);
    if (IFXSUCCESS(result)) result = m_nextChunk.Allocate(chunks);
    if (IFXSUCCESS(result)) result = m_buckets.Allocate(buckets);
    if (IFXFAILURE(result)) return result;
    for (Bucket& bucket : m_buckets) bucket = Bucket{kNoChunk, kNoChunk, 0};
    return IFX_SUCCESS;
  }

  U64 BucketCount() const { return m_buckets.Count(); }
  U64 Size(U64 bucket) const { return m_buckets[bucket].count; }

  void Append(U64 bucketIndex, const Entry& entry) {
    Bucket& bucket = m_buckets[bucketIndex];
    const U32 fill = static_cast<U32>(bucket.count % kChunk);
    if (fill == 0) {
      const U32 chunk = m_usedChunks++;
      m_nextChunk[chunk] = kNoChunk;
      if (bucket.last == kNoChunk) {
        bucket.first = chunk;
      } else {
        m_nextChunk[bucket.last] = chunk;
      }
      bucket.last = chunk;
    }
    m_pool[U64{bucket.last} * kChunk + fill] = entry;
    ++bucket.count;
  }

  // Calls visit(entry) for a bucket's entries in the order they came.
  template <class Visit>
  void ForEachEntry(U64 bucket, Visit visit) const {
    U64 left = m_buckets[bucket].count;
    for (U32 chunk = m_buckets[bucket].first; left > 0; chunk = m_nextChunk[chunk]) {
      const Entry* entries = m_pool.Data() + U64{chunk} * kChunk;
      const U64 take = std::min<U64>(left, kChunk);
      for (U64 i = 0; i < take; ++i) visit(entries[i]);
      left -= take;
    }
  }

 private:
  static constexpr U32 kNoChunk = 0xFFFFFFFFu;
  struct Bucket {
    U32 first;
    U32 last;
    U64 count;
  };
  ScratchArray<Entry> m_pool;
  ScratchArray<U32> m_nextChunk;
  ScratchArray<Bucket> m_buckets;
  U32 m_usedChunks = 0;
};

// Links the entries of one bucket, taken in the order they came: each entry
// from the entry met before it on the same edge, and the last of each edge
// to its first, the edges found through a small table that the caches hold.
class BucketLinker {
 public:
  explicit BucketLinker(AdjacencyFaceRecord* const* records) : m_records(records) {}

  // For buckets of at most `largest` entries. IFX_E_NO_MEMORY.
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

  // `decode` gives an entry's corner. First every entry learns the entry
  // after it on its edge (the last one the first), through a table the
  // caches hold; then the records are written in the order of the entries,
  // each asked for some way ahead.
  template <class Entry, class Decode>
  void Link(const EdgeBuckets<Entry>& buckets, U64 bucket, Decode decode) {
    ++m_stamp;
    U32 count = 0;
    const U64 mask = m_slots.Count() - 1;
    buckets.ForEachEntry(bucket, [&](const Entry& entry) {
      const U32 at = count++;
      m_corners[at] = decode(entry);
      const U64 key = entry.Key();
      U64 index = (key * 0x9E3779B97F4A7C15ull) >> m_hashShift;
      for (;;) {
        Slot& slot = m_slots[index];
        if (slot.stamp != m_stamp) {
          slot = Slot{key, m_stamp, at, at};
          m_next[at] = at;
          return;
        }
        if (slot.key == key) {
          m_next[at] = slot.first;
          m_next[slot.last] = at;
          slot.last = at;
          return;
        }
        index = (index + 1) & mask;
      }
    });
    constexpr U32 kAhead = 16;
    for (U32 at = 0; at < count && at < kAhead; ++at) Fetch(m_corners[at]);
    for (U32 at = 0; at < count; ++at) {
      if (at + kAhead < count) Fetch(m_corners[at + kAhead]);
      Write(m_corners[at], m_corners[m_next[at]]);
    }
  }

 private:
  using Corner = CornerWord;
  struct Slot {
    U64 key;
    U32 stamp;  // the bucket it belongs to; a slot of an earlier one is free
    U32 first;  // the edge's first and last entries so far
    U32 last;
  };

  void Fetch(const Corner& corner) const {
    __builtin_prefetch(m_records[corner.meshFlags >> kMeshShift] + corner.face, 1);
  }

  void Write(const Corner& from, const Corner& to) {
    AdjacencyFaceRecord& record = m_records[from.meshFlags >> kMeshShift][from.face];
    const U32 corner = from.meshFlags & kAdjacencyCornerMask;
    record.neighborMesh[corner] = to.meshFlags >> kMeshShift;
    record.neighborFace[corner] = to.face;
    record.cornerFlags[corner] =
        static_cast<U8>((from.meshFlags & kAdjacencyOrientation) | (to.meshFlags & kAdjacencyCornerMask));
  }

  AdjacencyFaceRecord* const* m_records;
  ScratchArray<Slot> m_slots;
  ScratchArray<Corner> m_corners;  // the bucket's entries' corners
  ScratchArray<U32> m_next;        // per entry, the next one on its edge
  U32 m_stamp = 0;
  U32 m_hashShift = 0;  // the top bits of a multiplicative hash pick the slot
};

// The packing of narrow entries for these counts, when they fit in words.
NarrowLayout NarrowFor(U32 authorCount, U32 remainingBits, U32 meshCount, U32 largestMesh) {
  NarrowLayout layout;
  layout.lowBits = BitsFor(authorCount);
  layout.meshBits = BitsFor(meshCount);
  layout.fits = remainingBits + layout.lowBits <= 32 && BitsFor(largestMesh) + layout.meshBits + kMeshShift <= 32;
  return layout;
}

// Files every face corner by the top bits of the larger author index of its
// edge, keeping the order the corners were met in, then links each bucket's
// corners edge by edge.
template <class Entry, class Make, class Decode>
IFXRESULT FileAndLink(const FaceAuthors& faces, U64 faceCount, U64 bucketCount, U32 shift,
                      AdjacencyFaceRecord* const* records, Make make, Decode decode) {
  EdgeBuckets<Entry> buckets;
  IFXRESULT result = buckets.Allocate(bucketCount, 3 * faceCount);
  if (IFXFAILURE(result)) return result == IFX_E_OUT_OF_RANGE ? result : IFX_E_NO_MEMORY;
  result = faces.ForEach([&](U32 mesh, U32 face, const U32(&a)[3]) {
    for (U32 corner : kCornerOrder) {
      const U32 from = a[kNextCorner[corner]];
      const U32 to = a[kPreviousCorner[corner]];
      const U32 orientation = to < from ? kAdjacencyOrientation : 0;
      const U32 high = std::max(from, to);
      buckets.Append(high >> shift, make(high, std::min(from, to), face, (mesh << kMeshShift) | orientation | corner));
    }
  });
  if (IFXFAILURE(result)) return result;
  U64 largest = 0;
  for (U64 b = 0; b < buckets.BucketCount(); ++b) largest = std::max(largest, buckets.Size(b));
  BucketLinker linker(records);
  if (IFXFAILURE(linker.Allocate(largest))) return IFX_E_NO_MEMORY;
  for (U64 b = 0; b < buckets.BucketCount(); ++b) linker.Link(buckets, b, decode);
  return IFX_SUCCESS;
}

IFXRESULT LinkEdges(MeshAdjacency& adjacency, const FaceAuthors& faces, U64 faceCount, U32 authorCount,
                    U32 meshCount, NeighborBuilder::Entries entries) {
  AuthorArray<AdjacencyFaceRecord*> records;
  if (IFXFAILURE(records.Allocate(meshCount))) return IFX_E_NO_MEMORY;
  U32 largestMesh = 0;
  for (U32 m = 0; m < meshCount; ++m) {
    records[m] = adjacency.GetFaceRecords(m);
    largestMesh = std::max(largestMesh, adjacency.GetFaceCount(m));
  }
  // Buckets of the top bits of the larger index, small enough that a
  // bucket's table and records stay in the caches while it is linked.
  constexpr U32 kBucketBits = 12;
  const U32 bits = BitsFor(authorCount);
  const U32 shift = bits > kBucketBits ? bits - kBucketBits : 0;
  const U64 bucketCount = U64{1} << (bits - shift);
  const NarrowLayout narrow = NarrowFor(authorCount, shift, meshCount, largestMesh);
  if (!narrow.fits || entries == NeighborBuilder::Entries::kWide) {
    return FileAndLink<WideEntry>(
        faces, faceCount, bucketCount, shift, records.Data(),
        [](U32 high, U32 low, U32 face, U32 meshFlags) { return WideEntry{high, low, CornerWord{face, meshFlags}}; },
        [](const WideEntry& entry) { return entry.Corner(); });
  }
  const U32 highMask = static_cast<U32>((U64{1} << shift) - 1);
  const U32 faceShift = narrow.meshBits + kMeshShift;
  const U32 cornerMask = static_cast<U32>((U64{1} << faceShift) - 1);
  return FileAndLink<NarrowEntry>(
      faces, faceCount, bucketCount, shift, records.Data(),
      [&](U32 high, U32 low, U32 face, U32 meshFlags) {
        const U32 key = narrow.lowBits == 32 ? low : ((high & highMask) << narrow.lowBits) | low;
        return NarrowEntry{key, (faceShift < 32 ? face << faceShift : 0) | meshFlags};
      },
      [&](const NarrowEntry& entry) {
        return CornerWord{faceShift < 32 ? entry.corner >> faceShift : 0, entry.corner & cornerMask};
      });
}

}  // namespace

IFXRESULT NeighborBuilder::Build(MeshAdjacency* adjacency, IFXMeshGroup* group, const PairListTableArray* vertexMap,
                                 Entries entries) {
  if (adjacency == nullptr || group == nullptr) return IFX_E_NULL_ARGUMENT;
  VertexIndexMap authors;
  IFXRESULT result = vertexMap ? authors.Build(group, vertexMap) : authors.BuildFromPositions(group);
  const U32 meshCount = std::min(group->GetNumMeshes(), adjacency->GetMeshCount());
  FaceAuthors faces;
  U64 faceCount = 0;
  if (IFXSUCCESS(result)) result = faces.Prepare(*group, authors, *adjacency, meshCount, faceCount);
  if (IFXFAILURE(result)) return result;
  return LinkEdges(*adjacency, faces, faceCount, authors.GetAuthorIndexCount(), meshCount, entries);
}

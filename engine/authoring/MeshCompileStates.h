#pragma once
// The corners of a progressive mesh as its resolution steps go up and down,
// and what the corners that one step re-points hold on either side of it.

#include "AuthorArray.h"
#include "HooksVector.h"
#include "ProgressiveSource.h"

// One face as a compile keeps it, on a cache line of its own: its corners'
// indices at the current resolution, its material, and the compile's words.
struct alignas(64) SteppedFace {
  CornerState corners[3];
  U32 material;
  U32 renderFace;  // its index in its render mesh
  U32 vertex[3];   // per corner: a vertex record, then a render vertex
};

// The mesh's current counts and the layer-0 indices of every face's corners
// 0-2, stepped the way an author update record group steps an author mesh:
// the counts first, then each update whose face lies below the new face count
// writes its index, where the faces have that index group and corner.
class SteppedCorners {
 public:
  // Reads every face of the source at full resolution, its material and its
  // corners; the first material of 1024 or more stops the reading with
  // IFX_E_OUT_OF_RANGE. The failure of reading a face; IFX_E_NO_MEMORY.
  IFXRESULT Read(ProgressiveSource& source, const ProgressiveShape& shape);

  U32 Positions() const { return static_cast<U32>(m_counts.positions); }
  U32 Faces() const { return static_cast<U32>(m_counts.faces); }
  // Faces of the full resolution, present or not.
  SteppedFace& Face(U32 face) { return m_faces[face]; }
  const SteppedFace& Face(U32 face) const { return m_faces[face]; }
  const CornerState& Corner(U32 face, U32 corner) const { return m_faces[face].corners[corner]; }

  // One step up (its new indices) or down (its old ones). IFX_E_OUT_OF_RANGE,
  // with nothing changed, when a count would leave its range or the step's
  // updates are missing.
  IFXRESULT Up(const ProgressiveStep& step);
  IFXRESULT Down(const ProgressiveStep& step);

 private:
  struct Counts {
    U64 positions = 0;
    U64 faces = 0;
    U64 normals = 0;
    U64 texCoords = 0;
  };
  IFXRESULT SetCounts(const Counts& counts);
  void Write(const ProgressiveStep& step, bool up);

  ProgressiveShape m_shape;
  Counts m_counts;
  U32 m_writable[4] = {};  // per update kind 1-3, the corners it can write
  AuthorArray<SteppedFace> m_faces;
};

// For one step (from r to r + 1), the face corners its updates name, each
// once, in the order first named: the update naming it first, and the
// corner's state at r (`below`) or at r + 1. Only updates whose face lies
// below `faceCount` (the count at r + 1) and whose corner is 0-2 count. At r
// a corner holds the old index of the step's last update of each kind naming
// it (going down writes old indices in order), else what it holds at r + 1; a
// face the step adds keeps its state at r + 1. The collector keeps its buffers
// from one step to the next. IFX_E_NO_MEMORY.
class StepStateCollector {
 public:
  struct Named {
    U32 entry;  // the first update naming the corner
    CornerState state;
  };

  IFXRESULT Collect(const SteppedCorners& corners, const ProgressiveStep& step, U32 faceCount, bool below);
  const HooksVector<Named>& Corners() const { return m_named; }

 private:
  struct Slot {
    U64 key;  // face * 3 + corner
    U32 named;
    U32 stamp;
  };
  IFXRESULT Prepare(U32 updates);
  U64 Find(U64 key);  // the slot of `key`, or the free one where it goes

  HooksVector<Named> m_named;
  HooksVector<Slot> m_slots;  // open addressing; this step's slots bear its stamp
  U64 m_mask = 0;             // this step's table size - 1 (a power of two)
  U32 m_stamp = 0;
};

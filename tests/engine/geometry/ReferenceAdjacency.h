#pragma once
// The adjacency links and the resolution update lists made the plain way:
// every edge entry collected and sorted, then one sweep down and up with an
// ordered map for the edges and one ring walk per question. Slow and easy to
// check by eye; the builders must give the same bytes.

#include <vector>

#include "AdjacencyRings.h"

class IFXMeshGroup;
class ResolutionController;
class UpdateRecordTable;

// Per mesh, per render vertex: its author vertex.
using AuthorTable = std::vector<std::vector<U32>>;

// Links the current faces of `group` into `adjacency` (allocated for it and
// still zeroed). False for a corner without an author vertex.
bool ReferenceLinks(MeshAdjacency& adjacency, IFXMeshGroup& group, const AuthorTable& authors);

struct ReferenceUpdate {
  U32 key;
  AdjacencyCorner a, b;
  friend bool operator==(const ReferenceUpdate&, const ReferenceUpdate&) = default;
};

struct ReferenceSweepResult {
  bool ok = false;
  // Per resolution step, the records from the list's head on.
  std::vector<std::vector<ReferenceUpdate>> lists;
  // Every record byte of every mesh when the sweep stood at resolution 0.
  std::vector<U8> recordsAtLowest;
};

// Stamps entry corners into `adjacency` and makes the update lists, as the
// builder's Build does: the controller stands at the highest resolution, the
// adjacency was just linked, and both end there again.
ReferenceSweepResult ReferenceSweep(IFXMeshGroup& group, ResolutionController& controller, MeshAdjacency& adjacency,
                                    UpdateRecordTable& records, const AuthorTable& authors);

// Every byte of every record of every mesh, meshes and faces in order.
std::vector<U8> RecordBytes(MeshAdjacency& adjacency);

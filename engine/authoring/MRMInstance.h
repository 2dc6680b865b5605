#pragma once
// One generation's output: the author's copy of the input mesh, the record
// header with its records and their updates, and the two maps from input
// positions and faces to their progressive indices. It lives from its
// Generate until its result is released (or the author is destroyed).

#include <memory>

#include "AuthorArray.h"
#include "ContractionRecord.h"
#include "ContractionUpdatePool.h"
#include "MRMMesh.h"

struct MRMInstance {
  // A new instance on a copy of `source`, its maps sized by the copy's counts
  // (at least one entry each, so that a result can always point at them).
  // Null when out of memory.
  static MRMInstance* Create(const MRMMesh& source);
  // The same on `mesh` itself, which the instance owns from then on.
  static MRMInstance* Adopt(std::unique_ptr<MRMMesh> mesh);

  MRMInstance() = default;
  ~MRMInstance() { DestroyMRMMesh(mesh, false); }
  MRMInstance(const MRMInstance&) = delete;
  MRMInstance& operator=(const MRMInstance&) = delete;

  ContractionRecordHeader header;
  MRMMesh* mesh = nullptr;
  AuthorArray<I32> faceMap;    // per input face
  AuthorArray<I32> vertexMap;  // per input position
  U32 firstRecord = 0;         // the header's records start this far into `records`
  AuthorArray<ContractionRecord> records;
  ContractionUpdatePool updates;  // the records' update arrays
};

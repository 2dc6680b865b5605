#pragma once
// What the progressive-mesh author hands back for every position of its
// output, in progressive order: record k adds position k, the next
// `facesAdded` faces, `normalsAdded` normals and `texCoordsAdded` texture
// coordinates, and its updates turn the corners that the contraction had moved
// back to what they are from this record on. Counts are 32 bits: a position
// with a large fan of faces exceeds 16.

#include "IFXDataTypes.h"

// One corner index that a contraction changed.
struct ContractionUpdate {
  I32 face = 0;                // progressive face index
  I32 kind = 0;                // 1-3 position, 4-6 normal, 7-9 texture-coordinate index of corner 0-2
  I32 afterContraction = 0;    // the corner's index below the record (coarser)
  I32 beforeContraction = 0;   // the corner's index from the record on (finer)
};

struct ContractionRecord {
  I32 addedPosition = 0;   // equal to the record's own index
  I32 parentPosition = 0;  // the survivor it was contracted into; its own index for a base position
  U32 facesAdded = 0;
  U32 normalsAdded = 0;
  U32 texCoordsAdded = 0;
  U32 updateCount = 0;
  ContractionUpdate* updates = nullptr;  // null when there are none
};

struct ContractionRecordHeader {
  U32 recordCount = 0;  // output positions
  U32 faceCount = 0;
  U32 normalCount = 0;
  U32 texCoordCount = 0;
  ContractionRecord* records = nullptr;  // recordCount records
};

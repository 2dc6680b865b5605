#pragma once
// The records of an author update record group: one per resolution step, and
// the index changes each step makes to faces that are already present.

#include "IFXDataTypes.h"

// One index change. `kind` selects the face group written: 1 position index,
// 2 normal index, 3 texture-coordinate index of `texLayer`; any other kind is
// skipped.
struct AuthorUpdateEntry {
  U32 face = 0xFFFFFFFFu;
  U8 corner = 0;
  U8 texLayer = 0;
  U32 oldIndex = 0xFFFFFFFFu;  // the corner's index below this step
  U32 newIndex = 0xFFFFFFFFu;  // the corner's index from this step on
  U32 kind = 0;
};

// What the step from resolution r to r + 1 adds: one position, and the last
// `facesAdded` faces, `normalsAdded` normals and `texCoordsAdded` layer-0
// texture coordinates of the counts after the step. The counts are 32 bits:
// a position with a large fan of faces exceeds 16.
struct AuthorResolutionRecord {
  U32 updateCount = 0;
  U32 facesAdded = 0;
  U32 normalsAdded = 0;
  U32 texCoordsAdded = 0;
  AuthorUpdateEntry* updates = nullptr;  // the step's first entry in the group's pool
};

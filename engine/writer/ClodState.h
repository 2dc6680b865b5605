#pragma once
// What the CLOD blocks of one model resource share while they are written:
// the declaration stores the meshes, the update records and the quanta; the
// mesh-index block sets up one cursor per mesh; each progressive-geometry
// chunk continues from the cursors the previous one left.

#include "AuthorArray.h"

class IFXMeshGroup;
class MeshUpdates;
class UpdateRecordTable;

struct ClodMeshCursor {
  const U32* thresholds = nullptr;  // one per change, counted from 0
  const MeshUpdates* updates = nullptr;
  U32 changeCursor = 0;
  U32 vertexCount = 0;
  U32 faceCount = 0;
  U32 faceUpdateCursor = 0;
};

struct ClodState {
  enum Quantum : U32 { kPosition, kTexCoord, kNormal, kAngle, kWeight, kQuantumCount };

  U32 meshCount = 0;
  IFXMeshGroup* meshGroup = nullptr;    // the model data's own
  UpdateRecordTable* records = nullptr;  // the model data's own
  F32 quanta[kQuantumCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  AuthorArray<ClodMeshCursor> meshes;
  U32 resolution = 0;  // the global resolution the chunks have reached
};

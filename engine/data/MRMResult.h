#pragma once
// What the progressive-mesh author hands back from one generation. Everything
// it points to belongs to the author's instance and lives until the record is
// released through the author; the caller only reads it.

#include "ContractionRecord.h"
#include "MRMMesh.h"

struct MRMResult {
  I32 instanceIndex = -1;                  // names the instance for ReleaseResult; -1 after a failure
  MRMMesh* mesh = nullptr;                 // in progressive order, at full resolution
  ContractionRecordHeader* header = nullptr;
  I32* vertexMap = nullptr;  // per input position its progressive index, -1 when dropped
  I32* faceMap = nullptr;    // per input face its progressive index, -1 when dropped
  I32 last = 0;              // -1 once the record is filled
};

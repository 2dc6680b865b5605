#pragma once
// Where the generator reports its contractions. The generator calls, in
// order: Initialize once during set-up (before any vertex exists), then per
// contraction Record and FinishRecord, Record alone for every base position
// (survivor and removed are the same vertex, both face lists empty), and at
// the end of a completed generation Finish and FinishNormals.
//
// Vertices are numbered like the input positions; faces are numbers into the
// generator's face array (MRMGenerator::Face gives the input face index and
// MRMGenerator::Corners the current corners). A false result stops the
// generation, which then makes no result.

#include "MRMPair.h"

class MRMGenerator;

// A face list gathered during one step (a vertex's faces, the moved faces).
using MRMFaceList = InlineSet<U32, 10>;

struct MRMRecorderSettings {
  I32 normalMode = 1;
  F32 creaseAngle = 75.0f;     // degrees
  F32* errorOutput = nullptr;  // one F32 per input position, or null
};

class MRMRecorder {
 public:
  virtual ~MRMRecorder() = default;

  virtual bool Initialize(MRMGenerator& generator, const MRMRecorderSettings& settings) = 0;
  // A contraction of `removed` into `survivor`, before the graph changes:
  // `collapsing` are the pair's faces, `moved` the removed vertex's other
  // faces, which are about to take the survivor in place of the removed
  // vertex.
  virtual bool Record(U32 survivor, U32 removed, const MRMPairFaceSet& collapsing, const MRMFaceList& moved) = 0;
  // The same contraction after the graph has changed (the moved faces now
  // hold the survivor), before the survivor's pairs are costed again.
  virtual bool FinishRecord(U32 survivor, const MRMFaceList& moved) = 0;
  virtual bool Finish() = 0;
  virtual bool FinishNormals() = 0;
};

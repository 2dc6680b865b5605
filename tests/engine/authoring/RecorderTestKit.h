#pragma once
// Running whole generations with the contraction recorder, and looking at
// what they leave: the instance's records and its progressive mesh.

#include <memory>
#include <vector>

#include "ContractionRecorder.h"
#include "ContractionTestKit.h"
#include "MRMInstance.h"

struct RecordedGeneration {
  std::unique_ptr<MRMInstance> instance;
  bool completed = false;
  U64 capacity = 0;  // the recorder's update capacity at the end
};

// Sets up and runs a generator with a ContractionRecorder on a new instance
// made from `mesh`. `makeRecorder` may supply a recorder of its own (tests of
// the plain forms).
RecordedGeneration RunRecorded(const MRMMesh& mesh, const MRMAuthorParams* params = nullptr);

template <class Recorder>
RecordedGeneration RunRecordedWith(const MRMMesh& mesh, const MRMAuthorParams* params) {
  RecordedGeneration run;
  run.instance.reset(MRMInstance::Create(mesh));
  if (!run.instance) return run;
  Recorder recorder(*run.instance);
  MRMGenerator generator(*run.instance->mesh, &recorder);
  (void)generator.SetUp(params);
  run.completed = generator.Run();
  run.capacity = recorder.UpdateCapacity();
  return run;
}

// The parts of a mesh that records change: counts and the first `count`
// faces, face records, positions, normals and texture coordinates.
struct MeshState {
  U32 positions = 0, faces = 0, normals = 0, texCoords = 0;
  std::vector<U32> corners;      // 3 per face
  std::vector<U32> normalIndex;  // 3 per face with face records
  std::vector<U32> texIndex;     // 3 per face with face records
  friend bool operator==(const MeshState&, const MeshState&) = default;
};
MeshState StateOf(const MRMMesh& mesh);

// Face records with a normal index per corner and the given normals.
void AddNormals(MRMMesh& mesh, const std::vector<Vector3>& normals, const std::vector<Corners3>& indices);

// A closed, bumpy UV sphere of `rings` x `segments` quads with one normal per
// position and texture coordinates with a seam; face records everywhere.
MRMMeshPtr MakeSphere(U32 rings, U32 segments, U32 seed);

// Parameters with the given normal mode (and optionally the error output).
MRMAuthorParams ParamsWithMode(I32 mode, F32* errors = nullptr);

// Every record with its updates, for comparing two generations.
struct RecordDump {
  std::vector<I32> words;
  friend bool operator==(const RecordDump&, const RecordDump&) = default;
};
RecordDump DumpRecords(const ContractionRecordHeader& header);

#pragma once
// A reader of the CLOD blocks for the tests, written from the block layouts
// (not from the encoder): it rebuilds every mesh from the declaration, the
// mesh index, the update records and the progressive-geometry chunks, step
// by step, as a reader of the file does. It reads with its own bit reader
// and follows neighbour walks through links it rebuilds itself from the new
// faces' records and the update records.

#include <functional>
#include <string>
#include <vector>

#include "ClodFaceLinks.h"
#include "IFXDataTypes.h"

namespace clod_test {

// A face as read: its corners and, with an adjacency, its record as it stood
// before the face's step (the neighbours walked or sent).
struct DecodedFace : FaceRecord {
  U32 corners[3] = {0, 0, 0};
};

struct DecodedMesh {
  // As declared.
  U32 maxVertices = 0, maxFaces = 0, faceUpdates = 0, changes = 0, attributes = 0;
  F32 volume = 0.0f;
  std::vector<U32> sync;  // from the mesh index
  // As rebuilt.
  U32 layers = 0;
  std::vector<F32> positions, normals, texCoords;  // 3, 3 and 2 x layers per vertex
  std::vector<std::vector<std::pair<U32, U32>>> weights;  // bone, quantised weight (first: 0)
  std::vector<DecodedFace> faces;                         // the current ones
  U32 changeCursor = 0;
  U32 stepFirstFace = 0;  // the face count before the last step that changed the mesh
};

struct DecodedModel {
  std::string name;
  U32 flags = 0;
  std::vector<DecodedMesh> meshes;
  std::vector<std::string> styleNames;  // entry name, then its shader names, per entry
  F32 sphere[4] = {0, 0, 0, 0};
  F32 bias = 0.0f;
  F32 quanta[5] = {0, 0, 0, 0, 0};
  U32 resolutions = 0;
  std::vector<std::vector<DecodedUpdate>> updates;  // per step
  std::vector<U32> chunkSteps;
  U32 resolution = 0;  // G, the steps read so far
};

class ClodDecoder {
 public:
  // Called after every step with the resolution reached; "" or a fault.
  std::function<std::string(U32 resolution)> afterStep;

  // Reads the blocks in order: declaration, mesh index, update records (when
  // the declaration says so), then the chunks. "" or the first fault.
  std::string Decode(const std::vector<std::vector<U8>>& blocks);

  DecodedModel model;
};

}  // namespace clod_test

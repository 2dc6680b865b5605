#pragma once
// Meshes, a logging recorder and helpers for the progressive-mesh generator
// tests.

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "MRMGenerator.h"
#include "MRMMesh.h"

using Corners3 = std::array<U32, 3>;

struct MRMMeshDeleter {
  void operator()(MRMMesh* mesh) const { DestroyMRMMesh(mesh, false); }
};
using MRMMeshPtr = std::unique_ptr<MRMMesh, MRMMeshDeleter>;

// A record with the positions and faces given and nothing else.
MRMMeshPtr MakeMesh(const std::vector<Vector3>& positions, const std::vector<Corners3>& faces);
// Adds per-face records (flag 0x1): a material id per face, and per corner a
// texture-coordinate index (9999999 each when `texCoordIndices` is empty).
void AddFaceRecords(MRMMesh& mesh, const std::vector<U32>& materials, U32 materialCount,
                    const std::vector<Corners3>& texCoordIndices = {},
                    const std::vector<MRMTexCoord>& texCoords = {});

// A rows x columns grid of quads in the plane z = height(x, y), each quad
// split into two triangles along its (i, j)-(i+1, j+1) diagonal; positions
// row by row, spacing 1, scaled by `scale`.
MRMMeshPtr MakeGrid(U32 rows, U32 columns, F32 scale = 1.0f,
                    const std::function<F32(U32, U32)>& height = nullptr);

// One Record call: survivor, removed, and the input face indices of the
// collapsing and moved faces in set order.
struct ContractionEvent {
  U32 survivor = 0;
  U32 removed = 0;
  std::vector<U32> collapsing;
  std::vector<U32> moved;
  friend bool operator==(const ContractionEvent&, const ContractionEvent&) = default;
};
std::ostream& operator<<(std::ostream& out, const ContractionEvent& event);

// Base record of a vertex.
inline ContractionEvent Base(U32 vertex) { return {vertex, vertex, {}, {}}; }

class LoggingRecorder final : public MRMRecorder {
 public:
  bool Initialize(MRMGenerator& generator, const MRMRecorderSettings& settings) override;
  bool Record(U32 survivor, U32 removed, const MRMPairFaceSet& collapsing, const MRMFaceList& moved) override;
  bool FinishRecord(U32 survivor, const MRMFaceList& moved) override;
  bool Finish() override;
  bool FinishNormals() override;

  std::vector<ContractionEvent> events;
  // Calls that broke the seam's order (FinishRecord without its Record, or
  // with other arguments; Finish before the end).
  U32 misordered = 0;
  U32 initialized = 0;
  U32 finished = 0;
  U32 finishedNormals = 0;
  MRMRecorderSettings settings;
  // Called at the start of every Record.
  std::function<void(const MRMGenerator&)> onRecord;

 private:
  MRMGenerator* m_generator = nullptr;
  bool m_open = false;
};

struct GenerationLog {
  bool setUp = false;
  bool completed = false;
  std::vector<ContractionEvent> events;
  MRMGenerator::Statistics stats;
  U32 misordered = 0;
};

// Sets up and runs one generation on `mesh` with a logging recorder.
GenerationLog Generate(MRMMesh& mesh, const MRMAuthorParams* params = nullptr,
                       const std::function<void(const MRMGenerator&)>& onRecord = nullptr);

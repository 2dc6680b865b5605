#pragma once
// The work of one progressive mesh compile: render vertices numbered in the
// order they first appear as the resolution rises, one render mesh per
// material id, and per mesh the resolution changes that replay the author
// mesh's update records.

#include "AuthorArray.h"
#include "HooksVector.h"
#include "MeshCompileStates.h"
#include "ProgressiveSource.h"
#include "UpdateRecordTable.h"

class IFXMeshGroup;
class MeshFactory;
class PairListTableArray;

class ProgressiveMeshCompile {
 public:
  explicit ProgressiveMeshCompile(ProgressiveSource& source) : m_source(source) {}

  // See IFXMeshCompiler::CompileWithUpdates; `meshes` is an empty group made
  // by the caller. The source is only read: the compile steps its own copy of
  // the corners.
  IFXRESULT Run(F32 creaseAngle, U32 minimumMaterials, MeshFactory& factory, IFXMeshGroup& meshes,
                UpdateRecordTable& updates, PairListTableArray** vertexMap);

 private:
  static constexpr U32 kNone = 0xFFFFFFFFu;

  // One way a position is drawn: material, normal, texture coordinate.
  struct VertexRecord {
    U32 material;
    F32 normal[3];
    U32 texCoord;
    U32 renderIndex;  // kNone until emitted
    U32 next;         // next record of the same position, newest first
  };

  // What is written for one render mesh. Going down counts what going up
  // will write, so that the update table is sized once.
  struct MeshOutput {
    U32 faceCount = 0;     // faces of the material at full resolution
    U32 facesAdded = 0;    // faces added going up
    U32 vertexCount = 0;   // vertices emitted
    U64 changeCount = 0;   // steps that touch the material
    U64 namedCorners = 0;  // corners the steps re-point: the most face updates there can be
    U32 countedAt = kNone;           // the step going down that counted a change last
    MeshUpdates* updates = nullptr;  // where going up writes
    U32 touchedAt = kNone;           // the step that last opened a change
  };

  IFXRESULT ReadMaterials(U32 minimumMaterials);
  IFXRESULT FullResolutionPass();
  IFXRESULT BackwardPass();
  // Counts a change of the face's material in the step going down.
  void CountChange(U32 material, U32 step);
  // Sizes each mesh's changes and face updates.
  IFXRESULT PrepareUpdates(UpdateRecordTable& updates);
  // Reads the step `index` and asks for the faces its updates name, to be
  // read (or written) when its turn comes.
  IFXRESULT ReadAhead(U32 index, ProgressiveStep& step, bool write);
  IFXRESULT ForwardPass();
  IFXRESULT AddFaces(U32 step, U32 first, U32 end);
  // The step's updates of the first `faceCount` faces, going up.
  IFXRESULT AddUpdates(U32 step, const ProgressiveStep& record, U32 faceCount);
  IFXRESULT WriteMeshes(MeshFactory& factory, IFXMeshGroup& meshes);
  IFXRESULT WriteVertices(IFXMeshGroup& meshes);
  IFXRESULT WriteVertexMap(PairListTableArray** vertexMap);

  // Where the normal lies (null without normals); the normal is not read.
  IFXRESULT NormalAt(U32 index, const F32*& at);
  IFXRESULT Normal(U32 index, F32 out[3]);
  IFXRESULT CheckState(const CornerState& state) const;
  // The first record of the position with the material and texture index
  // whose normal is within the sharing limit; kNone.
  U32 FindShared(U32 position, U32 material, U32 texCoord, const F32 normal[3]) const;
  // The record with the largest dot product, the search ending at the
  // sharing limit; kNone when none has the material and texture index.
  U32 FindBest(U32 position, U32 material, U32 texCoord, const F32 normal[3], F32& best) const;
  // FindBest's record, its dot product not asked for: `normal` (null
  // without normals) is read only when the position has two records of the
  // material and texture index to choose from.
  U32 FindChosen(U32 position, U32 material, U32 texCoord, const F32* normal) const;
  IFXRESULT AddRecord(U32 position, U32 material, U32 texCoord, const F32 normal[3], U32& record);
  // Asks for what the named corners of the step will read: those the last
  // Collect named, or those a step going up names, as they stand.
  void PrefetchRecords();
  void PrefetchRecords(const ProgressiveStep& step, U32 faceCount);
  // A corner state's list head and normal; the record its head leads to.
  void PrefetchHead(const CornerState& state);
  void PrefetchHeadRecord(const CornerState& state) const;
  // Ask for the heads of a face's positions, and the records they lead to.
  void PrefetchHeads(const SteppedFace& face) const;
  void PrefetchHeadRecords(const SteppedFace& face) const;
  // Asks for the vertex records a face's corners point at.
  void PrefetchVertexRecords(const SteppedFace& face) const;
  // The current change of the material for the step, opened when needed.
  IFXRESULT Touch(U32 material, U32 step, ResolutionChange*& change);
  // The record's render vertex, numbered (and counted in the change) now when
  // it has none yet.
  U32 Emit(U32 record, ResolutionChange& change);

  ProgressiveSource& m_source;
  ProgressiveShape m_shape;
  SteppedCorners m_corners;
  U32 m_positions = 0;
  U32 m_faces = 0;
  U32 m_materials = 0;
  U32 m_normalCount = 0;
  U32 m_texCoordCount = 0;
  bool m_hasTexCoords = false;
  F32 m_creaseCosine = -1.0f;
  HooksVector<VertexRecord> m_vertexRecords;
  AuthorArray<U32> m_heads;  // per position its newest record
  AuthorArray<MeshOutput> m_outputs;
  StepStateCollector m_states;
};

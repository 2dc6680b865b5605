#pragma once
// What a progressive compile reads: an author mesh at full resolution (each
// face's material and corner indices, and the values they index) and the
// resolution steps that grow it from no position, step r adding position r.
// Read from an author mesh with its update record group, or in place from the
// progressive-mesh author's result, which then needs no copy in between.

#include "AuthorArray.h"
#include "AuthorResolutionRecord.h"
#include "HooksVector.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorUpdateRecordGroup.h"
#include "IFXMRMAuthor.h"
#include "IFXPtr.h"
#include "MRMResult.h"

// A corner's layer-0 indices.
struct CornerState {
  U32 position = 0;
  U32 normal = 0;
  U32 texCoord = 0;
};

// The mesh's counts now, how far each may rise, and which index groups its
// faces have: an update of a group the faces lack, of a corner past the
// corners per face or of a face past the current count changes nothing, and
// such a corner reads 0.
struct ProgressiveShape {
  U32 positions = 0;
  U32 faces = 0;
  U32 normals = 0;
  U32 texCoords = 0;  // layer 0; 0 without layers
  U32 positionSlots = 0;
  U32 faceSlots = 0;
  U32 normalSlots = 0;    // also what a normal index must stay below
  U32 texCoordSlots = 0;  // layer 0, also what a texture index must stay below
  U32 texLayers = 0;
  U32 corners = 3;  // corners per face
};

// One resolution step: what it adds (the last of each count after it) and the
// corner indices of present faces it changes, in order.
struct ProgressiveStep {
  U32 facesAdded = 0;
  U32 normalsAdded = 0;
  U32 texCoordsAdded = 0;
  U32 updateCount = 0;
  const AuthorUpdateEntry* updates = nullptr;  // valid until the second GetStep after
};

class ProgressiveSource {
 public:
  virtual ~ProgressiveSource() = default;

  // The failure of reading the mesh's description.
  virtual IFXRESULT GetShape(ProgressiveShape& shape) = 0;
  // The face's material and its corners 0-2. The failure of reading the face.
  virtual IFXRESULT GetFace(U32 face, U32& material, CornerState corners[3]) = 0;
  virtual U32 GetStepCount() = 0;
  // IFX_E_GENERAL for a step that cannot be read.
  virtual IFXRESULT GetStep(U32 index, ProgressiveStep& step) = 0;
  // Values at indices below the shape's slots.
  virtual const F32* GetPosition(U32 index) = 0;
  virtual const F32* GetNormal(U32 index) = 0;
  virtual const F32* GetTexCoord(U32 index, U32 layer) = 0;
  // No step below `end` is read again: the source may let go of them.
  virtual void StepsBelowRead(U32 /*end*/) {}
  // From now on only positions and texture coordinates are asked for: what
  // else the source holds may go. Its failure.
  virtual IFXRESULT StepsRead() { return IFX_SUCCESS; }
};

// An author mesh and the record group of its steps.
class AuthorMeshSource final : public ProgressiveSource {
 public:
  AuthorMeshSource(IFXAuthorMesh& mesh, IFXAuthorUpdateRecordGroup& records) : m_mesh(mesh), m_records(records) {}

  IFXRESULT GetShape(ProgressiveShape& shape) override;
  IFXRESULT GetFace(U32 face, U32& material, CornerState corners[3]) override;
  U32 GetStepCount() override { return m_records.GetResolutionCount(); }
  IFXRESULT GetStep(U32 index, ProgressiveStep& step) override;
  const F32* GetPosition(U32 index) override { return m_mesh.GetPosition(index); }
  const F32* GetNormal(U32 index) override { return m_mesh.GetNormal(index); }
  const F32* GetTexCoord(U32 index, U32 layer) override { return m_mesh.GetTexCoord(index, layer); }

 private:
  IFXAuthorMesh& m_mesh;
  IFXAuthorUpdateRecordGroup& m_records;
};

// The progressive-mesh author's result as it stands: its mesh as the author
// mesh it converts to, its records as the update record group made from them
// (update codes 1-3 position, 4-6 normal, 7-12 texture-coordinate index).
// The mesh must not have one normal per position. The source frees the
// records' updates behind a reader where the author lets it, and releases the
// result through the author once the steps are read (keeping the positions
// and texture coordinates), or when it goes.
class AuthorResultSource final : public ProgressiveSource {
 public:
  AuthorResultSource(IFXMRMAuthor& author, MRMResult& result);
  ~AuthorResultSource() override { Release(); }
  AuthorResultSource(const AuthorResultSource&) = delete;
  AuthorResultSource& operator=(const AuthorResultSource&) = delete;

  // What the conversions to an author mesh and a record group would refuse:
  // IFX_E_OUT_OF_RANGE for arrays shorter than their counts or more than
  // 2^32 - 1 updates; IFX_E_NULL_ARGUMENT for missing records or updates.
  IFXRESULT Check() const;

  IFXRESULT GetShape(ProgressiveShape& shape) override;
  IFXRESULT GetFace(U32 face, U32& material, CornerState corners[3]) override;
  U32 GetStepCount() override { return m_header->recordCount; }
  IFXRESULT GetStep(U32 index, ProgressiveStep& step) override;
  const F32* GetPosition(U32 index) override { return &m_positions[index].x; }
  const F32* GetNormal(U32 index) override { return &m_mesh->normals[index].x; }
  const F32* GetTexCoord(U32 index, U32) override { return &m_texCoords[index].u; }
  void StepsBelowRead(U32 end) override;
  IFXRESULT StepsRead() override;

 private:
  // ReleaseResult's answer; success when released before.
  IFXRESULT Release();
  // Asks for the records and updates of the steps some way past `index` in
  // the direction the reading goes.
  void PrefetchAhead(U32 index);

  IFXMRMAuthor& m_author;
  IFXPtr<IFXMRMRecordRelease> m_recordRelease;  // null when the author cannot
  MRMResult* m_result;
  const MRMMesh* m_mesh;
  const ContractionRecordHeader* m_header;
  HooksVector<AuthorUpdateEntry> m_updates[2];  // the steps read last, in turn
  U32 m_turn = 0;
  U32 m_lastIndex = 0;
  // The mesh's, or once it is released a copy.
  const Vector3* m_positions = m_mesh->positions.Data();
  const MRMTexCoord* m_texCoords = m_mesh->texCoords.Data();
  AuthorArray<Vector3> m_keptPositions;
  AuthorArray<MRMTexCoord> m_keptTexCoords;
};

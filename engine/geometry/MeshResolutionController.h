#pragma once
// Moves one mesh of a mesh group between its resolution changes: counts move
// by the changes' deltas and only the recorded face corners are rewritten.
// Owned by a ResolutionController, which gives it the mesh and the records.

#include "IFXResult.h"

class IFXMesh;
class MeshUpdates;
class ResolutionController;

class MeshResolutionController {
 public:
  // Every change and face update counted as applied (the mesh as compiled).
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP (no records for the mesh).
  IFXRESULT InitializeAtHighest(ResolutionController* owner, U32 meshIndex);
  // Nothing applied (the mesh at resolution 0). As InitializeAtHighest.
  IFXRESULT InitializeAtLowest(ResolutionController* owner, U32 meshIndex);
  // When `mesh` is not the group's mesh at this index, starts again at the
  // highest position; *out = the group's mesh. IFX_E_NULL_ARGUMENT for a null
  // out, InitializeAtHighest's failure.
  IFXRESULT UseMesh(IFXMesh* mesh, IFXMesh** out);
  // Steps to position `position`; the position reached (unchanged when the
  // records do not fit the mesh).
  U32 SetPosition(U32 position);

  U32 GetPosition() const { return m_changePosition; }
  U32 GetFaceUpdatePosition() const { return m_faceUpdatePosition; }
  U32 GetChangeCount() const;
  MeshUpdates* GetMeshUpdates() const;
  IFXMesh* GetMesh() const;

  // Applies the next `count` changes, or undoes the last `count`. Nothing is
  // changed and IFX_E_GENERAL is returned when there are not that many, when
  // a count would leave [0, allocated], or when a face update names a face at
  // or past the allocated faces or a corner above 2; IFX_E_NOT_SET_UP before
  // initialising.
  IFXRESULT StepUp(U32 count);
  IFXRESULT StepDown(U32 count);

 private:
  IFXRESULT Start(ResolutionController* owner, U32 meshIndex, bool highest);
  IFXRESULT Check(IFXMesh& mesh, const MeshUpdates& updates, bool up, U32 count) const;
  static void WriteCorner(IFXMesh& mesh, U32 face, U32 corner, U32 vertex);

  ResolutionController* m_owner = nullptr;
  U32 m_meshIndex = 0;
  U32 m_changePosition = 0;
  U32 m_faceUpdatePosition = 0;
};

#pragma once
// Moves the meshes of a mesh group between resolution 0 (coarsest) and the
// highest resolution of their update records by changing current counts and
// patching face corners in place; no geometry is copied. At resolution r
// exactly the changes with a threshold below r are applied in every mesh.
// A plain object made by CreateResolutionController; the mesh group and the
// records must outlive it.

#include "AuthorArray.h"
#include "MeshResolutionController.h"

class IFXMeshGroup;
class UpdateRecordTable;

class ResolutionController {
 public:
  // Describes meshes as compiled: the current resolution is the records'
  // highest. IFX_E_NULL_ARGUMENT; IFX_E_GENERAL when the records' mesh count
  // differs from the group's; IFX_E_NO_MEMORY. The meshes are not touched.
  IFXRESULT Initialize(IFXMeshGroup* group, UpdateRecordTable* records);
  // Describes meshes standing at resolution 0. As Initialize.
  IFXRESULT InitializeAtLowest(IFXMeshGroup* group, UpdateRecordTable* records);
  // When `group` is not the stored group, Initialize on it with the stored
  // records first (its failure returned); *out = the stored group.
  // IFX_E_NULL_ARGUMENT for a null out.
  IFXRESULT UseMeshGroup(IFXMeshGroup* group, IFXMeshGroup** out);
  // SetResolution(the resolution before the last SetResolution).
  U32 Revert();
  // Moves every mesh to min(resolution, the highest) and returns it. A mesh
  // whose records do not fit it stays where it was.
  U32 SetResolution(U32 resolution);
  U32 GetResolution() const { return m_current; }
  // The records' resolution count.
  U32 GetMaxResolution() const { return m_maximum; }
  // Null past the mesh count.
  MeshResolutionController* GetMeshController(U32 index);
  UpdateRecordTable* GetUpdateRecords() const { return m_records; }
  IFXMeshGroup* GetMeshGroup() const { return m_group; }

 private:
  IFXRESULT Start(IFXMeshGroup* group, UpdateRecordTable* records, bool highest);
  U32 HighestResolution() const;

  IFXMeshGroup* m_group = nullptr;
  UpdateRecordTable* m_records = nullptr;
  AuthorArray<MeshResolutionController> m_meshes;
  U32 m_previous = 0;
  U32 m_current = 0;
  U32 m_maximum = 0;
};

// A new, empty controller; null when out of memory.
ResolutionController* CreateResolutionController();
// Null is ignored.
void DestroyResolutionController(ResolutionController* controller);

/*
 * Moves every mesh of a group along its recorded changes to a requested resolution. Start checks
 * that group and records agree, stores both and sets up one mesh controller per mesh. After that,
 * SetResolution compares each mesh's position with its thresholds and lets the mesh controller
 * step by the difference. m_current is the resolution last asked for after clamping, m_previous
 * the one before it.
 */
#include "ResolutionController.h"

#include <new>

#include "IFXMeshGroup.h"
#include "UpdateRecordTable.h"

ResolutionController* CreateResolutionController() { return new (std::nothrow) ResolutionController(); }

void DestroyResolutionController(ResolutionController* controller) { delete controller; }

IFXRESULT ResolutionController::Initialize(IFXMeshGroup* group, UpdateRecordTable* records) {
  return Start(group, records, true);
}

IFXRESULT ResolutionController::InitializeAtLowest(IFXMeshGroup* group, UpdateRecordTable* records) {
  return Start(group, records, false);
}

IFXRESULT ResolutionController::Start(IFXMeshGroup* group, UpdateRecordTable* records, bool highest) {
  if (group == nullptr || records == nullptr) return IFX_E_NULL_ARGUMENT;
  if (records->GetMeshCount() != group->GetNumMeshes()) return IFX_E_GENERAL;
  m_group = group;
  m_records = records;
  // Both start equal, so a Revert before the first SetResolution moves nothing.
  m_current = m_previous = highest ? records->GetHighestResolution() : 0;
  m_maximum = records->GetResolutionCount();
  if (IFXFAILURE(m_meshes.Allocate(group->GetNumMeshes()))) return IFX_E_NO_MEMORY;
  for (U32 i = 0; i < m_meshes.Count(); ++i) {
    MeshResolutionController& mesh = m_meshes[i];
    const IFXRESULT result = highest ? mesh.InitializeAtHighest(this, i) : mesh.InitializeAtLowest(this, i);
    if (IFXFAILURE(result)) return result;
  }
  return IFX_SUCCESS;
}

// Switching groups goes through Initialize and so sets the current resolution back to the highest;
// asking for the stored group leaves it alone.
IFXRESULT ResolutionController::UseMeshGroup(IFXMeshGroup* group, IFXMeshGroup** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  if (group != m_group) {
    const IFXRESULT result = Initialize(group, m_records);
    if (IFXFAILURE(result)) return result;
  }
  *out = m_group;
  return IFX_SUCCESS;
}

// SetResolution overwrites m_previous with the resolution it leaves, so a second Revert undoes the
// first: from 7 to 3, back to 7, back to 3.
U32 ResolutionController::Revert() { return SetResolution(m_previous); }

U32 ResolutionController::HighestResolution() const { return m_records ? m_records->GetHighestResolution() : 0; }

U32 ResolutionController::SetResolution(U32 resolution) {
  if (resolution > HighestResolution()) resolution = HighestResolution();
  m_previous = m_current;
  // With thresholds 0, 2, 5 and position 0, going to 3 counts two changes, as 0 and 2 lie below 3.
  // Going on to 2 takes one back: 2 >= 2 holds, 0 >= 2 does not.
  for (U32 i = 0; m_records != nullptr && i < m_meshes.Count(); ++i) {
    MeshResolutionController& mesh = m_meshes[i];
    const U32* thresholds = m_records->GetThresholds(i);
    const U32 position = mesh.GetPosition();
    const U32 changes = mesh.GetChangeCount();
    U32 count = 0;
    if (resolution > m_current) {
      while (position + count < changes && thresholds[position + count] < resolution) ++count;
      if (count != 0) mesh.StepUp(count);
    } else if (resolution < m_current) {
      // A position past the change count ends the loop before its threshold is read, and the mesh
      // is not stepped.
      while (count < position && position - count - 1 < changes && thresholds[position - count - 1] >= resolution) {
        ++count;
      }
      if (count != 0) mesh.StepDown(count);
    }
  }
  m_current = resolution;
  return resolution;
}

MeshResolutionController* ResolutionController::GetMeshController(U32 index) { return m_meshes.At(index); }

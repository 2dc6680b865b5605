#include "CIFXNode.h"

#include "IFXCoreServices.h"
#include "IFXPalette.h"
#include "IFXScheduler.h"
#include "KitString.h"

namespace node_base {

void ForceFourthRow(Matrix4x4& matrix) {
  matrix.m[3] = 0.0f;
  matrix.m[7] = 0.0f;
  matrix.m[11] = 0.0f;
  matrix.m[15] = 1.0f;
}

void ComposeWorld(const Matrix4x4& parent, const Matrix4x4& local, Matrix4x4& world) {
  const F32* p = parent.m;
  const F32* l = local.m;
  F32* w = world.m;
  for (U32 column = 0; column < 4; ++column) {
    for (U32 row = 0; row < 3; ++row) {
      F32 value = p[row] * l[4 * column] + p[4 + row] * l[4 * column + 1] + p[8 + row] * l[4 * column + 2];
      if (column == 3) value += p[12 + row];
      w[4 * column + row] = value;
    }
  }
  ForceFourthRow(world);
}

IFXRESULT FetchScheduler(IFXSceneGraph* sceneGraph, IFXPtr<IFXScheduler>& scheduler) {
  IFXPtr<IFXCoreServices> services;
  IFXRESULT result = sceneGraph->GetCoreServices(services.ReceiveTyped());
  if (IFXSUCCESS(result)) result = services->GetScheduler(IID_IFXScheduler, scheduler.Receive());
  return result;
}

IFXRESULT RemoveSchedulerEntries(IFXSceneGraph* sceneGraph, SchedulerEntryList& entries, U32 key, bool all) {
  if (entries.Count() == 0) return IFX_SUCCESS;
  if (!sceneGraph) {
    // Nobody to unregister from: the entries are only forgotten.
    if (all) entries.Clear();
    return IFX_SUCCESS;
  }
  IFXPtr<IFXScheduler> scheduler;
  IFXRESULT result = FetchScheduler(sceneGraph, scheduler);
  if (IFXFAILURE(result)) return result;
  if (all) {
    for (U32 i = 0; i < entries.Count(); ++i) result = scheduler->Unregister(entries.At(i).handle);
    entries.Clear();
    return result;
  }
  for (U32 i = 0; i < entries.Count();) {
    if (entries.At(i).key != key) {
      ++i;
      continue;
    }
    result = scheduler->Unregister(entries.At(i).handle);
    if (IFXFAILURE(result)) return result;
    entries.RemoveAt(i);
  }
  return IFX_SUCCESS;
}

IFXRESULT MakeUserPropertyList(IFXPtr<IFXUserPropertyList>& list) {
  IFXPtr<IFXUserPropertyList> made;
  IFXRESULT result = IFXCreateComponent(CID_CIFXUserPropertyList, made);
  if (IFXSUCCESS(result)) {
    const KitString blank(" ");
    result = made->SetText(&blank);
  }
  if (IFXSUCCESS(result)) list = made;
  return result;
}

IFXRESULT GetPaletteResource(IFXSceneGraph* sceneGraph, ScenePalette palette, U32 index, const IFXIID& iid,
                             void** out) {
  if (!sceneGraph) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXPalette> entries;
  IFXRESULT result = sceneGraph->GetPalette(palette, entries.ReceiveTyped());
  if (IFXSUCCESS(result)) result = entries->GetResourceInterface(index, iid, out);
  return result;
}

}  // namespace node_base

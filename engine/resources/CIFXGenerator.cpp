/*
 * Connects a primitive generator to the model data that carries its mesh. Attach has to succeed
 * first, since it supplies the mesh factory, the model data and the builder that Rebuild works
 * with. Rebuild runs the builder over the shape, passes the resulting group on and clears the
 * caller's dirty flag.
 */
#include "CIFXGenerator.h"

#include "CIFXModelData.h"
#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXModelData.h"
#include "IFXSceneGraph.h"

namespace generator_base {

namespace {

// The core services' mode value, when they can be reached.
void TakeOrientation(IFXSceneGraph& sceneGraph, PrimitiveShape& shape) {
  IFXPtr<IFXCoreServices> services;
  I32 mode = 0;
  if (IFXFAILURE(sceneGraph.GetCoreServices(services.ReceiveTyped())) || !services) return;
  if (IFXSUCCESS(services->GetModeValue(&mode))) shape.orientation = static_cast<U32>(mode);
}

}  // namespace

IFXRESULT Attach(IFXSceneGraph& sceneGraph, IFXModifier* owner, PrimitiveShape& shape,
                 IFXPtr<IFXBaseInterface>& dataSource, IFXPtr<IFXPrimitiveGenerator>& builder) {
  IFXRESULT result = sceneGraph.GetMeshFactory(&shape.meshFactory);
  IFXPtr<IFXModelData> modelData;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelData, modelData);
  if (IFXSUCCESS(result)) result = modelData->SetOwner(owner);
  if (IFXFAILURE(result)) return result;
  // A failure above leaves the previous data source attached. From here on the new one is in
  // place, even when the builder cannot be created.
  Detach(dataSource.Get(), owner);
  dataSource = IFXPtr<IFXBaseInterface>(modelData.Get());
  result = IFXCreateComponent(CID_CIFXPrimitiveGenerator, builder);
  if (IFXFAILURE(result)) return result;
  TakeOrientation(sceneGraph, shape);
  return IFX_SUCCESS;
}

IFXRESULT Rebuild(PrimitiveShape& shape, IFXPrimitiveGenerator& builder, IFXBaseInterface* dataSource,
                  IFXSceneGraph* sceneGraph, U32& dirty) {
  IFXPtr<IFXModelData> modelData;
  IFXRESULT result = IFXQuery(dataSource, modelData);
  if (IFXSUCCESS(result)) result = builder.Generate(&shape);
  if (IFXFAILURE(result)) return result;
  // The model data owns the group from here on; the shape forgets it.
  IFXMeshGroup* group = shape.meshGroup;
  shape.meshGroup = nullptr;
  result = modelData->SetMeshGroup(group, sceneGraph);
  // Reached once the build itself has succeeded, whatever SetMeshGroup returned; a failed build
  // returns earlier and keeps the flag set.
  dirty = 0;
  modelData->AddChangeFlags(107);
  if (group != nullptr) modelData->InvalidateBounds();
  return result;
}

void AddChangeFlags(IFXBaseInterface* dataSource, U32 flags) {
  IFXPtr<IFXModelData> modelData;
  if (IFXSUCCESS(IFXQuery(dataSource, modelData))) modelData->AddChangeFlags(flags);
}

void Detach(IFXBaseInterface* dataSource, IFXModifier* owner) {
  IFXPtr<IFXModelData> modelData;
  if (IFXFAILURE(IFXQuery(dataSource, modelData))) return;
  // The cast gives null for a model data of another class, which is then left as it is.
  if (auto* own = dynamic_cast<CIFXModelData*>(modelData.Get())) own->ForgetOwner(owner);
}

}  // namespace generator_base

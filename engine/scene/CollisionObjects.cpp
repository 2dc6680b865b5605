/*
 * Reaches a model's collision object, then goes from its attached modifier to the data source and
 * the model data that holds the collision tree; a missing link ends the search with null or a
 * result code.
 */
#include "CollisionObjects.h"

#include "IFXCollisionObject.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModifier.h"
#include "IFXPtr.h"

namespace collision_objects {

IFXCollisionObject* Of(IFXModel* model) {
  CollisionWord word = 0;
  if (!model || IFXFAILURE(model->GetCollisionFlag(&word))) return nullptr;
  return reinterpret_cast<IFXCollisionObject*>(word);
}

IFXRESULT TreeOf(IFXCollisionObject& object, CollisionTree** tree) {
  *tree = nullptr;
  IFXModifier* attached = object.GetAttachedObject();
  if (!attached) return IFX_E_NOT_SET_UP;
  // GetDataSource adds a reference; Adopt takes it over, so the returns below need no Release.
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(attached->GetDataSource());
  if (!source) return IFX_E_NOT_SET_UP;
  IFXPtr<IFXModelData> modelData;
  const IFXRESULT result = IFXQuery(source.Get(), modelData);
  if (IFXFAILURE(result)) return result;
  return modelData->GetCollisionTree(tree);
}

}  // namespace collision_objects

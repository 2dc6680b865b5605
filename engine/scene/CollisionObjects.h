#pragma once
// How the collision code reaches what a model takes part in collision
// through: its collision object (the model's collision word) and the
// collision tree of the model data its attached modifier works on.

#include "IFXDataTypes.h"
#include "IFXResult.h"

class CollisionTree;
class IFXCollisionObject;
class IFXModel;

namespace collision_objects {

// The model's collision object; null when it has none.
IFXCollisionObject* Of(IFXModel* model);
// The collision tree of the object's attached modifier's data source (null
// when its meshes have no faces). IFX_E_NOT_SET_UP without attached object
// or data source; the model data's failure.
IFXRESULT TreeOf(IFXCollisionObject& object, CollisionTree** tree);

}  // namespace collision_objects

#pragma once
// What a model takes part in collision through: the object whose pointer the
// model keeps as its collision word (IFXModel::GetCollisionFlag). It is
// called on that pointer without a query, so it has no identifier. Only the
// operations the scheduler calls are declared here; the rest comes with the
// collision code.

#include "IFXBaseInterface.h"

class IFXCollisionObject : public IFXBaseInterface {
 public:
  // Non-zero: no contact response ever moves the model.
  virtual U32 GetHoldFlag() = 0;
};

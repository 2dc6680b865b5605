#pragma once
// One contact found by the collision step: two models, when they touched,
// and the transforms at which they no longer overlap. Only the operations
// the scheduler's contact dispatch calls are declared here, in table order;
// the rest comes with the component.

#include "IFXBaseInterface.h"

class IFXModel;

// The same value as the pair list's identifier.
inline constexpr IFXIID IID_IFXModelPair{"b800cf31-0043-11d4-94ce-00a0c9a0fbae"};

class IFXModelPair : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelPair;

  // The two models, exchanged while the pair is swapped; no reference. A
  // null pointer gives IFX_E_NULL_ARGUMENT (the other is still filled).
  virtual IFXRESULT GetModels(IFXModel** first, IFXModel** second) = 0;
  // The model's collision object takes the pair's resolved transform of that
  // model (0 or 1). IFX_E_NOT_SET_UP without a collision object.
  virtual IFXRESULT ApplyTransform(U32 index) = 0;
  // Both models; nothing is applied when either has no collision object
  // (IFX_E_NOT_SET_UP).
  virtual IFXRESULT ApplyTransforms() = 0;
  // The response word of model 0 or 1. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetResponse(U32 index, U32* response) = 0;
  // While set, "first" and "second" name model 1 and model 0.
  virtual IFXRESULT SetSwapped(U32 swapped) = 0;
};

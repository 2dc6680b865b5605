#pragma once
// The broad phase of play-time collision that every node owns. Only the
// operation the nodes call is declared here; the rest comes with the
// component.

#include "IFXBaseInterface.h"

class IFXModel;

inline constexpr IFXIID IID_IFXModelGroup{"79efb235-0059-11d4-94ce-00a0c9a0fbae"};

class IFXModelGroup : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelGroup;

  // Takes the array and its count (neither copied nor referenced: the node
  // that gathered them keeps them). IFX_E_NULL_ARGUMENT for a null array
  // (nothing changes), IFX_E_GENERAL for a count of 0.
  virtual IFXRESULT SetModels(IFXModel** models, U32 count) = 0;
};

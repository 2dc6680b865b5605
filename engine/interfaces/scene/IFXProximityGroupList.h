#pragma once
// A holder of an array of 32-bit entries that its owner supplies; every node
// owns one.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXProximityGroupList{"b800cf33-0043-11d4-94ce-00a0c9a0fbae"};

class IFXProximityGroupList : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXProximityGroupList;

  virtual U32 GetCount() = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_OUT_OF_RANGE at or past the count.
  virtual IFXRESULT GetGroup(U32 index, U32* out) = 0;
  // Stores both, neither copied nor freed. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetGroups(U32* groups, U32 count) = 0;
};

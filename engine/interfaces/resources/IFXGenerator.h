#pragma once
// The second interface of the primitive generators (a table of its own in
// the same object): which sides of the surface are built and how the shape
// is turned.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXGenerator{"0b80fb31-7491-11d4-a14c-00a0c9a0f93b"};

class IFXGenerator : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXGenerator;

  // 0 outside, 1 inside, 2 both sides; stored unchecked, schedules a rebuild.
  // IFX_SUCCESS.
  virtual IFXRESULT SetFacing(U8 facing) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetFacing(U32* out) = 0;
  // The orientation code 0 to 3 (codes above 3 build as 0).
  virtual U32 GetOrientation() = 0;
  // Stored; no rebuild is scheduled. IFX_SUCCESS.
  virtual IFXRESULT SetOrientation(U32 orientation) = 0;
};

#pragma once
// The second interface of the primitive generators. Only the operations the
// scene graph needs so far are declared here.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXGenerator{"0b80fb31-7491-11d4-a14c-00a0c9a0f93b"};

class IFXGenerator : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXGenerator;

  // 0 outside, 1 inside, 2 both sides; stored unchecked, schedules a rebuild.
  virtual IFXRESULT SetFacing(U8 facing) = 0;
};

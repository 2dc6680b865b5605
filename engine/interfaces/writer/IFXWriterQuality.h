#pragma once
// The quality a writer encodes at: 0 to 1000, 1000 the finest. The motion
// and model writers answer it beside IFXWriter.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXWriterQuality{"e3cea021-4e1e-11d4-9a97-00d0b73fb755"};

class IFXWriterQuality : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXWriterQuality;
  static constexpr U32 kMaxQuality = 1000;

  // Stores the value (each writer says whether it limits it). IFX_SUCCESS.
  virtual IFXRESULT SetQuality(U32 quality) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetQuality(U32* quality) = 0;
};

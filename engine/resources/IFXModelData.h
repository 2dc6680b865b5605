#pragma once
// The data source of a model resource or generator. Only the operations the
// scene graph needs so far are declared here.

#include "IFXBaseInterface.h"

class IFXPalette;

inline constexpr IFXIID IID_IFXModelData{"fc01da02-0c4a-11d4-8479-00a0c939b104"};

class IFXModelData : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelData;

  // The style palette, made on first use, with a reference. IFX_E_NULL_ARGUMENT
  // for a null out; the palette's creation failure.
  virtual IFXRESULT GetStylePalette(IFXPalette** out) = 0;
};

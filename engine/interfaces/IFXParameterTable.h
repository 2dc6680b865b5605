#pragma once
// Named, keyed parameters bound to an object's own fields. Only the
// operations the scene graph needs so far are declared here.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXParameterTable{"dec1b7a1-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXParameterTable : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXParameterTable;

  // keys[i] = the key of names[i], 0 for a null or unknown name.
  // IFX_E_NULL_ARGUMENT for a null array or a table without rows.
  virtual IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) = 0;
  // IFX_E_PARAMETER_NOT_FOUND, IFX_E_NOT_SUPPORTED, IFX_E_PARAMETER_BUFFER_SMALL
  // (a size other than the row's), IFX_E_NO_MEMORY.
  virtual IFXRESULT SetValue(U32 key, U32 size, const void* value) = 0;
};

#pragma once
// Named, keyed parameters bound to an object's own fields. A caller turns
// names into keys with FindKeys, then reads and writes by key.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXParameterTable{"dec1b7a1-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXParameterTable : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXParameterTable;

  // Copies the value: a text with its terminator (the buffer holds size + 1
  // bytes), any other row exactly its row size. IFX_E_PARAMETER_NOT_FOUND,
  // IFX_E_NOT_SUPPORTED, IFX_E_PARAMETER_BUFFER_SMALL (size below the row
  // size, or a text longer than size), IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetValue(U32 key, U32 size, void* value) = 0;
  // Stores the value: a text of `size` bytes (a terminator is added), any
  // other row exactly its row size. IFX_E_PARAMETER_NOT_FOUND,
  // IFX_E_NOT_SUPPORTED, IFX_E_PARAMETER_BUFFER_SMALL (a size other than the
  // row's), IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT SetValue(U32 key, U32 size, const void* value) = 0;
  // The row's ParameterType. IFX_E_PARAMETER_NOT_FOUND, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetKeyType(U32 key, U32* type) = 0;
  // keys[i] = the key of names[i] (exact, case-sensitive), 0 for a null or
  // unknown name. IFX_E_NULL_ARGUMENT for a null array or a table without rows.
  virtual IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) = 0;
  // The name of row `index`. IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetKeyName(U32 index, const char** name) = 0;
  // A text's length without terminator, else the row size.
  // IFX_E_PARAMETER_NOT_FOUND, IFX_E_NOT_SUPPORTED, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetValueSize(U32 key, U32* size) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetKeyCount(U32* count) = 0;
};

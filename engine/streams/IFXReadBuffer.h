#pragma once
// Random-access reading of bytes from a buffer (a data block or a file).

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXReadBuffer{"dec1b7a3-3dc7-11d3-81f4-0004ac2edbcd"};

class IFXReadBuffer : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXReadBuffer;

  // Copies `count` bytes from `position`. IFX_E_NULL_ARGUMENT for a null
  // destination; the other failures and remarks are the buffer's own (a data
  // block answers IFX_W_READ_PAST_END and copies nothing past its end).
  virtual IFXRESULT Read(U8* destination, U32 position, U32 count) = 0;
  // The size of the data available (a file's size). IFX_E_NULL_ARGUMENT for a
  // null out; IFX_E_NOT_SUPPORTED where the buffer does not know it.
  virtual IFXRESULT GetAvailableSize(U32* size) = 0;
  // The total size of the data. IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetTotalSize(U32* size) = 0;
};

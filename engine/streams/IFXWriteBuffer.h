#pragma once
// Random-access writing of bytes into a buffer (a data block or a file).

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXWriteBuffer{"5cffc224-cea4-11d3-9519-00a0c90ab136"};

class IFXWriteBuffer : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXWriteBuffer;

  // Writes `count` bytes at `position`; positions may go back. IFX_E_NULL_ARGUMENT
  // for a null source; the other failures are the buffer's own.
  virtual IFXRESULT Write(const U8* source, U32 position, U32 count) = 0;
};

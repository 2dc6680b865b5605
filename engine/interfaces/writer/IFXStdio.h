#pragma once
// Opening and closing the file behind a file buffer.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXStdio{"4ac57844-eb76-11d3-9519-00a0c90ab136"};

class IFXStdio : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXStdio;

  // Closes an open file first, then opens the path. IFX_E_NULL_ARGUMENT;
  // IFX_E_FILE_ERROR when the old file does not close (nothing is opened) or
  // the path does not open (the buffer is then without a file).
  virtual IFXRESULT Open(const char* path) = 0;
  // Without a file: IFX_SUCCESS. IFX_E_FILE_ERROR when the close fails (the
  // file is forgotten all the same).
  virtual IFXRESULT Close() = 0;
  // The system's error number (errno) of the first open, seek, write or
  // close that failed since the last Open began; 0 when none did.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetSystemError(I32* error) = 0;
};

#pragma once
// Frames data blocks as W3D blocks (type, size, payload, zero padding to a
// multiple of 4) and appends them to a write buffer, keeping the file-size
// word of the file header up to date after every block.

#include "IFXDataBlock.h"
#include "IFXWriteBuffer.h"

inline constexpr IFXIID IID_IFXBlockWriter{"5cffc223-cea4-11d3-9519-00a0c90ab136"};

class IFXBlockWriter : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXBlockWriter;

  // Binds the writer to the buffer for its whole life and writes the file
  // header block at offset 0. IFX_E_NULL_ARGUMENT, IFX_E_ALREADY_SET_UP; the
  // first failure while building or writing the header (the writer then stays
  // bound).
  virtual IFXRESULT Initialize(IFXWriteBuffer* buffer) = 0;
  // Appends the block. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP; IFX_E_WRITE_ERROR
  // (nothing written) when the block would end past the 32-bit offsets; the
  // block's or the buffer's failure.
  virtual IFXRESULT WriteBlock(IFXDataBlock* block) = 0;
};

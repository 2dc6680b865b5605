#pragma once
// How the W3D writers take the encoded blocks of an object: the object fills
// its own queue of blocks, and the writer drains it one block at a time.

#include "IFXBaseInterface.h"

class IFXDataBlock;

inline constexpr IFXIID IID_IFXEncoder{"4ac57846-eb76-11d3-9519-00a0c90ab136"};

class IFXEncoder : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXEncoder;

  // Fills the queue of blocks to hand out. IFX_E_NOT_SET_UP; the encoding's
  // failures.
  virtual IFXRESULT Encode() = 0;
  // The next block, with a reference for the caller; IFX_W_LAST_BLOCK with
  // the last one, IFX_E_QUEUE_EMPTY when none is left. IFX_E_NOT_SET_UP,
  // IFX_E_NULL_ARGUMENT, Encode's failures.
  virtual IFXRESULT GetNextBlock(IFXDataBlock** block) = 0;
  // *done = 1 when the object has nothing more to encode. IFX_E_NOT_SET_UP,
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT IsDone(U32* done) = 0;
};

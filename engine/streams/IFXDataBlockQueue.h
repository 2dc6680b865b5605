#pragma once
// A first-in, first-out list of data blocks through which producers hand
// their blocks on.

#include "IFXDataBlock.h"

inline constexpr IFXIID IID_IFXDataBlockQueue{"4ac57843-eb76-11d3-9519-00a0c90ab136"};

class IFXDataBlockQueue : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXDataBlockQueue;

  // Releases every queued block and empties the queue. IFX_SUCCESS.
  virtual IFXRESULT Clear() = 0;
  // Hands out the oldest block with the queue's reference. IFX_W_LAST_BLOCK
  // with the last one (the queue is then empty and cleared); IFX_E_QUEUE_EMPTY
  // with *block null when there is none; IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetNextBlock(IFXDataBlock** block) = 0;
  // Queues the block with a reference of its own. IFX_E_NULL_ARGUMENT;
  // IFX_E_NO_MEMORY with the queue unchanged.
  virtual IFXRESULT AppendBlock(IFXDataBlock* block) = 0;
  // A new queue holding the same remaining blocks (each with a reference of
  // its own), read independently. IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT Clone(IFXDataBlockQueue** clone) = 0;
};

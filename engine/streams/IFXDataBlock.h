#pragma once
// A typed, prioritised, growable byte buffer: the unit in which every W3D
// block travels from its encoder to the file.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXDataBlock{"9dcb6a23-9de3-11d3-98a5-00a0c9902d25"};

class IFXDataBlock : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXDataBlock;

  // Grows the storage to exactly `size` bytes when it is smaller (new bytes
  // zero), then sets the size; a smaller size keeps the storage and its bytes.
  // IFX_E_NO_MEMORY with the size unchanged.
  virtual IFXRESULT SetSize(U32 size) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetSize(U32* size) = 0;
  // Always IFX_SUCCESS.
  virtual IFXRESULT SetBlockType(U32 type) = 0;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetBlockType(U32* type) = 0;
  // The storage itself, valid until the next growth or the block's end; null
  // while nothing was ever allocated. IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetData(U8** data) = 0;
  // The priority for the write order; 256 for a new block.
  virtual U32 GetPriority() = 0;
  virtual void SetPriority(U32 priority) = 0;
};

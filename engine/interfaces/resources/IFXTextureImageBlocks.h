#pragma once
// The compressed form of a texture image: the W3D texture blocks it keeps.

#include "IFXBaseInterface.h"

class IFXCoreServices;
class IFXDataBlock;

inline constexpr IFXIID IID_IFXTextureImageBlocks{"4ac57845-eb76-11d3-9519-00a0c90ab136"};

class IFXTextureImageBlocks : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureImageBlocks;

  // Keeps the core services (with a reference) and makes the block queues.
  // IFX_E_ALREADY_SET_UP, IFX_E_NULL_ARGUMENT, the queues' creation failures.
  virtual IFXRESULT Initialize(IFXCoreServices* coreServices) = 0;
  // Appends a texture block; a declaration block starts the image afresh.
  // IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT AddBlock(IFXDataBlock* block) = 0;
};

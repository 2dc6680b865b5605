#pragma once
// The process-wide allocator of small texture ids: ids start at 1 and the
// most recently freed id is handed out again first.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXTextureIdManager{"0c37bda2-6cbf-11d4-a149-00a0c9a0f93b"};

// What the registry holds: an object told about every freed id. The manager
// keeps it without a reference.
class IFXTextureIdClient {
 public:
  virtual ~IFXTextureIdClient() = default;
  virtual void TextureIdFreed(U32 id) = 0;
};

class IFXTextureIdManager : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXTextureIdManager;

  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetNewId(U32* id) = 0;
  // Ignores 0, ids never handed out and ids already free; always succeeds.
  virtual IFXRESULT FreeId(U32 id) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT RegisterTexture(IFXTextureIdClient* texture) = 0;
  // Removes the object if it is registered; always succeeds.
  virtual IFXRESULT UnregisterTexture(IFXTextureIdClient* texture) = 0;
};

#pragma once
// The process-wide allocator of texture ids: new ids count up from 1, freed
// ids wait in a ring and the most recently freed one is handed out first.

#include "IFXComponent.h"
#include "IFXTextureIdManager.h"
#include "List.h"
#include "RingQueue.h"

class CIFXTextureIdManager final : public IFXComponent<CIFXTextureIdManager, IFXTextureIdManager>,
                                   public IFXSingleInstance<CIFXTextureIdManager> {
 public:
  CIFXTextureIdManager();
  // IFX_E_NO_MEMORY when the ring of free ids could not be set up.
  IFXRESULT CreationResult() const { return m_creationResult; }

  IFXRESULT GetNewId(U32* id) override;
  IFXRESULT FreeId(U32 id) override;
  IFXRESULT RegisterTexture(IFXTextureIdClient* texture) override;
  IFXRESULT UnregisterTexture(IFXTextureIdClient* texture) override;

 private:
  RingQueue m_freeIds;
  List<IFXTextureIdClient> m_registry;  // not owned, not referenced
  U32 m_nextId = 1;
  IFXRESULT m_creationResult;
};

#include "CIFXTextureIdManager.h"

#include "ListIterator.h"

CIFXTextureIdManager::CIFXTextureIdManager() : m_creationResult(m_freeIds.Reset()) {}

IFXRESULT CIFXTextureIdManager::GetNewId(U32* id) {
  if (!id) return IFX_E_NULL_ARGUMENT;
  if (m_freeIds.GetSize() > 0) return m_freeIds.Pop(id);
  *id = m_nextId++;
  return IFX_SUCCESS;
}

// Only an id that is out (handed out and not freed since) counts: 0, ids not
// yet handed out and ids already free are ignored, so that no id is ever
// handed out twice.
IFXRESULT CIFXTextureIdManager::FreeId(U32 id) {
  if (id == 0 || id >= m_nextId) return IFX_SUCCESS;
  if (!m_freeIds.Contains(id)) {
    if (id == m_nextId - 1) {
      --m_nextId;
    } else {
      m_freeIds.Push(id);  // out of memory: the id is simply not reused
    }
  }
  ListIterator position;
  m_registry.SeekFirst(position);
  while (IFXTextureIdClient* texture = m_registry.StepForward(position)) texture->TextureIdFreed(id);
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureIdManager::RegisterTexture(IFXTextureIdClient* texture) {
  if (!texture) return IFX_E_NULL_ARGUMENT;
  return m_registry.Append(texture) ? IFX_SUCCESS : IFX_E_NO_MEMORY;
}

IFXRESULT CIFXTextureIdManager::UnregisterTexture(IFXTextureIdClient* texture) {
  m_registry.Remove(texture);
  return IFX_SUCCESS;
}

IFXRESULT CIFXTextureIdManager_Factory(const IFXIID& iid, void** out) {
  return IFXMakeSingleInstance<CIFXTextureIdManager>(iid, out);
}

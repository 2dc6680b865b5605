#include "BonesManager.h"

#include <new>

#include "Character.h"

BonesManager* BonesManager::Create(BonesManager* source) {
  Character* sourceCharacter = nullptr;
  if (source != nullptr && IFXFAILURE(source->GetCharacter(&sourceCharacter))) return nullptr;
  BonesManager* manager = new (std::nothrow) BonesManager();
  if (manager == nullptr) return nullptr;
  manager->m_character = Character::Create(sourceCharacter);
  if (manager->m_character == nullptr) {
    delete manager;
    return nullptr;
  }
  manager->m_character->SetManager(manager);
  return manager;
}

BonesManager::~BonesManager() { delete m_character; }

IFXRESULT BonesManager::GetCharacter(Character** out) {
  if (out == nullptr) return IFX_E_NULL_ARGUMENT;
  *out = m_character;
  return IFX_SUCCESS;
}

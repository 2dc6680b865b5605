#pragma once
// The front of the bones engine: one manager owns one character. A manager
// made from another owns a copy of the other's character, sharing its
// skeleton definition, skin and meshes.

#include "IFXResult.h"

class Character;

class BonesManager {
 public:
  // A manager with a new character, or with a copy of the source's
  // character; null when out of memory.
  static BonesManager* Create(BonesManager* source = nullptr);
  virtual ~BonesManager();
  BonesManager(const BonesManager&) = delete;
  BonesManager& operator=(const BonesManager&) = delete;

  // The character the manager owns. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCharacter(Character** out);

 private:
  BonesManager() = default;

  Character* m_character = nullptr;
};

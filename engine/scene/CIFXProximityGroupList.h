#pragma once
// A holder of an array of 32-bit entries that its owner supplies (neither
// copied nor freed); every node owns one, and nothing fills it.

#include "IFXComponent.h"
#include "IFXProximityGroupList.h"

class CIFXProximityGroupList final : public IFXComponent<CIFXProximityGroupList, IFXProximityGroupList> {
 public:
  U32 GetCount() override { return m_count; }
  IFXRESULT GetGroup(U32 index, U32* out) override;
  IFXRESULT SetGroups(U32* groups, U32 count) override;

 private:
  U32* m_groups = nullptr;
  U32 m_count = 0;
};

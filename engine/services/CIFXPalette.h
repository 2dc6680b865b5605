#pragma once
// The engine's named table of resources: entries by index, names through a
// hash map of lower-cased names, entry 0 reserved for the default entry.

#include <set>
#include <unordered_map>

#include "IFXComponent.h"
#include "IFXHashMap.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "KitString.h"

class CIFXPalette final : public IFXComponent<CIFXPalette, IFXPalette> {
 public:
  CIFXPalette() = default;
  ~CIFXPalette();

  void* QueryOther(const IFXIID& iid);
  void OnFinalRelease();

  IFXRESULT Initialize(U32 size, U32 growth) override;
  IFXRESULT Add(const KitString* name, U32* index) override;
  IFXRESULT AddByText(const char* name, U32* index) override;
  IFXRESULT Find(const KitString* name, U32* index) override;
  IFXRESULT FindByText(const char* name, U32* index) override;
  IFXRESULT FindByResource(IFXBaseInterface* resource, U32* index) override;
  IFXRESULT GetName(U32 index, KitString* name) override;
  IFXRESULT GetNameText(U32 index, char* buffer, U32* length) override;
  IFXRESULT GetEntryCount(U32* count) override;
  IFXRESULT DeleteByName(const KitString* name) override;
  IFXRESULT DeleteByNameText(const char* name) override;
  IFXRESULT DeleteByIndex(U32 index) override;
  IFXRESULT GetResourceInterface(U32 index, const IFXIID& iid, void** out) override;
  IFXRESULT GetResource(U32 index, IFXBaseInterface** out) override;
  IFXRESULT SetResource(U32 index, IFXBaseInterface* resource) override;
  IFXRESULT Compact(U32** remap) override;
  IFXRESULT SetDefaultName(const KitString* name) override;
  IFXRESULT SetDefaultNameText(const char* name, U32* index) override;
  IFXRESULT SetDefaultResource(IFXBaseInterface* resource) override;
  IFXRESULT ClearDefault() override;
  IFXRESULT First(U32* index) override;
  IFXRESULT Last(U32* index) override;
  IFXRESULT Next(U32* index) override;
  IFXRESULT Previous(U32* index) override;
  IFXRESULT EnableCopyNaming() override;
  IFXRESULT DisableCopyNaming() override;
  IFXRESULT GetCopyNaming(U32* flag) override;

  // The table holds entries 0 to this index (0 before Initialize).
  U32 GetLastIndex() const { return m_lastIndex; }

 private:
  struct PaletteEntry {
    KitString* name;              // owned; null marks a free entry
    IFXBaseInterface* resource;   // one reference, or null
    U32 useCount;
    U32 nextFree;                 // next entry of the free list
  };

  // Lifts the guard on entry 0 for the length of a scope.
  class DefaultAccess {
   public:
    explicit DefaultAccess(CIFXPalette& palette) : m_palette(palette), m_was(palette.m_defaultAccess) {
      palette.m_defaultAccess = true;
    }
    ~DefaultAccess() { m_palette.m_defaultAccess = m_was; }

   private:
    CIFXPalette& m_palette;
    bool m_was;
  };

  bool IsInitialised() const { return m_entries != nullptr; }
  bool IsBadIndex(U32 index) const;
  U32 EndOfFreeList() const { return m_lastIndex + 1; }
  IFXRESULT MakeEntries(U32 size);
  IFXRESULT Grow();
  IFXRESULT MakeUniqueName(const KitString& name, KitString& copy);
  void FreeEntry(U32 index);
  void TakeOffFreeList(U32 index);
  void ReleaseEntries();
  IFXRESULT RememberName(const KitString& name, U32 index);
  void ForgetName(const KitString& name, U32 index);
  void ForgetKey(KitString& key, U32 index);
  IFXRESULT RememberResource(IFXBaseInterface* resource, U32 index);
  void ForgetResource(IFXBaseInterface* resource, U32 index);

  IFXPtr<IFXHashMap> m_nameIndex;
  U32 m_firstFree = 0;
  U32 m_growth = 0;
  U32 m_entriesInUse = 0;
  U32 m_lastIndex = 0;
  bool m_copyNaming = false;
  bool m_defaultAccess = false;
  U32 m_copyCounter = 0;
  PaletteEntry* m_entries = nullptr;
  // Which entries hold a resource, so that FindByResource need not scan.
  std::unordered_map<const IFXBaseInterface*, std::set<U32>> m_resourceIndex;
};

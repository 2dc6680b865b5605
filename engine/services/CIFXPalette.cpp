/*
 * Keeps a table of named entries, each with an optional counted resource, and gives callers
 * indices that stay valid until the entry is freed or Compact moves it. Free entries form a list
 * threaded through nextFree, while two indexes lead back from the lower-cased name and from the
 * resource pointer to the entry. Adding, freeing, setting a resource and compacting must keep the
 * table, the list and both indexes in step, so steps that can fail mostly come before the table
 * changes. Entry 0 is set aside for a default name, and changing it through the general calls is
 * refused unless m_defaultAccess is set.
 */
#include "CIFXPalette.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "CatchNoMemory.h"
#include "ComponentRegistry.h"
#include "MemoryHooks.h"

namespace {

// The last index + 1 stands for "no entry free", so it must fit in 32 bits.
constexpr U64 kMaxEntryCount = 0xFFFFFFFFu;

// The key under which a name is indexed.
IFXRESULT LowerCased(const KitString& name, KitString& lower) {
  IFXRESULT result = lower.Assign(&name);
  if (IFXSUCCESS(result)) result = lower.ToLowerCase();
  return result;
}

}  // namespace

// OnFinalRelease runs the same clean-up; whichever comes second finds m_entries null and does
// nothing.
CIFXPalette::~CIFXPalette() { ReleaseEntries(); }

void* CIFXPalette::QueryOther(const IFXIID& iid) {
  if (iid == IID_IFXPaletteCopyNaming) return static_cast<IFXPalette*>(this);
  return nullptr;
}

void CIFXPalette::OnFinalRelease() { ReleaseEntries(); }

// ---------------------------------------------------------------------------
// Set-up and storage

IFXRESULT CIFXPalette::Initialize(U32 size, U32 growth) {
  m_growth = growth;
  if (IsInitialised()) return IFX_E_ALREADY_SET_UP;
  IFXRESULT result = MakeEntries(size);
  if (IFXFAILURE(result) || m_nameIndex) return result;
  IFXPtr<IFXHashMap> nameIndex;
  result = IFXCreateComponent(CID_CIFXHashMap, nameIndex);
  // The index is sized at three fifths of the entries, with 50 as the least for small tables: size
  // 40 gives 50, size 100 gives 60. The product is taken in 64 bits because size * 3 no longer
  // fits in 32 bits above 1431655765.
  if (IFXSUCCESS(result)) result = nameIndex->Initialize(size < 50 ? 50 : static_cast<U32>(U64{size} * 3 / 5));
  // Without a name index the table is unusable, so it is given back. No entry is named yet, so
  // freeing the raw memory is enough.
  if (IFXFAILURE(result)) {
    MemoryHooks::Free(m_entries);
    m_entries = nullptr;
    m_lastIndex = 0;
    m_firstFree = 0;
    return result;
  }
  m_nameIndex = nameIndex;
  return IFX_SUCCESS;
}

// One entry more than `size` is made, for the default. Size 3 gives entries 0 to 3 with nextFree
// 1, 2, 3 and 4; the free list runs 1, 2, 3 and ends at 4, which is m_lastIndex + 1. Size 0 is
// refused.
IFXRESULT CIFXPalette::MakeEntries(U32 size) {
  const U64 count = U64{size} + 1;
  if (size == 0 || count > kMaxEntryCount) return IFX_E_OUT_OF_RANGE;
  void* memory = MemoryHooks::Allocate(count * sizeof(PaletteEntry));
  if (!memory) return IFX_E_NO_MEMORY;
  m_entries = static_cast<PaletteEntry*>(memory);
  for (U64 i = 0; i < count; ++i) m_entries[i] = {nullptr, nullptr, 0, static_cast<U32>(i + 1)};
  m_lastIndex = size;
  m_entriesInUse = 0;
  m_firstFree = 1;  // entry 0 waits for the default name
  return IFX_SUCCESS;
}

// Adds `growth` entries (or doubles the table); one entry when that cannot be
// had. The new entries are free and the free list (empty before) starts with
// the first of them.
IFXRESULT CIFXPalette::Grow() {
  const U64 count = U64{m_lastIndex} + 1;
  const U64 wanted = m_growth ? count + m_growth : 2 * count;
  for (U64 newCount : {wanted, count + 1}) {
    if (newCount > kMaxEntryCount) continue;
    void* grown = MemoryHooks::Reallocate(m_entries, newCount * sizeof(PaletteEntry));
    if (!grown) continue;
    m_entries = static_cast<PaletteEntry*>(grown);
    for (U64 i = count; i < newCount; ++i) m_entries[i] = {nullptr, nullptr, 0, static_cast<U32>(i + 1)};
    m_lastIndex = static_cast<U32>(newCount - 1);
    return IFX_SUCCESS;
  }
  return IFX_E_NO_MEMORY;
}

// Entries are freed whatever their use count, so each name is deleted and each resource released
// before the table itself goes.
void CIFXPalette::ReleaseEntries() {
  if (!m_entries) return;
  DefaultAccess access(*this);
  for (U64 i = 0; i <= m_lastIndex; ++i) {
    if (m_entries[i].name) FreeEntry(static_cast<U32>(i));
  }
  MemoryHooks::Free(m_entries);
  m_entries = nullptr;
  m_lastIndex = 0;
  m_firstFree = 0;
  m_entriesInUse = 0;
}

// An unnamed entry counts as bad even inside the table. With no table and m_lastIndex 0, index 0
// passes, so that callers go on to their own check and answer IFX_E_NOT_SET_UP.
bool CIFXPalette::IsBadIndex(U32 index) const {
  return index > m_lastIndex || (m_entries && !m_entries[index].name);
}

// Empties a named entry and puts it at the head of the free list. The name
// and the resource go last, so that whatever their release sets off finds
// the palette consistent.
void CIFXPalette::FreeEntry(U32 index) {
  PaletteEntry& entry = m_entries[index];
  std::unique_ptr<KitString> name(entry.name);
  IFXBaseInterface* resource = entry.resource;
  ForgetName(*name, index);
  if (resource) ForgetResource(resource, index);
  entry.name = nullptr;
  entry.resource = nullptr;
  entry.useCount = 0;
  entry.nextFree = m_firstFree;
  m_firstFree = index;
  --m_entriesInUse;
  name.reset();
  // Release may call back into the palette and even move the table, so `entry` must not be used
  // from here on.
  if (resource) resource->Release();
}

// An index that is not on the list is left alone: entry 0 is not on it after MakeEntries, but is
// at its head after FreeEntry(0). The step count bounds the walk by the size of the table.
void CIFXPalette::TakeOffFreeList(U32 index) {
  if (m_firstFree == index) {
    m_firstFree = m_entries[index].nextFree;
    return;
  }
  U32 at = m_firstFree;
  for (U64 steps = 0; at != EndOfFreeList() && steps <= m_lastIndex; ++steps) {
    const U32 next = m_entries[at].nextFree;
    if (next == index) {
      m_entries[at].nextFree = m_entries[index].nextFree;
      return;
    }
    at = next;
  }
}

// ---------------------------------------------------------------------------
// Name and resource indexes

IFXRESULT CIFXPalette::RememberName(const KitString& name, U32 index) {
  KitString key;
  IFXRESULT result = LowerCased(name, key);
  if (IFXSUCCESS(result)) result = m_nameIndex->Add(&key, index);
  return result;
}

// Removes the key of this very entry. Only a default name given to a name
// that another entry already holds makes two equal keys; the newer one
// shadows the older, and deleting either must leave the other findable.
void CIFXPalette::ForgetName(const KitString& name, U32 index) {
  KitString key;
  if (IFXSUCCESS(LowerCased(name, key))) ForgetKey(key, index);
}

// The keys above this entry's are taken off and put back in their order by
// recursion (at most one level: two equal keys at most), not in a list, since
// freeing an entry cannot fail.
void CIFXPalette::ForgetKey(KitString& key, U32 index) {
  U32 value = 0;
  if (m_nameIndex->Find(&key, &value) != IFX_SUCCESS) return;
  m_nameIndex->Delete(&key);
  if (value == index) return;
  ForgetKey(key, index);
  m_nameIndex->Add(&key, value);
}

IFXRESULT CIFXPalette::RememberResource(IFXBaseInterface* resource, U32 index) {
  return CatchNoMemory([&] { m_resourceIndex[resource].insert(index); });
}

void CIFXPalette::ForgetResource(IFXBaseInterface* resource, U32 index) {
  auto found = m_resourceIndex.find(resource);
  if (found == m_resourceIndex.end()) return;
  found->second.erase(index);
  // An emptied set is dropped because FindByResource takes the first member of the set it finds.
  if (found->second.empty()) m_resourceIndex.erase(found);
}

// ---------------------------------------------------------------------------
// Adding and finding

IFXRESULT CIFXPalette::MakeUniqueName(const KitString& name, KitString& copy) {
  for (U32 n = m_copyCounter;; ++n) {
    IFXRESULT result = copy.Assign(&name);
    if (IFXSUCCESS(result)) result = copy.Append("-copy");
    if (IFXSUCCESS(result)) result = copy.Append(std::to_string(n).c_str());
    if (IFXFAILURE(result)) return result;
    U32 found = 0;
    if (Find(&copy, &found) != IFX_SUCCESS) return IFX_SUCCESS;
  }
}

IFXRESULT CIFXPalette::Add(const KitString* name, U32* index) {
  if (!index) return IFX_E_REFUSED;
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!name->HasBuffer()) return IFX_E_NULL_ARGUMENT;
  std::unique_ptr<KitString> copy(new (std::nothrow) KitString(name));
  if (!copy || !copy->HasBuffer()) return IFX_E_NO_MEMORY;
  IFXRESULT result = IFX_SUCCESS;
  if (!m_copyNaming) {
    U32 found = 0;
    // A name already held, in whatever letter case, gives back its entry's index without raising
    // useCount.
    if (Find(copy.get(), &found) == IFX_SUCCESS) {
      *index = found;
      return IFX_W_ALREADY_PRESENT;
    }
  } else {
    result = MakeUniqueName(*name, *copy);
  }
  if (IFXSUCCESS(result) && m_firstFree == EndOfFreeList()) result = Grow();
  // Read after Grow, whose first new entry is the one m_firstFree already names.
  const U32 at = m_firstFree;
  // The last step that can fail comes before the entry is touched: on failure the entry stays on
  // the free list and `copy` deletes the name.
  if (IFXSUCCESS(result)) result = RememberName(*copy, at);
  if (IFXFAILURE(result)) return result;
  PaletteEntry& entry = m_entries[at];
  entry.name = copy.release();
  entry.resource = nullptr;
  // Free entries have a use count of 0, so this makes it 1.
  entry.useCount += 1;
  m_firstFree = entry.nextFree;
  ++m_entriesInUse;
  *index = at;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::AddByText(const char* name, U32* index) {
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!name || !index) return IFX_E_NULL_ARGUMENT;
  KitString text;
  const IFXRESULT result = text.Assign(name);
  return IFXSUCCESS(result) ? Add(&text, index) : result;
}

// A miss leaves 0 in *index, which is also the index of the default entry, so callers must go by
// the result and not by the index.
IFXRESULT CIFXPalette::Find(const KitString* name, U32* index) {
  if (!name || !index) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  *index = 0;
  if (!name->HasBuffer()) return IFX_E_NOT_FOUND;
  KitString key;
  IFXRESULT result = LowerCased(*name, key);
  if (IFXFAILURE(result)) return result;
  U32 value = 0;
  result = m_nameIndex->Find(&key, &value);
  if (IFXFAILURE(result)) return result;
  *index = value;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::FindByText(const char* name, U32* index) {
  if (!index || !name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  KitString text;
  const IFXRESULT result = text.Assign(name);
  return IFXSUCCESS(result) ? Find(&text, index) : result;
}

IFXRESULT CIFXPalette::FindByResource(IFXBaseInterface* resource, U32* index) {
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!resource || !index) return IFX_E_NULL_ARGUMENT;
  const auto found = m_resourceIndex.find(resource);
  if (found == m_resourceIndex.end()) {
    *index = 0;
    return IFX_E_NOT_FOUND;
  }
  *index = *found->second.begin();
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::GetName(U32 index, KitString* name) {
  if (IsBadIndex(index)) return IFX_E_OUT_OF_RANGE;
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  return name->Assign(m_entries[index].name);
}

// A null buffer only asks for the length. With a buffer, *length is the room without the
// terminator on entry and the full length of the name on return: for "marble" and *length 3 the
// buffer gets "mar" and its terminator, and *length becomes 6, which tells the caller that the
// name was cut.
IFXRESULT CIFXPalette::GetNameText(U32 index, char* buffer, U32* length) {
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!length) return IFX_E_NULL_ARGUMENT;
  if (IsBadIndex(index)) return IFX_E_OUT_OF_RANGE;
  const std::string_view text = m_entries[index].name->View();
  if (buffer) {
    // The caller offers *length + 1 bytes; a longer name is cut to fit.
    const std::size_t copied = std::min<std::size_t>(text.size(), *length);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
  }
  *length = static_cast<U32>(text.size());
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::GetEntryCount(U32* count) {
  if (!count) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  *count = m_entriesInUse;
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Deleting

IFXRESULT CIFXPalette::DeleteByName(const KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  U32 index = 0;
  const IFXRESULT result = Find(name, &index);
  return IFXSUCCESS(result) ? DeleteByIndex(index) : result;
}

IFXRESULT CIFXPalette::DeleteByNameText(const char* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  KitString text;
  const IFXRESULT result = text.Assign(name);
  return IFXSUCCESS(result) ? DeleteByName(&text) : result;
}

// Gives back one use and frees the entry when none is left. A freed index goes to the head of the
// free list, so the next Add may hand it out for another name.
IFXRESULT CIFXPalette::DeleteByIndex(U32 index) {
  if (index == 0 && !m_defaultAccess) return IFX_E_REFUSED;
  if (IsBadIndex(index)) return IFX_E_OUT_OF_RANGE;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  PaletteEntry& entry = m_entries[index];
  if (entry.useCount > 0) --entry.useCount;
  if (entry.useCount == 0) FreeEntry(index);
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Resources

IFXRESULT CIFXPalette::GetResourceInterface(U32 index, const IFXIID& iid, void** out) {
  if (IsBadIndex(index)) return IFX_E_OUT_OF_RANGE;
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  IFXBaseInterface* resource = m_entries[index].resource;
  if (!resource) {
    *out = nullptr;
    return IFX_E_PALETTE_NO_RESOURCE;
  }
  return resource->QueryInterface(iid, out);
}

IFXRESULT CIFXPalette::GetResource(U32 index, IFXBaseInterface** out) {
  if (index > m_lastIndex) return IFX_E_OUT_OF_RANGE;
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  // Tested apart from the range so that the table is known to exist before it is read.
  if (!m_entries[index].name) return IFX_E_OUT_OF_RANGE;
  IFXBaseInterface* resource = m_entries[index].resource;
  *out = resource;
  if (!resource) return IFX_E_PALETTE_NO_RESOURCE;
  // The reference is counted for the caller, who has to release it.
  resource->AddRef();
  return IFX_SUCCESS;
}

// A null resource clears the entry's resource.
IFXRESULT CIFXPalette::SetResource(U32 index, IFXBaseInterface* resource) {
  if (index == 0 && !m_defaultAccess) return IFX_E_REFUSED;
  if (IsBadIndex(index)) return IFX_E_OUT_OF_RANGE;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (resource) {
    const IFXRESULT result = RememberResource(resource, index);  // before anything changes
    if (IFXFAILURE(result)) return result;
  }
  PaletteEntry& entry = m_entries[index];
  IFXBaseInterface* old = entry.resource;
  // The new resource is counted before the old one is released; otherwise setting the same
  // resource again could destroy it in between.
  if (resource) resource->AddRef();
  // When both are the same, forgetting it would remove the index record that was just made.
  if (old && old != resource) ForgetResource(old, index);
  entry.resource = resource;
  // Released last, when the entry and the resource index already agree, since the release may call
  // back into the palette.
  if (old) old->Release();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Compaction

IFXRESULT CIFXPalette::Compact(U32** remap) {
  if (!remap) return IFX_E_NULL_ARGUMENT;
  const U64 oldCount = U64{m_lastIndex} + 1;
  std::unique_ptr<U32[]> table(new (std::nothrow) U32[oldCount]);
  if (!table) return IFX_E_NO_MEMORY;
  // Where each named entry goes, and the resource index for those places,
  // made before anything changes.
  const PaletteEntry* entries = m_entries;  // null before Initialize
  U32 copied = 0;
  for (U64 i = 0; entries && i < oldCount; ++i) table[i] = entries[i].name ? copied++ : 0;
  decltype(m_resourceIndex) resourceIndex;
  IFXRESULT result = CatchNoMemory([&] {
    for (U64 i = 0; entries && i < oldCount; ++i) {
      if (entries[i].name && entries[i].resource) resourceIndex[entries[i].resource].insert(table[i]);
    }
  });
  if (IFXFAILURE(result)) return result;

  PaletteEntry* old = m_entries;
  const U32 oldLastIndex = m_lastIndex;
  const U32 oldFirstFree = m_firstFree;
  const U32 inUse = m_entriesInUse;
  m_entries = nullptr;
  // With no named entry the size is 0, so MakeEntries refuses and the old table is put back.
  // Otherwise the new table has one entry more than are in use.
  result = MakeEntries(inUse);
  if (IFXFAILURE(result)) {
    m_entries = old;
    m_lastIndex = oldLastIndex;
    m_firstFree = oldFirstFree;
    m_entriesInUse = inUse;
    return result;
  }

  // Names and resource references change hands without new counts, which is why only the old
  // table's raw memory is freed at the end.
  for (U64 i = 0; i < oldCount; ++i) {
    if (!old[i].name) continue;
    PaletteEntry& entry = m_entries[table[i]];
    entry.name = old[i].name;
    entry.resource = old[i].resource;
    entry.useCount = old[i].useCount;
  }
  // The named entries fill 0 to copied - 1, so the one spare entry is the whole free list.
  m_firstFree = copied;
  m_entriesInUse = copied;

  for (U64 i = 0; i < oldCount; ++i) {
    // An entry that keeps its place already has the right value in the name index.
    if (!old[i].name || table[i] == i) continue;
    ForgetName(*old[i].name, static_cast<U32>(i));
    RememberName(*old[i].name, table[i]);
  }
  m_resourceIndex = std::move(resourceIndex);
  MemoryHooks::Free(old);
  *remap = table.release();
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// The default entry

IFXRESULT CIFXPalette::SetDefaultName(const KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!name->HasBuffer()) return IFX_E_NULL_ARGUMENT;
  std::unique_ptr<KitString> copy(new (std::nothrow) KitString(name));
  if (!copy || !copy->HasBuffer()) return IFX_E_NO_MEMORY;
  // The old default goes whatever its use count, and its resource with it; the new one has no
  // resource until SetDefaultResource is called. The copy was made beforehand, so lack of memory
  // for it leaves the old default in place.
  if (m_entries[0].name) {
    DefaultAccess access(*this);
    FreeEntry(0);
  }
  const IFXRESULT result = RememberName(*copy, 0);
  if (IFXFAILURE(result)) return result;
  // FreeEntry may just have put entry 0 on the free list; left there, it could be handed out by
  // Add while it holds the default.
  TakeOffFreeList(0);
  PaletteEntry& entry = m_entries[0];
  entry.name = copy.release();
  entry.resource = nullptr;
  entry.useCount += 1;
  ++m_entriesInUse;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::SetDefaultNameText(const char* name, U32* index) {
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!name || !index) return IFX_E_NULL_ARGUMENT;
  KitString text;
  IFXRESULT result = text.Assign(name);
  if (IFXSUCCESS(result)) result = SetDefaultName(&text);
  *index = 0;
  return result;
}

IFXRESULT CIFXPalette::SetDefaultResource(IFXBaseInterface* resource) {
  if (!resource) return IFX_E_NULL_ARGUMENT;
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  if (!m_entries[0].name) return IFX_E_OUT_OF_RANGE;
  // SetResource refuses index 0 without this access.
  DefaultAccess access(*this);
  return SetResource(0, resource);
}

// Gives back one use of entry 0, as DeleteByIndex does for the others.
IFXRESULT CIFXPalette::ClearDefault() {
  if (!IsInitialised()) return IFX_E_NOT_SET_UP;
  DefaultAccess access(*this);
  return DeleteByIndex(0);
}

// ---------------------------------------------------------------------------
// Walking the named entries

IFXRESULT CIFXPalette::First(U32* index) {
  if (!index) return IFX_E_NULL_ARGUMENT;
  if (m_lastIndex != 0 && m_entriesInUse != 0) {
    for (U64 i = 0; i <= m_lastIndex; ++i) {
      if (m_entries[i].name) {
        *index = static_cast<U32>(i);
        return IFX_SUCCESS;
      }
    }
  }
  *index = 0;
  return IFX_E_PALETTE_END;
}

IFXRESULT CIFXPalette::Last(U32* index) {
  if (!index) return IFX_E_NULL_ARGUMENT;
  if (m_lastIndex != 0 && m_entriesInUse != 0) {
    // Counting down in 64 bits with the test before the decrement covers index 0 without wrapping:
    // m_lastIndex 7 starts i at 8 and looks at 7 down to 0.
    for (U64 i = U64{m_lastIndex} + 1; i-- > 0;) {
      if (m_entries[i].name) {
        *index = static_cast<U32>(i);
        return IFX_SUCCESS;
      }
    }
  }
  *index = 0;
  return IFX_E_PALETTE_END;
}

// Only entries after *index are looked at, so the entry just visited may be deleted during a walk.
// At the end *index is left as it was.
IFXRESULT CIFXPalette::Next(U32* index) {
  if (m_lastIndex == 0) return IFX_E_PALETTE_END;
  if (!index) return IFX_E_NULL_ARGUMENT;
  if (*index >= m_lastIndex) return IFX_E_PALETTE_END;
  for (U64 i = U64{*index} + 1; i <= m_lastIndex; ++i) {
    if (m_entries[i].name) {
      *index = static_cast<U32>(i);
      return IFX_SUCCESS;
    }
  }
  return IFX_E_PALETTE_END;
}

IFXRESULT CIFXPalette::Previous(U32* index) {
  if (!index) return IFX_E_NULL_ARGUMENT;
  if (*index == 0 || m_lastIndex == 0) {
    *index = 0;
    return IFX_E_PALETTE_END;
  }
  // An index beyond the table is brought back to its end: 100 with m_lastIndex 7 becomes 8, and
  // entry 7 is looked at first.
  for (U64 i = std::min<U64>(*index, U64{m_lastIndex} + 1); i-- > 0;) {
    if (m_entries[i].name) {
      *index = static_cast<U32>(i);
      return IFX_SUCCESS;
    }
  }
  return IFX_E_PALETTE_END;
}

// ---------------------------------------------------------------------------
// Copy naming

IFXRESULT CIFXPalette::EnableCopyNaming() {
  m_copyNaming = true;
  // Each call moves the number on, so copies made after it start from a higher suffix than those
  // of the round before, even if naming was already on.
  ++m_copyCounter;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::DisableCopyNaming() {
  m_copyNaming = false;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette::GetCopyNaming(U32* flag) {
  if (!flag) return IFX_E_NULL_ARGUMENT;
  *flag = m_copyNaming ? 1 : 0;
  return IFX_SUCCESS;
}

IFXRESULT CIFXPalette_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXPalette>(iid, out); }

#pragma once
// A named table of resources. Entry 0 is the default entry, which only the
// default-entry operations may change; names match without regard to case.
// An index is bad when it is above the last index or names a free entry.

#include "IFXBaseInterface.h"

class KitString;

inline constexpr IFXIID IID_IFXPalette{"d12ec0a1-add7-11d3-a0e9-00a0c9a0f93b"};
// The same table of operations under a second identifier.
inline constexpr IFXIID IID_IFXPaletteCopyNaming{"1a983ac1-0a8b-11d4-a11e-00a0c9a0f93b"};

class IFXPalette : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXPalette;

  // `size` entries after the default one; `growth` entries added when full (0
  // doubles). IFX_E_ALREADY_SET_UP, IFX_E_OUT_OF_RANGE (size 0 or too large),
  // IFX_E_NO_MEMORY, the name index's creation failure.
  virtual IFXRESULT Initialize(U32 size, U32 growth) = 0;
  // A new entry without resource. IFX_E_REFUSED (null index),
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY; IFX_W_ALREADY_PRESENT
  // with the present entry's index when copy naming is off.
  virtual IFXRESULT Add(const KitString* name, U32* index) = 0;
  // As Add. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT AddByText(const char* name, U32* index) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NOT_FOUND (*index = 0).
  virtual IFXRESULT Find(const KitString* name, U32* index) = 0;
  virtual IFXRESULT FindByText(const char* name, U32* index) = 0;
  // The lowest index holding that very resource. IFX_E_NOT_SET_UP,
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_FOUND (*index = 0).
  virtual IFXRESULT FindByResource(IFXBaseInterface* resource, U32* index) = 0;
  // IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetName(U32 index, KitString* name) = 0;
  // *length = the name's bytes without terminator. With a buffer of
  // *length + 1 bytes (the value passed in), the name is copied and
  // terminated, cut to fit. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE.
  virtual IFXRESULT GetNameText(U32 index, char* buffer, U32* length) = 0;
  // The number of named entries. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP.
  virtual IFXRESULT GetEntryCount(U32* count) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NOT_FOUND, DeleteByIndex's.
  virtual IFXRESULT DeleteByName(const KitString* name) = 0;
  virtual IFXRESULT DeleteByNameText(const char* name) = 0;
  // IFX_E_REFUSED (entry 0), IFX_E_OUT_OF_RANGE, IFX_E_NOT_SET_UP.
  virtual IFXRESULT DeleteByIndex(U32 index) = 0;
  // The resource asked for `iid`. IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP, IFX_E_PALETTE_NO_RESOURCE, the query's failure.
  virtual IFXRESULT GetResourceInterface(U32 index, const IFXIID& iid, void** out) = 0;
  // The resource with a reference. IFX_E_OUT_OF_RANGE, IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP, IFX_E_PALETTE_NO_RESOURCE (*out = null).
  virtual IFXRESULT GetResource(U32 index, IFXBaseInterface** out) = 0;
  // Null clears. IFX_E_REFUSED (entry 0), IFX_E_OUT_OF_RANGE, IFX_E_NOT_SET_UP.
  virtual IFXRESULT SetResource(U32 index, IFXBaseInterface* resource) = 0;
  // Moves the named entries to 0, 1, 2, ...; *remap (delete[] by the caller)
  // gives each old index its new one, 0 for a free entry.
  // IFX_E_NULL_ARGUMENT, IFX_E_NO_MEMORY, the re-initialisation's failure.
  virtual IFXRESULT Compact(U32** remap) = 0;
  // Names entry 0 afresh (its old resource is released).
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY.
  virtual IFXRESULT SetDefaultName(const KitString* name) = 0;
  // As SetDefaultName; *index = 0. IFX_E_NOT_SET_UP, IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT SetDefaultNameText(const char* name, U32* index) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE (entry 0 unnamed).
  virtual IFXRESULT SetDefaultResource(IFXBaseInterface* resource) = 0;
  // Frees entry 0. IFX_E_NOT_SET_UP, IFX_E_OUT_OF_RANGE (already free).
  virtual IFXRESULT ClearDefault() = 0;
  // Walks the named entries. IFX_E_NULL_ARGUMENT; IFX_E_PALETTE_END at the end
  // (First and Last then set *index = 0).
  virtual IFXRESULT First(U32* index) = 0;
  virtual IFXRESULT Last(U32* index) = 0;
  virtual IFXRESULT Next(U32* index) = 0;
  virtual IFXRESULT Previous(U32* index) = 0;
  // While on, every Add stores its name with "-copy<N>" appended.
  virtual IFXRESULT EnableCopyNaming() = 0;
  virtual IFXRESULT DisableCopyNaming() = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetCopyNaming(U32* flag) = 0;
};

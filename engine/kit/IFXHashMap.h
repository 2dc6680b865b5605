#pragma once
// A chained hash map from KitString keys to 32-bit values. Keys compare byte
// for byte; the same key may be added more than once, the newest shadowing
// the older ones.

#include "IFXBaseInterface.h"
#include "KitString.h"

inline constexpr IFXIID IID_IFXHashMap{"a14fecf2-c916-11d3-a101-00a0c9a0f93b"};

class IFXHashMap : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXHashMap;

  // `bucketCount` empty buckets; a map already set up loses every entry
  // first. IFX_E_OUT_OF_RANGE for 0, IFX_E_NO_MEMORY (the map is then not set
  // up).
  virtual IFXRESULT Initialize(U32 bucketCount) = 0;
  // A new entry with a copy of the key at the head of the key's chain.
  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP, IFX_E_NO_MEMORY (also when the key
  // copy cannot be made); the map unchanged on failure.
  virtual IFXRESULT Add(KitString* key, U32 value) = 0;
  // Removes the newest entry of the key. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP, IFX_E_NOT_FOUND.
  virtual IFXRESULT Delete(KitString* key) = 0;
  // The newest entry's value. IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP,
  // IFX_E_NOT_FOUND with *value = 0.
  virtual IFXRESULT Find(KitString* key, U32* value) = 0;
};

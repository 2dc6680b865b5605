#pragma once
// The scheduler's keyed list of value pairs, newest first; keys may repeat.

#include "IFXBaseInterface.h"

inline constexpr IFXIID IID_IFXSchedulerTaskList{"45d6c823-27fd-11d4-a924-00a0c977eb2f"};

class IFXSchedulerTaskList : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSchedulerTaskList;

  // IFX_E_NO_MEMORY.
  virtual IFXRESULT AddEntry(U32 key, U32 value) = 0;
  // *value (may be null) := the value of the n-th entry with the key,
  // counting from 1 newest first, else 0. Returns 1 when found, 0 when not
  // (n = 0 finds nothing).
  virtual U32 FindEntry(U32 key, U32 n, U32* value) = 0;
  // Removes the newest entry with the key; *value as FindEntry. 1 or 0.
  virtual U32 RemoveEntry(U32 key, U32* value) = 0;
};

#pragma once
// The counting every task manager embedded in the scheduler shares: its own
// count, forwarded to the scheduler, so that a manager pointer keeps the
// whole scheduler alive. A manager answers only IFXBaseInterface.

#include "IFXBaseInterface.h"

template <class Interface>
class SchedulerTaskManager : public Interface {
 public:
  U32 AddRef() final {
    ++m_count;
    m_owner.AddRef();
    return m_count;
  }

  U32 Release() final {
    if (m_count == 0) return 0;  // not one of ours: the scheduler's count stays
    const U32 count = --m_count;
    m_owner.Release();  // may destroy the scheduler, and this manager with it
    return count;
  }

  IFXRESULT QueryInterface(const IFXIID& iid, void** out) final {
    if (!out) return IFX_E_NULL_ARGUMENT;
    if (iid != IID_IFXBaseInterface) {
      *out = nullptr;
      return IFX_E_NOT_SUPPORTED;
    }
    AddRef();
    *out = static_cast<IFXBaseInterface*>(this);
    return IFX_SUCCESS;
  }

 protected:
  explicit SchedulerTaskManager(IFXBaseInterface& owner) : m_owner(owner) {}
  ~SchedulerTaskManager() = default;
  SchedulerTaskManager(const SchedulerTaskManager&) = delete;
  SchedulerTaskManager& operator=(const SchedulerTaskManager&) = delete;

 private:
  IFXBaseInterface& m_owner;
  U32 m_count = 0;
};

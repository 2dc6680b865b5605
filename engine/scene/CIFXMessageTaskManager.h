#pragma once
// The scheduler's messages: one list of listeners (by message id) and
// watchers (by executed task handle), the queue of deferred messages, the
// message id counters and the message names. Embedded in CIFXScheduler.

#include "IFXMessageTaskManager.h"
#include "SchedulerTaskManager.h"
#include "TaskEntryList.h"

class CIFXScheduler;

class CIFXMessageTaskManager final : public SchedulerTaskManager<IFXMessageTaskManager> {
 public:
  static constexpr U32 kFirstMessageId = 1;
  static constexpr U32 kFirstSystemMessageId = 0x8000000A;

  CIFXMessageTaskManager(CIFXScheduler& scheduler, IFXBaseInterface& owner)
      : SchedulerTaskManager(owner), m_scheduler(scheduler) {}
  ~CIFXMessageTaskManager();

  IFXRESULT ProcessPending() override { return IFX_SUCCESS; }
  IFXRESULT AddListener(U32 kind, U32 id, U32 countLimit, IFXTask* task, IFXBaseInterface* object,
                        std::uintptr_t value, U32* handle) override;
  IFXRESULT PostMessage(TargetMessage* message) override;
  IFXRESULT RemoveListener(U32 handle) override;
  IFXRESULT NewMessageId(U32* id) override;
  IFXRESULT NewSystemMessageId(U32* id) override;
  IFXRESULT AddMessageName(U32 key, U32 id) override;
  IFXRESULT FindMessageName(U32 key, U32* id) override;

  // Delivers the queued messages posted up to `to` (the window's start
  // `from` is where deferring may have left older ones waiting), unless
  // messages are deferred. The defer flag's failure, else IFX_SUCCESS.
  IFXRESULT DeliverDeferred(U32 from, U32 to);
  // Tells the watchers of `handle` that its task executed. IFX_E_BAD_INDEX
  // for handle 0.
  IFXRESULT NotifyExecuted(U32 handle);
  // Frees the names and the listeners, and starts the ids over.
  void Clear();

  // Where the id counters stand (for tests of their ends).
  void SetNextIds(U32 messageId, U32 systemMessageId) {
    m_nextMessageId = messageId;
    m_nextSystemMessageId = systemMessageId;
  }

 private:
  struct NameEntry {
    U32 key = 0;
    U32 id = 0;
    NameEntry* next = nullptr;
  };

  // Queues a copy of the message for the listener. IFX_E_NO_MEMORY.
  IFXRESULT Defer(TaskEntry& listener, const TargetMessage& message);
  void FreeNames();

  CIFXScheduler& m_scheduler;
  TaskEntryList m_list;
  U32 m_nextMessageId = kFirstMessageId;
  U32 m_nextSystemMessageId = kFirstSystemMessageId;
  NameEntry* m_names = nullptr;
};

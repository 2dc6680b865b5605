#pragma once
// The scheduler's messages: listeners by message id, delivered at once or
// deferred to the next simulation steps, and watchers told when a given task
// has executed. Reached through IFXScheduler::GetMessageTaskManager; its
// QueryInterface answers only IFXBaseInterface.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXTask;
struct TargetMessage;

enum ListenerKind : U32 {
  kListenMessages = 1,    // messages with the id
  kWatchExecutions = 2,   // executions of the task with the handle
};

class IFXMessageTaskManager : public IFXBaseInterface {
 public:
  // Nothing is pending in this system. IFX_SUCCESS.
  virtual IFXRESULT ProcessPending() = 0;
  // A listener (kind 1: messages with `id`, and with `object` as target
  // filter when given) or a watcher (kind 2: executions of the task whose
  // handle is `id`). IFX_E_NULL_ARGUMENT, IFX_E_TASK_ARGUMENT (kind),
  // IFX_E_NO_MEMORY.
  virtual IFXRESULT AddListener(U32 kind, U32 id, U32 countLimit, IFXTask* task, IFXBaseInterface* object,
                                std::uintptr_t value, U32* handle) = 0;
  // Delivers a kind-5 or kind-7 message to its listeners, or queues it for
  // them while messages are deferred. The last execution's or queueing's
  // result. IFX_E_NULL_ARGUMENT, IFX_E_GENERAL (kind, id 0, or a size that
  // does not cover the record), IFX_E_NO_MEMORY.
  virtual IFXRESULT PostMessage(TargetMessage* message) = 0;
  // IFX_E_NO_TASK.
  virtual IFXRESULT RemoveListener(U32 handle) = 0;
  // 1, 2, 3, ...; IFX_E_GENERAL once 0x80000000 is reached.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT NewMessageId(U32* id) = 0;
  // 0x8000000A, 0x8000000B, ...; IFX_E_GENERAL once the counter wrapped to 0.
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT NewSystemMessageId(U32* id) = 0;
  // IFX_E_ALREADY_SET_UP (key present), IFX_E_NO_MEMORY.
  virtual IFXRESULT AddMessageName(U32 key, U32 id) = 0;
  // IFX_E_NULL_ARGUMENT, IFX_E_NO_TASK (key absent).
  virtual IFXRESULT FindMessageName(U32 key, U32* id) = 0;
};

/*
 * Routes messages to the tasks that listen for them and tells watchers when a task has executed.
 * Listeners and watchers share one list and are told apart by the kind stored in each entry's
 * mask. A posted message is executed at once on every matching listener or, while the scheduler
 * defers messages, copied once per listener into a queue that DeliverDeferred empties up to a
 * given time. Message ids come from two counters with separate ranges, and a linked list maps name
 * keys to ids.
 */
#include "CIFXMessageTaskManager.h"

#include "CIFXScheduler.h"
#include "IFXIdentity.h"
#include "SchedulerNode.h"

namespace {

// The smallest size a message of this kind may state; 0 for another kind.
U32 RecordSize(U32 kind) {
  // Defer casts to NamedMessage by kind alone, so this minimum is what guarantees that the extra
  // fields it reads are really there.
  if (kind == kTargetMessageKind) return sizeof(TargetMessage);
  if (kind == kNamedMessageKind) return sizeof(NamedMessage);
  return 0;
}

}  // namespace

CIFXMessageTaskManager::~CIFXMessageTaskManager() { FreeNames(); }

IFXRESULT CIFXMessageTaskManager::AddListener(U32 kind, U32 id, U32 countLimit, IFXTask* task,
                                              IFXBaseInterface* object, std::uintptr_t value, U32* handle) {
  if (!task) return IFX_E_NULL_ARGUMENT;
  if (kind != kListenMessages && kind != kWatchExecutions) return IFX_E_TASK_ARGUMENT;
  TaskEntry* entry = m_list.Take();
  if (!entry) return IFX_E_NO_MEMORY;
  // The entry is appended only once it is completely filled in, so a walk of the list does not
  // meet a half-made one.
  const IFXRESULT result = entry->Initialize(kMessageEntry, m_scheduler.TakeHandle(), task, object, value);
  if (IFXFAILURE(result)) {
    m_list.Discard(entry);
    return result;
  }
  entry->mask = kind;
  // For a listener this is a message id, for a watcher the handle of the watched task.
  entry->id = id;
  entry->countLimit = countLimit;
  m_list.Append(entry);
  if (handle) *handle = entry->handle;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::PostMessage(TargetMessage* message) {
  SchedulerHold hold(m_scheduler);
  if (!message) return IFX_E_NULL_ARGUMENT;
  const U32 recordSize = RecordSize(message->kind);
  // An unknown kind has record size 0 and is refused, as is id 0. A stated size above the minimum
  // is accepted.
  if (recordSize == 0 || message->size < recordSize || message->id == 0) {
    m_list.Compact();
    return IFX_E_GENERAL;
  }
  U32 deferring = 0;
  IFXRESULT result = m_scheduler.GetDeferMessages(&deferring);
  if (IFXFAILURE(result)) return result;
  for (TaskEntry* entry = m_list.Head(); entry; entry = entry->next) {
    if (!entry->Dispatchable() || entry->mask != kListenMessages || entry->id != message->id) continue;
    // A listener registered without an object hears the message whatever its target; with an
    // object it hears only messages aimed at that same object.
    if (entry->object && !IFXSameObject(entry->object.Get(), message->target)) continue;
    if (deferring) {
      result = Defer(*entry, *message);
    } else {
      result = m_scheduler.ExecuteEntry(*entry, message, entry->object.Get(), entry->value);
      entry->CountExecution();
    }
  }
  m_list.Compact();
  // Each match overwrites the result, so the caller learns the outcome of the last matching
  // listener only.
  return result;
}

// The copy is made by kind, with references on its objects and the name
// shared, whatever size the sender stated.
IFXRESULT CIFXMessageTaskManager::Defer(TaskEntry& listener, const TargetMessage& message) {
  DeferredMessage* queued = NewSchedulerNode<DeferredMessage>();
  if (!queued) return IFX_E_NO_MEMORY;
  NamedMessage& copy = queued->message;
  copy.kind = message.kind;
  copy.handle = message.handle;
  copy.id = message.id;
  copy.target = message.target;
  copy.size = message.size;
  queued->target = IFXPtr<IFXBaseInterface>(message.target);
  if (message.kind == kNamedMessageKind) {
    const auto& named = static_cast<const NamedMessage&>(message);
    copy.name = named.name;
    copy.object = named.object;
    copy.time = named.time;
    queued->secondObject = IFXPtr<IFXBaseInterface>(named.object);
  }
  // Delivery goes through this pointer and asks the listener again whether it is dispatchable,
  // since that may change while the message waits.
  queued->listener = &listener;
  queued->postTime = m_scheduler.Clock().StepTime();
  // Object and value are fixed at posting time; delivery passes these copies and not what the
  // listener holds by then.
  queued->object = listener.object;
  queued->value = listener.value;
  m_list.AppendDeferred(queued);
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::DeliverDeferred(U32 /*from*/, U32 to) {
  SchedulerHold hold(m_scheduler);
  U32 deferring = 0;
  const IFXRESULT result = m_scheduler.GetDeferMessages(&deferring);
  if (IFXFAILURE(result) || deferring) return result;
  // Anything posted before the window is late, not lost: it goes out now.
  while (m_list.HeadDeferred() && m_list.HeadDeferred()->postTime <= to) {
    // The queue is read from its head and stops at the first later message: with `to` 200 and post
    // times 90, 150 and 250, two go out and the third stays. A message whose listener is no longer
    // dispatchable is dropped.
    DeferredMessage* message = m_list.PopDeferred();
    TaskEntry& listener = *message->listener;
    if (listener.Dispatchable()) {
      const IFXRESULT executed =
          m_scheduler.ExecuteEntry(listener, &message->message, message->object.Get(), message->value);
      if (IFXSUCCESS(executed)) listener.CountExecution();
    }
    TaskEntryList::FreeDeferred(message);
  }
  m_list.Compact();
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::NotifyExecuted(U32 handle) {
  SchedulerHold hold(m_scheduler);
  if (handle == 0) {
    m_list.Compact();
    return IFX_E_BAD_INDEX;
  }
  for (TaskEntry* entry = m_list.Head(); entry; entry = entry->next) {
    if (!entry->Dispatchable() || entry->mask != kWatchExecutions || entry->id != handle) continue;
    TargetMessage notification;
    notification.kind = kTargetMessageKind;
    notification.id = handle;
    notification.size = sizeof(TargetMessage);
    // The notification lives on the stack, so it is executed directly and is not subject to
    // deferring. A watcher's failure does not stop the others or reach the caller.
    m_scheduler.ExecuteEntry(*entry, &notification, entry->object.Get(), entry->value);
    entry->CountExecution();
  }
  m_list.Compact();
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::RemoveListener(U32 handle) {
  SchedulerHold hold(m_scheduler);
  return m_list.Remove(handle);
}

IFXRESULT CIFXMessageTaskManager::NewMessageId(U32* id) {
  if (!id) return IFX_E_NULL_ARGUMENT;
  // Ordinary ids run from 1 to 0x7FFFFFFF, which keeps them clear of the system ids above.
  if (m_nextMessageId >= 0x80000000u) return IFX_E_GENERAL;
  *id = m_nextMessageId++;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::NewSystemMessageId(U32* id) {
  if (!id) return IFX_E_NULL_ARGUMENT;
  // The counter wraps to 0 after handing out 0xFFFFFFFF, so 0 means that the system ids are used
  // up.
  if (m_nextSystemMessageId == 0) return IFX_E_GENERAL;
  *id = m_nextSystemMessageId++;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::AddMessageName(U32 key, U32 id) {
  for (const NameEntry* name = m_names; name; name = name->next) {
    // A key can be named once; the same id may stand under several keys.
    if (name->key == key) return IFX_E_ALREADY_SET_UP;
  }
  NameEntry* name = NewSchedulerNode<NameEntry>();
  if (!name) return IFX_E_NO_MEMORY;
  name->key = key;
  name->id = id;
  name->next = m_names;
  m_names = name;
  return IFX_SUCCESS;
}

IFXRESULT CIFXMessageTaskManager::FindMessageName(U32 key, U32* id) {
  if (!id) return IFX_E_NULL_ARGUMENT;
  for (const NameEntry* name = m_names; name; name = name->next) {
    if (name->key == key) {
      *id = name->id;
      return IFX_SUCCESS;
    }
  }
  // An unknown key leaves the caller's id untouched.
  return IFX_E_NO_TASK;
}

void CIFXMessageTaskManager::FreeNames() {
  // The head moves on before its node is deleted, and the list ends up null, so Clear and the
  // destructor can both call this.
  while (NameEntry* name = m_names) {
    m_names = name->next;
    DeleteSchedulerNode(name);
  }
}

void CIFXMessageTaskManager::Clear() {
  FreeNames();
  // Ids issued earlier will be issued again, which is why names and listeners are dropped in the
  // same call.
  m_nextMessageId = kFirstMessageId;
  m_nextSystemMessageId = kFirstSystemMessageId;
  m_list.Clear();
}

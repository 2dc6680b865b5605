/*
 * Manages the life of scheduler registrations: Take supplies a blank entry, Append links it, and
 * Remove, Compact or Clear take it out again. An executing entry stays linked and is only marked
 * done, so the dispatch loop can still follow its next link. Releasing a reference may run code
 * that calls back into the list, so chains are detached from the members before they are freed.
 */
#include "TaskEntryList.h"

#include <utility>

#include "SchedulerNode.h"

IFXRESULT TaskEntry::Initialize(U32 kind, U32 newHandle, IFXTask* newTask, IFXBaseInterface* newObject,
                                std::uintptr_t newValue) {
  // Tested before a field is written, so a rejected entry is unchanged. Fields not set here, such
  // as counters and limits, rely on the blank state Take provides.
  if (kind < kSimulationEntry || kind > kMessageEntry) return IFX_E_TASK_ARGUMENT;
  entryKind = kind;
  handle = newHandle;
  task = IFXPtr<IFXTask>(newTask);
  object = IFXPtr<IFXBaseInterface>(newObject);
  value = newValue;
  return IFX_SUCCESS;
}

void TaskEntry::CountExecution() {
  ++count;
  // With a limit of 3 the third execution marks the entry done; it stays linked until a later
  // Compact or Remove.
  if (countLimit != 0 && count >= countLimit) done = true;
}

TaskEntryList::~TaskEntryList() {
  Clear();
  // Nothing can be executing once the list itself goes away.
  TaskEntry* rest = m_head;
  m_head = m_tail = nullptr;
  while (rest) {
    TaskEntry* next = rest->next;
    DeleteSchedulerNode(rest);
    rest = next;
  }
  // The releases above may have put entries back on the free list after Clear emptied it.
  FreeEntryChain(std::exchange(m_free, nullptr));
}

TaskEntry* TaskEntryList::Take() {
  if (TaskEntry* spare = m_free) {
    m_free = spare->next;
    spare->next = nullptr;
    return spare;
  }
  return NewSchedulerNode<TaskEntry>();
}

void TaskEntryList::Append(TaskEntry* entry) {
  entry->previous = m_tail;
  entry->next = nullptr;
  if (m_tail) {
    m_tail->next = entry;
  } else {
    m_head = entry;
  }
  m_tail = entry;
  entry->linked = true;
}

void TaskEntryList::Unlink(TaskEntry* entry) {
  if (!entry->linked) return;
  if (entry->previous) {
    entry->previous->next = entry->next;
  } else {
    m_head = entry->next;
  }
  if (entry->next) {
    entry->next->previous = entry->previous;
  } else {
    m_tail = entry->previous;
  }
  entry->previous = entry->next = nullptr;
  entry->linked = false;
}

void TaskEntryList::Discard(TaskEntry* entry) {
  // Queued messages name their listener by plain pointer. Once the entry is reused, a leftover
  // message would reach a different registration.
  DropDeferredFor(entry);
  // Moved out first: releasing may run code that uses this list.
  TaskEntry old = std::move(*entry);
  *entry = TaskEntry{};
  // The references in `old` are released on return, when this entry is already a blank spare that
  // Take may hand out again. Callers must not touch the entry after Discard.
  entry->next = m_free;
  m_free = entry;
}

TaskEntry* TaskEntryList::Find(U32 handle) const {
  for (TaskEntry* entry = m_head; entry; entry = entry->next) {
    if (entry->handle == handle) return entry;
  }
  return nullptr;
}

IFXRESULT TaskEntryList::Remove(U32 handle) {
  TaskEntry* entry = Find(handle);
  if (!entry) return IFX_E_NO_TASK;
  if (entry->executing) {
    entry->done = true;
    return IFX_SUCCESS;
  }
  Unlink(entry);
  Discard(entry);
  return IFX_SUCCESS;
}

void TaskEntryList::Compact() {
  // Done entries are first unlinked onto a private chain and discarded only after the walk.
  // Discarding during the walk could run code that changes the list and leaves the saved next
  // pointer stale.
  TaskEntry* doomed = nullptr;
  for (TaskEntry* entry = m_head; entry;) {
    TaskEntry* next = entry->next;
    if (entry->done && !entry->executing) {
      Unlink(entry);
      entry->next = doomed;
      doomed = entry;
    }
    entry = next;
  }
  while (doomed) {
    TaskEntry* entry = doomed;
    doomed = entry->next;
    entry->next = nullptr;
    Discard(entry);
  }
}

void TaskEntryList::Clear() {
  TaskEntry* doomed = nullptr;
  for (TaskEntry* entry = m_head; entry;) {
    TaskEntry* next = entry->next;
    if (entry->executing) {
      entry->done = true;  // its dispatch frees it when the task returns
    } else {
      Unlink(entry);
      entry->next = doomed;
      doomed = entry;
    }
    entry = next;
  }
  // Queue and spares are detached before the first release, so code run by a release finds them
  // empty and can add to them without disturbing the chains being freed.
  DeferredMessage* queued = std::exchange(m_deferredHead, nullptr);
  m_deferredTail = nullptr;
  TaskEntry* spares = std::exchange(m_free, nullptr);
  FreeEntryChain(doomed);
  FreeDeferredChain(queued);
  FreeEntryChain(spares);
}

void TaskEntryList::AppendDeferred(DeferredMessage* message) {
  message->next = nullptr;
  if (m_deferredTail) {
    m_deferredTail->next = message;
  } else {
    m_deferredHead = message;
  }
  m_deferredTail = message;
}

DeferredMessage* TaskEntryList::PopDeferred() {
  DeferredMessage* head = m_deferredHead;
  if (!head) return nullptr;
  m_deferredHead = head->next;
  // A tail left pointing at the last message would make AppendDeferred link to one the caller has
  // freed.
  if (!m_deferredHead) m_deferredTail = nullptr;
  head->next = nullptr;
  return head;
}

void TaskEntryList::FreeDeferred(DeferredMessage* message) { DeleteSchedulerNode(message); }

void TaskEntryList::DropDeferredFor(const TaskEntry* listener) {
  DeferredMessage* dropped = nullptr;
  DeferredMessage* kept = nullptr;
  DeferredMessage* keptTail = nullptr;
  // Splits the queue in two, keeping the order of the messages that stay: for A, B, A with
  // listener A, B is kept and both A messages are freed once the members are consistent again.
  for (DeferredMessage* message = m_deferredHead; message;) {
    DeferredMessage* next = message->next;
    message->next = nullptr;
    if (message->listener == listener) {
      message->next = dropped;
      dropped = message;
    } else {
      (keptTail ? keptTail->next : kept) = message;
      keptTail = message;
    }
    message = next;
  }
  m_deferredHead = kept;
  m_deferredTail = keptTail;
  FreeDeferredChain(dropped);
}

void TaskEntryList::FreeDeferredChain(DeferredMessage* chain) {
  while (chain) {
    DeferredMessage* next = chain->next;
    DeleteSchedulerNode(chain);
    chain = next;
  }
}

void TaskEntryList::FreeEntryChain(TaskEntry* chain) {
  while (chain) {
    TaskEntry* next = chain->next;
    DeleteSchedulerNode(chain);
    chain = next;
  }
}

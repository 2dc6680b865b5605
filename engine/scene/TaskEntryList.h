#pragma once
// The registrations of one scheduler list (TaskEntry), shared by the four
// task managers, and the list that holds them: an active list (doubly
// linked, appended at the tail), a free list of spare entries, and the queue
// of deferred messages of the message manager's list.
//
// An entry that is executing is never freed: removing it only marks it done,
// and a later Compact unlinks the done entries. Dispatch loops read an
// entry's next link after its execution, so a task may add or remove entries
// while it runs. References are released only after the entry has left the
// active list, so whatever a released object does meets consistent lists.

#include <cstdint>

#include "IFXPtr.h"
#include "IFXTask.h"
#include "SchedulerMessage.h"

enum TaskEntryKind : U32 {
  kSimulationEntry = 1,
  kEventEntry = 2,
  kContactEntry = 3,
  kMessageEntry = 4,
};

struct TaskEntry {
  // Sets up a fresh entry (references added). IFX_E_TASK_ARGUMENT for a kind
  // outside 1 to 4.
  IFXRESULT Initialize(U32 kind, U32 handle, IFXTask* task, IFXBaseInterface* object, std::uintptr_t value);
  // Neither done nor executing: the entry may run.
  bool Dispatchable() const { return !done && !executing; }
  // One more execution; the limit reached makes the entry done.
  void CountExecution();
  // Whether a timed entry already ran at this step time (a task of interval
  // 0 stays due at the time it ran, and runs there once).
  bool RanAt(U32 stepTime) const { return hasExecuted && lastExecutionTime == stepTime; }

  IFXPtr<IFXTask> task;
  IFXPtr<IFXBaseInterface> object;
  std::uintptr_t value = 0;
  U32 handle = 0;
  U32 countLimit = 0;  // 0: unlimited
  U32 count = 0;
  bool executing = false;
  bool done = false;
  bool linked = false;
  TaskEntry* previous = nullptr;
  TaskEntry* next = nullptr;
  // Timed entries (milliseconds or frames, as their list counts).
  U32 lastExecutionTime = 0;
  bool hasExecuted = false;
  U32 nextDue = 0;
  U32 start = 0;
  U32 startKind = 0;
  U32 interval = 0;
  U32 repeatKind = 0;
  U32 accumulated = 0;
  U32 total = 0;
  bool move = false;  // changes list after the dispatch
  // Pointer tasks: the view and the picked node.
  IFXPtr<IFXBaseInterface> filterA;
  IFXPtr<IFXBaseInterface> filterB;
  U32 entryKind = 0;
  // Event mask, or the listener kind of a message entry.
  U32 mask = 0;
  // The message id, or the watched handle.
  U32 id = 0;
};

// A message waiting for its listener: a copy of the message with references
// on its objects, and the listener's object and value.
struct DeferredMessage {
  TaskEntry* listener = nullptr;
  NamedMessage message;  // a kind-5 message uses only the TargetMessage part
  IFXPtr<IFXBaseInterface> target;
  IFXPtr<IFXBaseInterface> secondObject;
  U32 postTime = 0;
  IFXPtr<IFXBaseInterface> object;
  std::uintptr_t value = 0;
  DeferredMessage* next = nullptr;
};

class TaskEntryList {
 public:
  TaskEntryList() = default;
  TaskEntryList(const TaskEntryList&) = delete;
  TaskEntryList& operator=(const TaskEntryList&) = delete;
  ~TaskEntryList();

  // A blank entry from the free list, else a new one; null when no memory
  // is left. It belongs to no list until appended or discarded.
  TaskEntry* Take();
  // Appends at the tail of the active list.
  void Append(TaskEntry* entry);
  // Unlinks from the active list (nothing is released).
  void Unlink(TaskEntry* entry);
  // Releases an unlinked entry's references and keeps it as a spare.
  void Discard(TaskEntry* entry);

  TaskEntry* Head() const { return m_head; }
  bool IsEmpty() const { return m_head == nullptr; }
  // The first entry with the handle, or null.
  TaskEntry* Find(U32 handle) const;
  // Removes the first entry with the handle (an executing one is only marked
  // done). IFX_E_NO_TASK.
  IFXRESULT Remove(U32 handle);
  // Discards every done entry that is not executing.
  void Compact();
  // Discards every active entry, frees the spares and the deferred queue.
  // An executing entry is marked done instead and freed by a later Compact.
  void Clear();

  // The deferred-message queue, oldest first.
  void AppendDeferred(DeferredMessage* message);
  DeferredMessage* HeadDeferred() const { return m_deferredHead; }
  // Detaches the oldest message; the caller frees it (FreeDeferred).
  DeferredMessage* PopDeferred();
  static void FreeDeferred(DeferredMessage* message);

 private:
  // Detaches the queued messages for `listener` and frees them.
  void DropDeferredFor(const TaskEntry* listener);
  static void FreeDeferredChain(DeferredMessage* chain);
  static void FreeEntryChain(TaskEntry* chain);

  TaskEntry* m_head = nullptr;
  TaskEntry* m_tail = nullptr;
  TaskEntry* m_free = nullptr;  // linked through `next`
  DeferredMessage* m_deferredHead = nullptr;
  DeferredMessage* m_deferredTail = nullptr;
};

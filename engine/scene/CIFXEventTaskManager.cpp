/*
 * Keeps three lists of event tasks and runs the entries whose mask and filters match an incoming
 * event. Adding a pointer task checks its mask and picks the plain or the picked list by the
 * kPointerPicked bit. A pointer event walks the plain list first, then the picked list if a model
 * lies under the pointer. Dispatch and removal hold the scheduler while they work, and lists are
 * compacted only once their walk is over. Handles come from the scheduler.
 */
#include "CIFXEventTaskManager.h"

#include "CIFXScheduler.h"
#include "IFXIdentity.h"
#include "IFXModel.h"
#include "IFXView.h"
#include "SchedulerMessage.h"

namespace {

constexpr U32 kPointerSubtypes = 1 | 2 | 4 | 16 | 32 | 64 | kPointerNoPick;
constexpr U32 kBasicSubtypes = 1 | 2;

bool IsPointerSubtype(U32 subtype) {
  // Exactly one bit may be set: 4 & 3 is 0 and passes, while 6 & 5 is 4 and fails.
  return subtype != 0 && (subtype & (subtype - 1)) == 0 && (subtype & kPointerSubtypes) != 0;
}

}  // namespace

IFXRESULT CIFXEventTaskManager::Register(TaskEntryList& list, U32 mask, IFXView* view, IFXNode* pickedNode,
                                         U32 countLimit, IFXTask* task, IFXBaseInterface* object,
                                         std::uintptr_t value, U32* handle) {
  TaskEntry* entry = list.Take();
  if (!entry) return IFX_E_NO_MEMORY;
  const IFXRESULT result = entry->Initialize(kEventEntry, m_scheduler.TakeHandle(), task, object, value);
  if (IFXFAILURE(result)) {
    // The entry is not linked into the list until it is complete, so a failed one goes back
    // through Discard and dispatch never meets it.
    list.Discard(entry);
    return result;
  }
  entry->mask = mask;
  entry->filterA = IFXPtr<IFXBaseInterface>(view);
  entry->filterB = IFXPtr<IFXBaseInterface>(pickedNode);
  entry->countLimit = countLimit;
  list.Append(entry);
  if (handle) *handle = entry->handle;
  return IFX_SUCCESS;
}

IFXRESULT CIFXEventTaskManager::AddPointerTask(U32 mask, IFXView* view, IFXNode* pickedNode, U32 countLimit,
                                               IFXTask* task, IFXBaseInterface* object, std::uintptr_t value,
                                               U32* handle) {
  const U32 subtypes = mask & ~U32{kPointerPicked};
  if (mask == 0 || (subtypes & ~kPointerSubtypes) != 0) return IFX_E_TASK_ARGUMENT;
  if (!task) return IFX_E_NULL_ARGUMENT;
  if ((mask & kPointerPicked) == 0) {
    if (pickedNode) return IFX_E_UNEXPECTED_OBJECT;
    return Register(m_pointerList, mask, view, nullptr, countLimit, task, object, value, handle);
  }
  // The view is mandatory here because DispatchPicked compares it without the "empty matches any
  // view" exception that DispatchPlain makes.
  if (!view) return IFX_E_SCHEDULER_FAILED;
  // At least one subtype besides kPointerNoPick is required. DispatchPicked matches on the event's
  // own subtype and is never run for kPointerNoPick, so a task with nothing else could not be
  // reached.
  if ((subtypes & ~U32{kPointerNoPick}) == 0) return IFX_E_TASK_ARGUMENT;
  return Register(m_pickedList, mask, view, pickedNode, countLimit, task, object, value, handle);
}

// Passes its argument through, so that each return of DispatchPointerEvent, the failing ones
// included, compacts both pointer lists.
IFXRESULT CIFXEventTaskManager::Compacted(IFXRESULT result) {
  m_pointerList.Compact();
  m_pickedList.Compact();
  return result;
}

IFXRESULT CIFXEventTaskManager::DispatchPointerEvent(PointerEvent* event) {
  SchedulerHold hold(m_scheduler);
  if (!event) return Compacted(IFX_E_NULL_ARGUMENT);
  if (event->kind != kPointerEventKind) return Compacted(IFX_E_GENERAL);
  if (event->pickedNode) return Compacted(IFX_E_UNEXPECTED_OBJECT);
  if (!IsPointerSubtype(event->subtype)) return Compacted(IFX_E_TASK_ARGUMENT);
  // Tasks get a copy, because DispatchPicked changes the subtype and the picked node, and the
  // caller's event must not show that.
  PointerEvent copy;
  copy.kind = event->kind;
  copy.subtype = event->subtype;
  copy.x = event->x;
  copy.y = event->y;
  copy.view = event->view;
  DispatchPlain(copy);
  // The pick is made only when some task waits for it and the event has a view to pick through.
  if (!m_pickedList.IsEmpty() && copy.subtype != kPointerNoPick && copy.view) DispatchPicked(copy);
  return Compacted(IFX_SUCCESS);
}

void CIFXEventTaskManager::DispatchPlain(PointerEvent& event) {
  IFXBaseInterface* view = event.view;
  for (TaskEntry* entry = m_pointerList.Head(); entry; entry = entry->next) {
    if (!entry->Dispatchable() || (entry->mask & event.subtype) == 0) continue;
    // An empty filter accepts events from any view, including events without one.
    if (entry->filterA && entry->filterA.Get() != view) continue;
    m_scheduler.ExecuteEntry(*entry, &event, entry->object.Get(), entry->value);
    entry->CountExecution();
  }
}

// A picked-node task is reached by the event's own subtype bits: every such
// task carries bit 512, so that bit alone would let each one run on every
// event over a node.
void CIFXEventTaskManager::DispatchPicked(PointerEvent& event) {
  IFXPtr<IFXModel> picked;
  const IFXRESULT result =
      event.view->PickModelAtPoint(static_cast<F32>(event.x), static_cast<F32>(event.y), picked.ReceiveTyped());
  if (IFXFAILURE(result) || !picked) return;
  // Saved before the picked bit is added: for subtype 4 the tasks see 4 | kPointerPicked, while
  // their masks are still tested against 4.
  const U32 eventBits = event.subtype;
  event.subtype |= kPointerPicked;
  // The event holds a plain pointer; `picked` keeps its reference to the model until the loop has
  // ended.
  event.pickedNode = picked.Get();
  IFXBaseInterface* view = event.view;
  // One object can be reached through interface pointers with different addresses, so identities
  // are compared instead of the pointers themselves.
  IFXBaseInterface* node = IFXIdentityOf(picked.Get());
  for (TaskEntry* entry = m_pickedList.Head(); entry; entry = entry->next) {
    if (!entry->Dispatchable() || (entry->mask & eventBits) == 0 || entry->filterA.Get() != view) continue;
    if (entry->filterB && IFXIdentityOf(entry->filterB.Get()) != node) continue;
    m_scheduler.ExecuteEntry(*entry, &event, entry->object.Get(), entry->value);
    entry->CountExecution();
  }
}

IFXRESULT CIFXEventTaskManager::RemovePointerTask(U32 handle) {
  SchedulerHold hold(m_scheduler);
  if (IFXSUCCESS(m_pointerList.Remove(handle))) return IFX_SUCCESS;
  // A handle found in neither list returns the picked list's error.
  return m_pickedList.Remove(handle);
}

IFXRESULT CIFXEventTaskManager::AddBasicTask(U32 mask, U32 countLimit, IFXTask* task, IFXBaseInterface* object,
                                             std::uintptr_t value, U32* handle) {
  if (!task) return IFX_E_NULL_ARGUMENT;
  if (mask == 0 || (mask & ~kBasicSubtypes) != 0) return IFX_E_TASK_ARGUMENT;
  return Register(m_basicList, mask, nullptr, nullptr, countLimit, task, object, value, handle);
}

IFXRESULT CIFXEventTaskManager::DispatchBasicEvent(BasicEvent* event) {
  SchedulerHold hold(m_scheduler);
  if (!event) return IFX_E_NULL_ARGUMENT;
  // An event carries a single subtype, so 3 is refused here although a task may register with mask
  // 3 to receive both.
  if (event->kind != kBasicEventKind || (event->subtype != 1 && event->subtype != 2)) return IFX_E_GENERAL;
  for (TaskEntry* entry = m_basicList.Head(); entry; entry = entry->next) {
    if (!entry->Dispatchable() || (entry->mask & event->subtype) == 0) continue;
    m_scheduler.ExecuteEntry(*entry, event, entry->object.Get(), entry->value);
    entry->CountExecution();
  }
  // Compaction waits until the walk is over, since the loop still follows entry->next.
  m_basicList.Compact();
  return IFX_SUCCESS;
}

IFXRESULT CIFXEventTaskManager::RemoveBasicTask(U32 handle) {
  SchedulerHold hold(m_scheduler);
  return m_basicList.Remove(handle);
}

void CIFXEventTaskManager::Clear() {
  m_pointerList.Clear();
  m_pickedList.Clear();
  m_basicList.Clear();
}

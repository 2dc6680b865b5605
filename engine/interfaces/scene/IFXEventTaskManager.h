#pragma once
// The scheduler's input-event tasks: pointer events in a view (with picking
// of the node under the pointer) and basic events. Reached through
// IFXScheduler::GetEventTaskManager; its QueryInterface answers only
// IFXBaseInterface.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXNode;
class IFXTask;
class IFXView;
struct BasicEvent;
struct PointerEvent;

class IFXEventTaskManager : public IFXBaseInterface {
 public:
  // Nothing is pending in this system. IFX_SUCCESS.
  virtual IFXRESULT ProcessPending() = 0;
  // A task for pointer events whose subtype shares a bit with `mask` (bits
  // 1, 2, 4, 16, 32, 64, 256, and 512 for events over a picked node, which
  // needs a view and may name the node). A view restricts the task to that
  // view's events. IFX_E_TASK_ARGUMENT (mask), IFX_E_NULL_ARGUMENT (task),
  // IFX_E_SCHEDULER_FAILED (512 without a view), IFX_E_UNEXPECTED_OBJECT (a
  // node without 512), IFX_E_NO_MEMORY.
  virtual IFXRESULT AddPointerTask(U32 mask, IFXView* view, IFXNode* pickedNode, U32 countLimit, IFXTask* task,
                                   IFXBaseInterface* object, std::uintptr_t value, U32* handle) = 0;
  // Runs the matching tasks; the tasks' results are not returned.
  // IFX_E_NULL_ARGUMENT, IFX_E_GENERAL (kind), IFX_E_UNEXPECTED_OBJECT (a
  // picked node given), IFX_E_TASK_ARGUMENT (subtype).
  virtual IFXRESULT DispatchPointerEvent(PointerEvent* event) = 0;
  // IFX_E_NO_TASK.
  virtual IFXRESULT RemovePointerTask(U32 handle) = 0;
  // A task for basic events whose subtype shares a bit with `mask` (1, 2).
  // IFX_E_NULL_ARGUMENT, IFX_E_TASK_ARGUMENT, IFX_E_NO_MEMORY.
  virtual IFXRESULT AddBasicTask(U32 mask, U32 countLimit, IFXTask* task, IFXBaseInterface* object,
                                 std::uintptr_t value, U32* handle) = 0;
  // Runs the matching tasks with the caller's record. IFX_E_NULL_ARGUMENT,
  // IFX_E_GENERAL (kind or subtype).
  virtual IFXRESULT DispatchBasicEvent(BasicEvent* event) = 0;
  // IFX_E_NO_TASK.
  virtual IFXRESULT RemoveBasicTask(U32 handle) = 0;
};

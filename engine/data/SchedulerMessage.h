#pragma once
// The records the scheduler hands to a task's Execute. Every record begins
// with a kind word and a handle word; the scheduler writes the executing
// registration's handle into the handle word before each execution. A task
// reads the fields of the record its kind names.

#include <cstdint>

#include "IFXDataTypes.h"
#include "SharedString.h"

class IFXBaseInterface;
class IFXModelPair;
class IFXNode;
class IFXView;

enum SchedulerMessageKind : U32 {
  kContactMessageKind = 1,
  kBasicEventKind = 3,
  kPointerEventKind = 4,
  kTargetMessageKind = 5,
  kTickMessageKind = 6,
  kNamedMessageKind = 7,
};

struct SchedulerMessage {
  U32 kind = 0;
  U32 handle = 0;
};

// A timed or per-frame task's turn.
struct TickMessage : SchedulerMessage {
  // Step time since the task's last execution (0 before it has run).
  U32 elapsed = 0;
  // 18: the time list (milliseconds); 17: the frame list (frames).
  U32 unit = 0;
  // Interval times executions so far, before this one.
  U32 accumulated = 0;
  // (count limit - 1) x interval; 0 for an unlimited task.
  U32 total = 0;
  // Step time in milliseconds, or the frame count.
  U32 now = 0;
};

enum TickUnit : U32 { kTickUnitFrames = 17, kTickUnitMilliseconds = 18 };

// Two models touched; the pair says which (no reference held).
struct ContactMessage : SchedulerMessage {
  IFXModelPair* pair = nullptr;
};

// A kind-3 event; subtype 1 or 2.
struct BasicEvent : SchedulerMessage {
  U32 subtype = 0;
};

// Pointer subtypes; the scheduler adds kPointerPicked when it found a node
// under the pointer.
enum PointerSubtype : U32 {
  kPointerPicked = 512,
  kPointerNoPick = 256,
};

struct PointerEvent : SchedulerMessage {
  U32 subtype = 0;
  I32 x = 0;  // window coordinates
  I32 y = 0;
  IFXView* view = nullptr;
  // Null on input; the node under the pointer when the scheduler found one.
  IFXNode* pickedNode = nullptr;
};

// A message delivered by id. `size` is the size of the whole record
// (sizeof(TargetMessage) or sizeof(NamedMessage)); it must cover the record
// its kind names.
struct TargetMessage : SchedulerMessage {
  U32 id = 0;
  IFXBaseInterface* target = nullptr;  // may be null
  U32 size = 0;
};

// A message that also carries a name, a second object and a time of its own
// (the motion events of the skeleton modifier: local time in seconds).
struct NamedMessage : TargetMessage {
  SharedString name;
  IFXBaseInterface* object = nullptr;  // may be null
  F32 time = 0.0f;
};

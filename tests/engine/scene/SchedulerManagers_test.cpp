// The scheduler's message, event and system task managers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIFXScheduler.h"
#include "SchedulerTestKit.h"
#include "TestAllocators.h"

namespace scheduler_managers_test {

namespace {

using namespace scheduler_test;

// ---------------------------------------------------------------------------
// Messages

class MessageTest : public SchedulerFixture {
 protected:
  // Registers for posted messages and returns the handle. The target is a filter, null accepting a
  // message for any target, and a limit of 0 sets no bound on the number of calls.
  U32 Listen(RecordingTask* task, U32 id, IFXBaseInterface* target = nullptr, U32 limit = 0) {
    U32 handle = 0;
    EXPECT_EQ(m_scene.messages->AddListener(kListenMessages, id, limit, task, target, 0, &handle), IFX_SUCCESS);
    return handle;
  }
  // Builds a plain message that PostMessage accepts. The size has to be filled in, since a stated
  // size below the record's own is refused.
  static TargetMessage Message(U32 id, IFXBaseInterface* target = nullptr) {
    TargetMessage message;
    message.kind = kTargetMessageKind;
    message.id = id;
    message.target = target;
    message.size = sizeof(TargetMessage);
    return message;
  }
};

// Two counters are at work: ordinary ids start at 1 and end at 0x7FFFFFFF, system ids start at
// 0x8000000A and end at 0xFFFFFFFF. The ranges must stay apart so that an id belongs to one kind.
TEST_F(MessageTest, MessageIdsCountUpUntilTheirRangesRunOut) {
  IFXMessageTaskManager& messages = *m_scene.messages;
  U32 id = 0;
  for (U32 expected : {1u, 2u, 3u}) {
    ASSERT_EQ(messages.NewMessageId(&id), IFX_SUCCESS);
    EXPECT_EQ(id, expected);
  }
  for (U32 expected : {0x8000000Au, 0x8000000Bu}) {
    ASSERT_EQ(messages.NewSystemMessageId(&id), IFX_SUCCESS);
    EXPECT_EQ(id, expected);
  }
  EXPECT_EQ(messages.NewMessageId(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(messages.NewSystemMessageId(nullptr), IFX_E_NULL_ARGUMENT);

  // Puts both counters on the last id of their range, so that one more successful call exhausts
  // each.
  Scheduler().MessageManager().SetNextIds(0x7FFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(messages.NewMessageId(&id), IFX_SUCCESS);
  EXPECT_EQ(id, 0x7FFFFFFFu);
  EXPECT_EQ(messages.NewMessageId(&id), IFX_E_GENERAL);
  // A refused call leaves the caller's variable as it was.
  EXPECT_EQ(id, 0x7FFFFFFFu);
  EXPECT_EQ(messages.NewSystemMessageId(&id), IFX_SUCCESS);
  EXPECT_EQ(id, 0xFFFFFFFFu);
  EXPECT_EQ(messages.NewSystemMessageId(&id), IFX_E_GENERAL);
  // Asked twice because 0xFFFFFFFF + 1 wraps to 0 in a U32: a counter that simply went on would
  // hand out 0 and then small ids that collide with the ordinary range.
  EXPECT_EQ(messages.NewSystemMessageId(&id), IFX_E_GENERAL);

  ASSERT_EQ(Scheduler().Reset(), IFX_SUCCESS);
  EXPECT_EQ(messages.NewMessageId(&id), IFX_SUCCESS);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(messages.NewSystemMessageId(&id), IFX_SUCCESS);
  EXPECT_EQ(id, 0x8000000Au);
}

// The first value recorded for a name wins: the second call for 3 is refused, and the lookup still
// gives 30 rather than 31. Reset forgets the names.
TEST_F(MessageTest, AMessageNameIsRecordedOnce) {
  IFXMessageTaskManager& messages = *m_scene.messages;
  EXPECT_EQ(messages.AddMessageName(3, 30), IFX_SUCCESS);
  EXPECT_EQ(messages.AddMessageName(3, 31), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(messages.AddMessageName(4, 40), IFX_SUCCESS);
  U32 id = 0;
  EXPECT_EQ(messages.FindMessageName(3, &id), IFX_SUCCESS);
  EXPECT_EQ(id, 30u);
  EXPECT_EQ(messages.FindMessageName(5, &id), IFX_E_NO_TASK);
  EXPECT_EQ(messages.FindMessageName(3, nullptr), IFX_E_NULL_ARGUMENT);
  {
    FailingAllocations none(0);
    EXPECT_EQ(messages.AddMessageName(6, 60), IFX_E_NO_MEMORY);
  }
  Scheduler().Reset();
  EXPECT_EQ(messages.FindMessageName(3, &id), IFX_E_NO_TASK);
}

// PostMessage checks kind, id and stated size before it looks for listeners. The listener on id 7
// is there so that a wrongly accepted row would show up as an extra call.
TEST_F(MessageTest, PostMessageRefusesWhatIsNotAMessage) {
  IFXPtr<RecordingTask> task = NewTask();
  Listen(task.Get(), 7);
  struct Row {
    U32 kind, id, size;
    IFXRESULT expected;
  };
  const U32 target = sizeof(TargetMessage);
  const U32 named = sizeof(NamedMessage);
  // The refused rows have one fault apiece: a kind that cannot be posted, no size, id 0, one byte
  // short, and a named message stating the plain size.
  const Row rows[] = {
      {kTickMessageKind, 7, target, IFX_E_GENERAL},
      {kTargetMessageKind, 7, 0, IFX_E_GENERAL},
      {kTargetMessageKind, 0, target, IFX_E_GENERAL},
      {kTargetMessageKind, 7, target - 1, IFX_E_GENERAL},
      {kNamedMessageKind, 7, target, IFX_E_GENERAL},  // too small for a named message
      {kTargetMessageKind, 7, target, IFX_SUCCESS},
      {kNamedMessageKind, 7, named, IFX_SUCCESS},
  };
  for (const Row& row : rows) {
    // The larger record is used for the plain rows too, so the storage covers whatever size a row
    // states.
    NamedMessage message;
    message.kind = row.kind;
    message.id = row.id;
    message.size = row.size;
    EXPECT_EQ(m_scene.messages->PostMessage(&message), row.expected) << row.kind << " " << row.size;
  }
  // One call for each of the two accepted rows.
  EXPECT_EQ(task->calls.size(), 2u);
  EXPECT_EQ(m_scene.messages->PostMessage(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(MessageTest, ListenersGetTheMessagesOfTheirIdAndTarget) {
  IFXPtr<RecordingTask> any = NewTask();
  IFXPtr<RecordingTask> forA = NewTask();
  IFXPtr<RecordingTask> other = NewTask();
  IFXPtr<RecordingTask> once = NewTask();
  IFXPtr<RecordingTask> a = NewTask();
  IFXPtr<RecordingTask> b = NewTask();
  Listen(any.Get(), 7);
  const U32 forAHandle = Listen(forA.Get(), 7, a.Get());
  Listen(other.Get(), 8);
  Listen(once.Get(), 7, nullptr, 1);
  // With id 7, forA sits between any and once, which both succeed. Its error is therefore
  // overwritten by the listener that runs after it, and the post returns success.
  forA->result = IFX_E_MISSING_DATA;

  TargetMessage toA = Message(7, a.Get());
  EXPECT_EQ(m_scene.messages->PostMessage(&toA), IFX_SUCCESS);  // the last listener's result
  TargetMessage toB = Message(7, b.Get());
  // once has used up its single call, so this error must not surface in the next post.
  once->result = IFX_E_WRITE_ERROR;
  EXPECT_EQ(m_scene.messages->PostMessage(&toB), IFX_SUCCESS);
  EXPECT_EQ(any->calls.size(), 2u);
  ASSERT_EQ(forA->calls.size(), 1u);
  EXPECT_EQ(once->calls.size(), 1u);  // its limit was 1
  EXPECT_TRUE(other->calls.empty());
  const Call& call = forA->calls[0];
  EXPECT_EQ(call.message, &toA);  // delivered at once: the sender's record itself
  EXPECT_EQ(call.handle, forAHandle);
  EXPECT_EQ(call.id, 7u);
  EXPECT_EQ(call.target, a.Get());
  EXPECT_EQ(call.object, a.Get());  // the listener's object is its target filter

  // For toB just one listener is left: forA filters on a, and once is spent. The error set on any
  // is thus the result of the post.
  forA->result = IFX_SUCCESS;
  any->result = IFX_E_MISSING_DATA;
  EXPECT_EQ(m_scene.messages->PostMessage(&toB), IFX_E_MISSING_DATA);

  // The extra fields of a named message must reach the listener along with the common ones.
  NamedMessage named;
  named.kind = kNamedMessageKind;
  named.id = 8;
  named.size = sizeof(NamedMessage);
  named.name.Assign("walk");
  named.object = b.Get();
  named.time = 1.5f;
  EXPECT_EQ(m_scene.messages->PostMessage(&named), IFX_SUCCESS);
  ASSERT_EQ(other->calls.size(), 1u);
  EXPECT_EQ(other->calls[0].kind, kNamedMessageKind);
  EXPECT_EQ(other->calls[0].name, "walk");
  EXPECT_EQ(other->calls[0].secondObject, b.Get());
  EXPECT_EQ(other->calls[0].time, 1.5f);
}

// Null task comes first: the opening call also has a bad kind, yet reports the null. The kind must
// then name a single one, so 0 and 3 are refused while 1 gets as far as the allocation.
TEST_F(MessageTest, ListenerArgumentsAreChecked) {
  IFXPtr<RecordingTask> task = NewTask();
  IFXMessageTaskManager& messages = *m_scene.messages;
  EXPECT_EQ(messages.AddListener(3, 1, 0, nullptr, nullptr, 0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(messages.AddListener(3, 1, 0, task.Get(), nullptr, 0, nullptr), IFX_E_TASK_ARGUMENT);
  EXPECT_EQ(messages.AddListener(0, 1, 0, task.Get(), nullptr, 0, nullptr), IFX_E_TASK_ARGUMENT);
  {
    FailingAllocations none(0);
    EXPECT_EQ(messages.AddListener(1, 1, 0, task.Get(), nullptr, 0, nullptr), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(messages.RemoveListener(99), IFX_E_NO_TASK);
  // Just the test's own reference is left: none of the refused calls kept the task.
  EXPECT_EQ(task->RefCount(), 1u);
}

// A deferred message is a copy made by its kind: it holds its objects and
// shares its name, whatever becomes of the sender's record.
TEST_F(MessageTest, DeferredMessagesWaitForTheFirstServiceAfterDeferringEnds) {
  IFXPtr<RecordingTask> listener = NewTask();
  IFXPtr<RecordingTask> target = NewTask();
  IFXPtr<RecordingTask> second = NewTask();
  IFXPtr<RecordingTask> object = NewTask();
  Listen(listener.Get(), 7);
  // This task is both the filter and the listener's object, so the registration alone accounts for
  // one more reference on it.
  Listen(listener.Get(), 9, object.Get());
  Scheduler().SetDeferMessages(1);
  U32 defer = 0;
  EXPECT_EQ(Scheduler().GetDeferMessages(&defer), IFX_SUCCESS);
  EXPECT_EQ(defer, 1u);
  EXPECT_EQ(Scheduler().GetDeferMessages(nullptr), IFX_E_NULL_ARGUMENT);
  {
    // Both records die at the closing brace and the name is changed after the post, so what
    // arrives later can come only from the queue's own copies.
    NamedMessage named;
    named.kind = kNamedMessageKind;
    named.id = 7;
    named.target = target.Get();
    named.size = sizeof(NamedMessage);
    named.name.Assign("run");
    named.object = second.Get();
    named.time = 2.5f;
    EXPECT_EQ(m_scene.messages->PostMessage(&named), IFX_SUCCESS);
    named.name.Assign("changed");
    // A plain message that states more than its record: only its own fields are copied.
    TargetMessage plain = Message(9, object.Get());
    // A copy made by the stated size would read past the end of this smaller record.
    plain.size = sizeof(NamedMessage);
    EXPECT_EQ(m_scene.messages->PostMessage(&plain), IFX_SUCCESS);
  }
  EXPECT_TRUE(listener->calls.empty());
  // One reference is the test's, the other the queued copy's. Without the latter, a target
  // released by its owner before delivery would leave the queue with a dangling pointer.
  EXPECT_EQ(target->RefCount(), 2u);
  EXPECT_EQ(second->RefCount(), 2u);
  EXPECT_EQ(object->RefCount(), 4u);  // the filter, the queued message's object and its target
  Step(10);
  EXPECT_TRUE(listener->calls.empty());  // still deferring
  // Ending the deferral delivers nothing by itself; the queue is emptied by the step that follows.
  Scheduler().SetDeferMessages(0);
  Step(10);
  ASSERT_EQ(listener->calls.size(), 2u);
  const Call& named = listener->calls[0];
  EXPECT_EQ(named.kind, kNamedMessageKind);
  EXPECT_EQ(named.id, 7u);
  EXPECT_EQ(named.target, target.Get());
  EXPECT_EQ(named.name, "run");
  EXPECT_EQ(named.secondObject, second.Get());
  EXPECT_EQ(named.time, 2.5f);
  EXPECT_EQ(named.size, sizeof(NamedMessage));
  const Call& plain = listener->calls[1];
  EXPECT_EQ(plain.kind, kTargetMessageKind);
  EXPECT_EQ(plain.id, 9u);
  EXPECT_EQ(plain.object, object.Get());
  EXPECT_EQ(target->RefCount(), 1u);
  EXPECT_EQ(second->RefCount(), 1u);
  // Delivery dropped the queued message's references. The test's own and the listener's filter
  // remain, as the listener is still registered.
  EXPECT_EQ(object->RefCount(), 2u);
}

// Deferring that spans several Services leaves the message behind the
// delivery window; it still goes out with the next one.
TEST_F(MessageTest, AMessageDeferredAcrossSeveralServicesIsStillDelivered) {
  IFXPtr<RecordingTask> listener = NewTask();
  Listen(listener.Get(), 7);
  Start();
  Step(10);
  Scheduler().SetDeferMessages(1);
  TargetMessage message = Message(7);
  EXPECT_EQ(m_scene.messages->PostMessage(&message), IFX_SUCCESS);  // posted at 10
  // The clock moves on to 20, 30 and 40 while the message keeps its posting time of 10, well
  // behind the step that finally delivers it.
  for (int i = 0; i < 3; ++i) Step(10);
  EXPECT_TRUE(listener->calls.empty());
  Scheduler().SetDeferMessages(0);
  Step(10);
  ASSERT_EQ(listener->calls.size(), 1u);
  // 10 at the post, three deferred steps of 10, then the delivering one: 10 + 30 + 10 = 50.
  EXPECT_EQ(listener->calls[0].stepTime, 50u);
  // One more step shows that delivery took the message off the queue.
  Step(10);
  EXPECT_EQ(listener->calls.size(), 1u);
}

TEST_F(MessageTest, ARemovedListenersQueuedMessagesGoWithIt) {
  IFXPtr<RecordingTask> first = NewTask();
  IFXPtr<RecordingTask> later = NewTask();
  IFXPtr<RecordingTask> target = NewTask();
  const U32 handle = Listen(first.Get(), 7);
  Scheduler().SetDeferMessages(1);
  TargetMessage message = Message(7, target.Get());
  // Two posts queue two messages for the same listener, so removal has to clear more than the
  // first match.
  m_scene.messages->PostMessage(&message);
  m_scene.messages->PostMessage(&message);
  EXPECT_EQ(m_scene.messages->RemoveListener(handle), IFX_SUCCESS);
  // The references are back already, before any step: RemoveListener itself frees the queued
  // messages.
  EXPECT_EQ(target->RefCount(), 1u);
  Listen(later.Get(), 7);  // may reuse the removed entry
  Scheduler().SetDeferMessages(0);
  Step(10);
  EXPECT_TRUE(first->calls.empty());
  // The messages were queued for the listener present when they were posted. A later one with the
  // same id must not inherit them, even in the same entry.
  EXPECT_TRUE(later->calls.empty());
}

// For kWatchExecutions the id argument is the handle of the task to watch, not a message id. The
// watcher is called with a plain message whose id is that handle and whose target is null.
TEST_F(MessageTest, WatchersAreToldOfEachExecutionOfTheirTask) {
  IFXPtr<RecordingTask> task = NewTask();
  IFXPtr<RecordingTask> watcher = NewTask();
  const U32 watched = AddEveryFrame(task.Get());
  U32 handle = 0;
  ASSERT_EQ(m_scene.messages->AddListener(kWatchExecutions, watched, 2, watcher.Get(), nullptr, 5, &handle),
            IFX_SUCCESS);
  // The task runs in three steps, but the watcher's limit of 2 ends its calls after the second.
  for (int i = 0; i < 3; ++i) Step(0);
  ASSERT_EQ(watcher->calls.size(), 2u);  // its limit
  const Call& call = watcher->calls[0];
  EXPECT_EQ(call.kind, kTargetMessageKind);
  EXPECT_EQ(call.handle, handle);
  EXPECT_EQ(call.id, watched);
  EXPECT_EQ(call.target, nullptr);
  EXPECT_EQ(call.size, sizeof(TargetMessage));
  EXPECT_EQ(call.value, 5u);

  // 0 is not the handle of any task.
  EXPECT_EQ(Scheduler().NotifyTaskExecuted(0, IFX_SUCCESS), IFX_E_BAD_INDEX);

  // A watcher of its own executions is not re-entered by them.
  IFXPtr<RecordingTask> self = NewTask();
  // To watch itself, the listener needs its own handle before AddListener has returned it. Handles
  // are given out in sequence, so the next one is predicted here, and the assertion below stops
  // the test if the guess is wrong.
  const U32 own = handle + 1;
  ASSERT_EQ(m_scene.messages->AddListener(kWatchExecutions, own, 0, self.Get(), nullptr, 0, &handle), IFX_SUCCESS);
  ASSERT_EQ(handle, own);
  EXPECT_EQ(Scheduler().NotifyTaskExecuted(own, IFX_SUCCESS), IFX_SUCCESS);
  // Running the watcher is itself an execution of the watched task. Unless re-entry is blocked,
  // that notice would call it again without end.
  EXPECT_EQ(self->calls.size(), 1u);
}

// ---------------------------------------------------------------------------
// Events

class EventTest : public SchedulerFixture {
 protected:
  // A null view or node means no filter on it. The object, value and returned handle are left out,
  // as these tests tell tasks apart by their recorders.
  IFXRESULT AddPointer(U32 mask, IFXView* view, IFXNode* node, RecordingTask* task, U32 limit = 0) {
    return m_scene.events->AddPointerTask(mask, view, node, limit, task, nullptr, 0, nullptr);
  }
  static PointerEvent Pointer(U32 subtype, IFXView* view) {
    PointerEvent event;
    event.kind = kPointerEventKind;
    event.subtype = subtype;
    event.x = 3;
    event.y = 4;
    event.view = view;
    return event;
  }
  IFXPtr<FakeView> m_view{new FakeView};
  IFXPtr<FakeView> m_otherView{new FakeView};
  // Declared before the models, which are given its address: members are built in this order and
  // destroyed in reverse, so the collision object outlives the models' use of it.
  FakeCollisionObject m_collision;
  IFXPtr<IFXModel> m_model = MakeModel(&m_collision);
  IFXPtr<IFXModel> m_otherModel = MakeModel(&m_collision);
};

TEST_F(EventTest, PointerTaskArgumentsAreCheckedInOrder) {
  IFXPtr<RecordingTask> task = NewTask();
  RecordingTask* t = task.Get();
  IFXView* v = m_view.Get();
  IFXNode* n = m_model.Get();
  struct Row {
    U32 mask;
    IFXView* view;
    IFXNode* node;
    RecordingTask* task;
    IFXRESULT expected;
  };
  // Rows with two faults fix the order of the checks: a zero mask is reported before a null task,
  // and a missing view before 512 standing alone. Bit 512 needs a view and at least one more bit,
  // for which 256 does not count; a node without 512 is refused.
  const Row rows[] = {
      {0, nullptr, nullptr, nullptr, IFX_E_TASK_ARGUMENT},
      {8, v, nullptr, t, IFX_E_TASK_ARGUMENT},
      {1 | 128, v, nullptr, t, IFX_E_TASK_ARGUMENT},
      {1, nullptr, nullptr, nullptr, IFX_E_NULL_ARGUMENT},
      {512, v, nullptr, t, IFX_E_TASK_ARGUMENT},
      {512 | 256, v, nullptr, t, IFX_E_TASK_ARGUMENT},
      {512, nullptr, nullptr, t, IFX_E_SCHEDULER_FAILED},
      {513, nullptr, n, t, IFX_E_SCHEDULER_FAILED},
      {1, nullptr, n, t, IFX_E_UNEXPECTED_OBJECT},
      {1, v, nullptr, t, IFX_SUCCESS},
      {256 | 64, nullptr, nullptr, t, IFX_SUCCESS},
      {513, v, n, t, IFX_SUCCESS},
      {512 | 256 | 2, v, nullptr, t, IFX_SUCCESS},
  };
  for (const Row& row : rows) EXPECT_EQ(AddPointer(row.mask, row.view, row.node, row.task), row.expected) << row.mask;
  // The test's reference plus one for each of the four accepted rows.
  EXPECT_EQ(t->RefCount(), 5u);
  FailingAllocations none(0);
  EXPECT_EQ(AddPointer(1, nullptr, nullptr, t), IFX_E_NO_MEMORY);
}

TEST_F(EventTest, PointerEventsAreCheckedBeforeAnyTaskRuns) {
  IFXPtr<RecordingTask> task = NewTask();
  // The task listens for all the single bits that can be dispatched, so an empty call list at the
  // end proves the events were refused before any task was looked up.
  AddPointer(1 | 2 | 4 | 16 | 32 | 64 | 256, nullptr, nullptr, task.Get());
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(nullptr), IFX_E_NULL_ARGUMENT);
  PointerEvent event = Pointer(1, m_view.Get());
  event.kind = kBasicEventKind;
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_E_GENERAL);
  event = Pointer(1, m_view.Get());
  // The picked node is filled in during dispatch; a caller that supplies one is refused.
  event.pickedNode = m_model.Get();
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_E_UNEXPECTED_OBJECT);
  // A dispatched event carries exactly one known bit. 0 has none, 3 has two, 8 is not in use, and
  // 512 and 513 hold the bit that dispatch adds after a pick.
  for (U32 subtype : {0u, 3u, 8u, 512u, 513u}) {
    event = Pointer(subtype, m_view.Get());
    EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_E_TASK_ARGUMENT) << subtype;
  }
  EXPECT_TRUE(task->calls.empty());
}

// One event goes through two rounds: the plain tasks see it as sent, and the tasks with bit 512
// see it as subtype 513 with the node found by the view's pick. The tasks below each differ in one
// filter, so a wrong match points to the check that failed.
TEST_F(EventTest, PointerEventsReachTheirTasksAndPickedNodeTasks) {
  IFXPtr<RecordingTask> plain = NewTask();
  IFXPtr<RecordingTask> otherView = NewTask();
  IFXPtr<RecordingTask> once = NewTask();
  IFXPtr<RecordingTask> anyNode = NewTask();
  IFXPtr<RecordingTask> otherNode = NewTask();
  IFXPtr<RecordingTask> release = NewTask();
  IFXPtr<RecordingTask> pickedOtherView = NewTask();
  ASSERT_EQ(AddPointer(1, nullptr, nullptr, plain.Get()), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(1, m_otherView.Get(), nullptr, otherView.Get()), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(1 | 2, m_view.Get(), nullptr, once.Get(), 1), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(512 | 1, m_view.Get(), nullptr, anyNode.Get()), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(512 | 1, m_view.Get(), m_otherModel.Get(), otherNode.Get()), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(512 | 2, m_view.Get(), nullptr, release.Get()), IFX_SUCCESS);
  ASSERT_EQ(AddPointer(512 | 1, m_otherView.Get(), nullptr, pickedOtherView.Get()), IFX_SUCCESS);

  m_view->picked = m_model.Get();
  PointerEvent event = Pointer(1, m_view.Get());
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_SUCCESS);
  EXPECT_EQ(plain->calls.size(), 1u);
  EXPECT_TRUE(otherView->calls.empty());
  EXPECT_EQ(once->calls.size(), 1u);
  ASSERT_EQ(anyNode->calls.size(), 1u);
  EXPECT_TRUE(otherNode->calls.empty());
  EXPECT_TRUE(release->calls.empty());  // bit 512 alone does not make the event one of its kinds
  EXPECT_TRUE(pickedOtherView->calls.empty());
  // Three tasks on this view ask for a picked node, yet the view is asked once, at the event's own
  // coordinates.
  ASSERT_EQ(m_view->picks.size(), 1u);
  EXPECT_EQ(m_view->picks[0], std::make_pair(3.0f, 4.0f));
  EXPECT_EQ(plain->calls[0].subtype, 1u);
  EXPECT_EQ(plain->calls[0].pickedNode, nullptr);
  const Call& picked = anyNode->calls[0];
  // 512 | 1: the pick bit is added to the original kind.
  EXPECT_EQ(picked.subtype, 513u);
  EXPECT_EQ(picked.pickedNode, m_model.Get());
  EXPECT_EQ(picked.view, m_view.Get());
  EXPECT_EQ(picked.x, 3);
  EXPECT_EQ(event.subtype, 1u);  // the caller's record is not changed
  EXPECT_EQ(event.pickedNode, nullptr);
  // Release returns the count that is left, so raising it by one and dropping it again reads the
  // count without changing it.
  m_model->AddRef();
  EXPECT_EQ(m_model->Release(), 1u);  // the pick's reference was dropped

  m_view->picked = m_otherModel.Get();
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_SUCCESS);
  EXPECT_EQ(once->calls.size(), 1u);  // its limit was 1
  EXPECT_EQ(anyNode->calls.size(), 2u);
  // Now the filter of otherNode matches, while anyNode, with no node filter, follows whatever was
  // picked.
  EXPECT_EQ(otherNode->calls.size(), 1u);

  // Subtype 256 never picks; nothing under the pointer leaves the event as it was.
  IFXPtr<RecordingTask> noPick = NewTask();
  ASSERT_EQ(AddPointer(256, nullptr, nullptr, noPick.Get()), IFX_SUCCESS);
  event = Pointer(256, m_view.Get());
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_SUCCESS);
  EXPECT_EQ(noPick->calls.size(), 1u);
  // Still the two picks of the first two events.
  EXPECT_EQ(m_view->picks.size(), 2u);
  m_view->picked = nullptr;
  event = Pointer(1, m_view.Get());
  EXPECT_EQ(m_scene.events->DispatchPointerEvent(&event), IFX_SUCCESS);
  EXPECT_EQ(anyNode->calls.size(), 2u);
  // Three of the four events had subtype 1; the one with 256 is outside this task's mask.
  EXPECT_EQ(plain->calls.size(), 3u);
}

TEST_F(EventTest, BasicTasksGetTheCallersRecord) {
  IFXPtr<RecordingTask> one = NewTask();
  IFXPtr<RecordingTask> both = NewTask();
  IFXEventTaskManager& events = *m_scene.events;
  // The mask is wrong here as well, so this also shows that the null task is checked first.
  EXPECT_EQ(events.AddBasicTask(0, 0, nullptr, nullptr, 0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(events.AddBasicTask(0, 0, one.Get(), nullptr, 0, nullptr), IFX_E_TASK_ARGUMENT);
  EXPECT_EQ(events.AddBasicTask(4, 0, one.Get(), nullptr, 0, nullptr), IFX_E_TASK_ARGUMENT);
  U32 handle = 0;
  // All bits set less 8 ends in F7. On a 64-bit platform, the upper half would be lost if the
  // value passed through a U32 on its way to the task.
  const std::uintptr_t wide = ~std::uintptr_t{0} - 8;  // a value is as wide as a pointer
  ASSERT_EQ(events.AddBasicTask(1, 0, one.Get(), nullptr, wide, nullptr), IFX_SUCCESS);
  ASSERT_EQ(events.AddBasicTask(1 | 2, 2, both.Get(), nullptr, 0, &handle), IFX_SUCCESS);
  {
    FailingAllocations none(0);
    U32 untouched = 77;
    EXPECT_EQ(events.AddBasicTask(1, 0, one.Get(), nullptr, 0, &untouched), IFX_E_NO_MEMORY);
    EXPECT_EQ(untouched, 77u);
  }
  EXPECT_EQ(events.DispatchBasicEvent(nullptr), IFX_E_NULL_ARGUMENT);
  BasicEvent event;
  event.kind = kPointerEventKind;
  event.subtype = 1;
  EXPECT_EQ(events.DispatchBasicEvent(&event), IFX_E_GENERAL);
  event.kind = kBasicEventKind;
  // A task's mask may join bits 1 and 2, but an event must be one or the other.
  event.subtype = 3;
  EXPECT_EQ(events.DispatchBasicEvent(&event), IFX_E_GENERAL);
  // Task one takes the two events of subtype 1. Task both takes the 2 and the first 1, which uses
  // up its limit of 2 before the last event.
  for (U32 subtype : {2u, 1u, 1u}) {
    event.subtype = subtype;
    EXPECT_EQ(events.DispatchBasicEvent(&event), IFX_SUCCESS);
  }
  ASSERT_EQ(one->calls.size(), 2u);
  EXPECT_EQ(one->calls[0].message, &event);
  EXPECT_EQ(one->calls[0].value, wide);
  EXPECT_EQ(both->calls.size(), 2u);  // its limit
  // A task that reaches its limit is unregistered, so its handle is no longer known.
  EXPECT_EQ(events.RemoveBasicTask(handle), IFX_E_NO_TASK);
}

// ---------------------------------------------------------------------------
// System manager

class SystemTest : public SchedulerFixture {};

// The list and the user object follow different ownership rules: AddObject takes a reference of
// its own, while SetUserObject takes over the one the caller holds.
TEST_F(SystemTest, TheObjectListAndTheUserObjectHoldTheirReferences) {
  IFXSystemTaskManager& system = *m_scene.system;
  IFXPtr<RecordingTask> a = NewTask();
  IFXPtr<RecordingTask> b = NewTask();
  IFXPtr<RecordingTask> absent = NewTask();
  EXPECT_EQ(system.AddObject(nullptr), IFX_E_NULL_ARGUMENT);
  // The same code stands for both mismatches: adding an object already listed and removing one
  // that is not.
  EXPECT_EQ(system.RemoveObject(a.Get()), IFX_E_TASK_REGISTERED);  // empty list
  EXPECT_EQ(system.AddObject(a.Get()), IFX_SUCCESS);
  EXPECT_EQ(system.AddObject(b.Get()), IFX_SUCCESS);
  EXPECT_EQ(system.AddObject(a.Get()), IFX_E_TASK_REGISTERED);
  U32 count = 0;
  EXPECT_EQ(system.GetObjectCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(system.GetObjectCount(nullptr), IFX_E_NULL_ARGUMENT);
  IFXBaseInterface* objects[3] = {};
  // Asking for more objects than the list holds is refused rather than partly filled.
  EXPECT_EQ(system.GetObjects(3, objects), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(system.GetObjects(2, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(system.GetObjects(2, objects), IFX_SUCCESS);
  EXPECT_EQ(objects[0], b.Get());  // newest first
  EXPECT_EQ(objects[1], a.Get());
  // The test's reference, the list's and the one GetObjects added for the array. The caller must
  // release what it gets, as the next two lines do.
  EXPECT_EQ(a->RefCount(), 3u);
  objects[0]->Release();
  objects[1]->Release();
  EXPECT_EQ(system.RemoveObject(absent.Get()), IFX_E_TASK_REGISTERED);
  EXPECT_EQ(system.RemoveObject(a.Get()), IFX_SUCCESS);
  EXPECT_EQ(a->RefCount(), 1u);
  EXPECT_EQ(system.RemoveObject(nullptr), IFX_E_NULL_ARGUMENT);
  {
    FailingAllocations none(0);
    // a left the list above, so this failure comes from the allocation and not from the check for
    // duplicates.
    EXPECT_EQ(system.AddObject(a.Get()), IFX_E_NO_MEMORY);
  }

  // The user object keeps the reference it is handed.
  IFXPtr<RecordingTask> user = NewTask();
  IFXPtr<RecordingTask> next = NewTask();
  EXPECT_EQ(system.SetUserObject(user.Get()), IFX_SUCCESS);  // takes this holder's reference
  IFXBaseInterface* held = nullptr;
  EXPECT_EQ(system.GetUserObject(&held), IFX_SUCCESS);
  EXPECT_EQ(held, user.Get());
  // Neither SetUserObject nor GetUserObject raised the count, so held must not be released.
  EXPECT_EQ(user->RefCount(), 1u);
  // The one reference now belongs to the manager. Detach empties the holder without releasing, or
  // the object would be freed twice.
  user.Detach();
  bool userDestroyed = false;
  static_cast<RecordingTask*>(held)->destroyed = &userDestroyed;
  // An extra reference to hand over, so that next can keep its own and be checked after the Reset.
  next->AddRef();
  EXPECT_EQ(system.SetUserObject(next.Get()), IFX_SUCCESS);
  EXPECT_TRUE(userDestroyed);
  EXPECT_EQ(system.GetUserObject(nullptr), IFX_E_NULL_ARGUMENT);

  Scheduler().Reset();  // releases the list and the user object
  EXPECT_EQ(b->RefCount(), 1u);
  EXPECT_EQ(next->RefCount(), 1u);
}

// Prepare gets the scene graph from the services, asks the world for the collision models and
// passes on whichever result ends the chain.
TEST_F(SystemTest, PrepareAsksTheWorldForItsCollisionModels) {
  EXPECT_EQ(m_scene.system->Prepare(), IFX_W_NO_COLLISION_MODEL);
  m_scene.world->modelGroupResult = IFX_E_MISSING_DATA;
  EXPECT_EQ(m_scene.system->Prepare(), IFX_E_MISSING_DATA);
  // One request for each of the two Prepare calls so far.
  EXPECT_EQ(m_scene.world->modelGroupCalls, 2u);
  m_scene.services->sceneGraphResult = IFX_E_NOT_SET_UP;
  EXPECT_EQ(m_scene.system->Prepare(), IFX_E_NOT_SET_UP);

  // A scheduler that was created but not initialised still hands out its system manager; Prepare
  // then reports that the set-up is missing.
  IFXPtr<IFXScheduler> uninitialised;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXScheduler, uninitialised), IFX_SUCCESS);
  IFXPtr<IFXSystemTaskManager> system;
  uninitialised->GetSystemTaskManager(system.ReceiveTyped());
  EXPECT_EQ(system->Prepare(), IFX_E_NOT_SET_UP);
}

class ContactTest : public SchedulerFixture {
 protected:
  void SetUp() override {
    m_pair->models[0] = m_first.Get();
    m_pair->models[1] = m_second.Get();
    // By default both models of the pair respond, so a test changes just the side it is about.
    m_pair->responses[0] = m_pair->responses[1] = 1;
  }
  // A null model registers the task for contacts of any pair; otherwise the model must be one of
  // the two in contact.
  U32 AddContact(RecordingTask* task, IFXModel* model, U32 limit = 0) {
    U32 handle = 0;
    EXPECT_EQ(m_scene.system->AddContactTask(limit, task, model, 0, &handle), IFX_SUCCESS);
    return handle;
  }
  // Declared ahead of the models that are given these addresses, so that they are destroyed after
  // them.
  FakeCollisionObject m_collision[2];
  IFXPtr<IFXModel> m_first = MakeModel(&m_collision[0]);
  IFXPtr<IFXModel> m_second = MakeModel(&m_collision[1]);
  IFXPtr<FakeModelPair> m_pair{new FakeModelPair};
};

TEST_F(ContactTest, TheTasksOfEachModelSeeThePairFromTheirSide) {
  IFXPtr<RecordingTask> forFirst = NewTask();
  IFXPtr<RecordingTask> forSecond = NewTask();
  IFXPtr<RecordingTask> forAll = NewTask();
  IFXPtr<RecordingTask> forOther = NewTask();
  std::vector<std::string> order;
  // Makes an action that logs which side of the pair the task sees and then writes its word as the
  // response. The name and word are captured by value because the returned action outlives this
  // call; order lives as long as the test.
  auto respond = [&](const char* name, U32 word) {
    return [&order, this, name, word](RecordingTask& self, SchedulerMessage* message, IFXScheduler*) {
      auto* contact = static_cast<ContactMessage*>(message);
      IFXModel* first = nullptr;
      IFXModel* second = nullptr;
      contact->pair->GetModels(&first, &second);
      order.push_back(std::string(name) + (first == m_second.Get() ? " swapped" : ""));
      // The value a contact task is called with is the address of its response word, not a number.
      U32* response = reinterpret_cast<U32*>(self.calls.back().value);
      // The task before wrote 5 or 6 here, so a zero shows that the word is cleared between tasks.
      EXPECT_EQ(*response, 0u);  // fresh for every execution
      *response = word;
      return IFX_SUCCESS;
    };
  };
  forFirst->action = respond("first", 5);
  forSecond->action = respond("second", 6);
  forAll->action = respond("all", 7);
  AddContact(forFirst.Get(), m_first.Get());
  AddContact(forSecond.Get(), m_second.Get());
  AddContact(forAll.Get(), nullptr);
  // Shares a collision object with the first model but is not in the pair: tasks are matched by
  // model.
  IFXPtr<IFXModel> stranger = MakeModel(&m_collision[0]);
  AddContact(forOther.Get(), stranger.Get());

  Start();
  EXPECT_EQ(m_scene.system->DispatchContact(30, m_pair.Get()), IFX_SUCCESS);
  // The pair is swapped just for the second model's task, which thus finds its own model in first
  // place, and is back in order for the task on any model.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second swapped", "all"}));
  EXPECT_EQ(m_pair->swapped, 0u);
  EXPECT_TRUE(forOther->calls.empty());
  ASSERT_EQ(forSecond->calls.size(), 1u);
  EXPECT_EQ(forSecond->calls[0].kind, kContactMessageKind);
  EXPECT_EQ(forSecond->calls[0].pair, m_pair.Get());
  EXPECT_EQ(forSecond->calls[0].object, m_second.Get());
  // A task without a model gets the first model of the pair as its object.
  EXPECT_EQ(forAll->calls[0].object, m_first.Get());
  // When both sides respond, the response is applied once for the pair, not once per model.
  EXPECT_EQ(m_pair->applied, std::vector<std::string>{"both"});
  EXPECT_EQ(StepTime(), 30u);
}

TEST_F(ContactTest, ResponsesAreAppliedUnlessTheModelHolds) {
  struct Row {
    U32 response0, response1, hold0, hold1;
    std::vector<std::string> applied;
  };
  // A side is applied when its response is set and its model does not hold. In {1, 1, 1, 0} model
  // 0 holds, leaving "1"; with both sides free, the single entry is "both".
  const Row rows[] = {
      {1, 1, 0, 0, {"both"}}, {1, 0, 0, 0, {"0"}}, {0, 1, 0, 0, {"1"}}, {1, 1, 1, 0, {"1"}},
      {1, 1, 0, 1, {"0"}},    {1, 1, 1, 1, {}},    {0, 0, 0, 0, {}},
  };
  for (const Row& row : rows) {
    // The pair is shared by all rows, so the log of the row before must go first.
    m_pair->applied.clear();
    m_pair->responses[0] = row.response0;
    m_pair->responses[1] = row.response1;
    m_collision[0].hold = row.hold0;
    m_collision[1].hold = row.hold1;
    EXPECT_EQ(m_scene.system->DispatchContact(0, m_pair.Get()), IFX_SUCCESS);
    EXPECT_EQ(m_pair->applied, row.applied) << row.response0 << row.response1 << row.hold0 << row.hold1;
  }
}

TEST_F(ContactTest, AFailingTaskStopsTheRestAndIsReturned) {
  IFXPtr<RecordingTask> failing = NewTask();
  IFXPtr<RecordingTask> after = NewTask();
  failing->result = IFX_E_MISSING_DATA;
  AddContact(failing.Get(), m_first.Get());
  AddContact(after.Get(), nullptr);
  EXPECT_EQ(m_scene.system->DispatchContact(0, m_pair.Get()), IFX_E_MISSING_DATA);
  // The first error ends the task round, although this task is registered for any model.
  EXPECT_TRUE(after->calls.empty());
  EXPECT_EQ(m_pair->applied, std::vector<std::string>{"both"});  // the responses still apply

  // A model without collision object cannot respond.
  failing->result = IFX_SUCCESS;
  IFXPtr<IFXModel> bare = MakeModel(nullptr);
  m_pair->models[1] = bare.Get();
  EXPECT_EQ(m_scene.system->DispatchContact(0, m_pair.Get()), IFX_E_NOT_SET_UP);
  // The task ran in this dispatch, not in the failed one above: the tasks come before the
  // responses, so the missing collision object is found after they have been called.
  EXPECT_EQ(after->calls.size(), 1u);
}

TEST_F(ContactTest, ContactTaskRegistrationsAndTheStepTime) {
  IFXPtr<RecordingTask> task = NewTask();
  U32 handle = 77;
  EXPECT_EQ(m_scene.system->AddContactTask(0, nullptr, nullptr, 0, &handle), IFX_E_NULL_ARGUMENT);
  {
    FailingAllocations none(0);
    EXPECT_EQ(m_scene.system->AddContactTask(0, task.Get(), nullptr, 0, &handle), IFX_E_NO_MEMORY);
  }
  // Neither failed registration wrote to the handle.
  EXPECT_EQ(handle, 77u);
  const U32 once = AddContact(task.Get(), m_first.Get(), 1);
  m_scene.system->DispatchContact(0, m_pair.Get());
  m_scene.system->DispatchContact(0, m_pair.Get());
  EXPECT_EQ(task->calls.size(), 1u);
  // The second contact found the task gone. Its handle is unknown after the one allowed call, and
  // its reference has been returned.
  EXPECT_EQ(m_scene.system->RemoveTask(once), IFX_E_NO_TASK);
  EXPECT_EQ(task->RefCount(), 1u);

  // A null pair is accepted: no tasks or responses are run, and just the step time is at stake.
  EXPECT_EQ(m_scene.system->DispatchContact(25, nullptr), IFX_SUCCESS);
  EXPECT_EQ(StepTime(), 0u);  // a stopped clock keeps its step time
  Start();
  EXPECT_EQ(m_scene.system->DispatchContact(25, nullptr), IFX_SUCCESS);
  EXPECT_EQ(StepTime(), 25u);
  U32 duration = 0;
  Scheduler().GetStepDuration(&duration);
  // The step time went from 0 to 25, so the step lasted 25.
  EXPECT_EQ(duration, 25u);
}

}  // namespace

}  // namespace scheduler_managers_test

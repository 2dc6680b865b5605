/*
 * Gives scheduler tests a settable clock, recorders for what the scheduler calls, and a scene
 * wired around a real scheduler. Time comes from one file-level value that the installed clock
 * source reads. Tasks and failure handlers store each call first and then run an optional test
 * action, so a test can both inspect and steer a run. The scene connects scheduler, core services
 * and scene graph on construction and takes those links apart in a set order on destruction.
 */
#include "SchedulerTestKit.h"

#include "ComponentRegistry.h"
#include "IFXIdentity.h"
#include "IFXOutValue.h"
#include "IFXEventTaskManager.h"
#include "IFXMessageTaskManager.h"
#include "IFXSimulationTaskManager.h"
#include "IFXSystemTaskManager.h"
#include "MillisecondClock.h"
#include "NodeReferenceRegistry.h"

namespace scheduler_test {

namespace {
U32 g_now = 0;
U32 InjectedNow() { return g_now; }
}  // namespace

// Installing the source returns the one it replaces, which the destructor puts back, so nested
// scopes must end in reverse order.
ScopedClock::ScopedClock(U32 now) : m_previous(MillisecondClock::SetSource(InjectedNow)) { g_now = now; }
ScopedClock::~ScopedClock() { MillisecondClock::SetSource(m_previous); }
void ScopedClock::Set(U32 now) { g_now = now; }
// Unsigned addition wraps, so a test can cross the end of the range: 0xFFFFFFFF advanced by 2
// reads 1.
void ScopedClock::Advance(U32 milliseconds) { g_now += milliseconds; }

// ---------------------------------------------------------------------------

IFXRESULT RecordingTask::Execute(SchedulerMessage* message, IFXBaseInterface* object, std::uintptr_t value,
                                 IFXScheduler* scheduler) {
  Call call;
  call.kind = message->kind;
  call.handle = message->handle;
  call.message = message;
  call.object = object;
  call.value = value;
  // Read before the action runs, so both values show the state on entry; without a scheduler they
  // stay 0.
  if (scheduler) {
    scheduler->GetFrameCount(&call.frame);
    scheduler->GetSimulationTime(&call.stepTime);
  }
  switch (message->kind) {
    case kTickMessageKind:
      call.tick = *static_cast<TickMessage*>(message);
      break;
    case kBasicEventKind:
      call.subtype = static_cast<BasicEvent*>(message)->subtype;
      break;
    case kPointerEventKind: {
      const auto* event = static_cast<PointerEvent*>(message);
      call.subtype = event->subtype;
      call.x = event->x;
      call.y = event->y;
      call.view = event->view;
      call.pickedNode = event->pickedNode;
      break;
    }
    case kNamedMessageKind: {
      auto* named = static_cast<NamedMessage*>(message);
      call.name = named->name.GetNarrow();
      call.secondObject = named->object;
      call.time = named->time;
      // A named message also fills id, target and size through the next case, so the two cases
      // must stay adjacent.
      [[fallthrough]];
    }
    case kTargetMessageKind: {
      const auto* target = static_cast<TargetMessage*>(message);
      call.id = target->id;
      call.target = target->target;
      call.size = target->size;
      break;
    }
    case kContactMessageKind:
      call.pair = static_cast<ContactMessage*>(message)->pair;
      break;
    default:
      break;
  }
  // Stored before the action, which can therefore find its own call at the back of the list.
  calls.push_back(call);
  if (action) return action(*this, message, scheduler);
  return result;
}

RecordingTask::~RecordingTask() {
  if (destroyed) *destroyed = true;
}

U32 RecordingHandler::Release() {
  // The count starts at 0, so a holder must add a reference before the first release.
  if (--m_count != 0) return m_count;
  delete this;
  return 0;
}

IFXRESULT RecordingHandler::QueryInterface(const IFXIID& iid, void** out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  if (iid != IID_IFXBaseInterface) {
    *out = nullptr;
    return IFX_E_NOT_SUPPORTED;
  }
  AddRef();
  *out = static_cast<IFXBaseInterface*>(this);
  return IFX_SUCCESS;
}

IFXRESULT RecordingHandler::HandleFailure(U32 handle, IFXRESULT result) {
  calls.emplace_back(handle, result);
  if (log) log->push_back(name);
  // The answer is read after this, so an action can change what the current call returns.
  if (action) action();
  return answer;
}

IFXPtr<RecordingHandler> MakeHandler(const std::string& name, IFXRESULT answer) {
  IFXPtr<RecordingHandler> handler(new RecordingHandler);
  handler->name = name;
  handler->answer = answer;
  return handler;
}

// ---------------------------------------------------------------------------

IFXRESULT FakeWorld::GetModelGroup(IFXModelGroup** out) {
  ++modelGroupCalls;
  if (!out) return IFX_E_NULL_ARGUMENT;
  // On failure or the no-collision warning the caller's pointer is left untouched. The group is
  // lent without adding a reference here.
  if (IFXSUCCESS(modelGroupResult) && modelGroupResult != IFX_W_NO_COLLISION_MODEL) *out = group.Get();
  return modelGroupResult;
}

SchedulerScene::SchedulerScene()
    : services(new FakeCoreServices), sceneGraph(new FakeSceneGraph), world(new FakeWorld) {
  IFXPtr<IFXScheduler> made;
  IFXCreateComponent(CID_CIFXScheduler, made);
  scheduler = IFXPtr<CIFXScheduler>(static_cast<CIFXScheduler*>(made.Get()));
  IFXCreateComponent(CID_CIFXCoreServicesRef, m_reference);
  m_reference->SetReference(services.Get());
  IFXPtr<IFXCoreServices> weak;
  // The scheduler and scene graph receive this pointer, obtained through the reference object,
  // rather than services itself, since services holds both of them.
  m_reference.Query(weak);
  services->scheduler = made;
  services->sceneGraph = IFXPtr<IFXSceneGraph>(sceneGraph.Get());
  sceneGraph->coreServices = weak;
  scheduler->Initialize(weak.Get());
  world->group = IFXPtr<FakeModelGroup>(new FakeModelGroup);
  IFXPtr<IFXPalette> nodes = sceneGraph->palettes[kNodePalette];
  U32 index = 0;
  nodes->SetDefaultNameText("World", &index);
  nodes->SetDefaultResource(IFXIdentityOf(world.Get()));
  scheduler->GetSimulationTaskManager(simulation.ReceiveTyped());
  scheduler->GetEventTaskManager(events.ReceiveTyped());
  scheduler->GetMessageTaskManager(messages.ReceiveTyped());
  scheduler->GetSystemTaskManager(system.ReceiveTyped());
}

SchedulerScene::~SchedulerScene() {
  simulation.Reset();
  events.Reset();
  messages.Reset();
  system.Reset();
  scheduler.Reset();
  // Drops the services' hold on the scheduler while m_reference still leads to the services; that
  // link is cut last.
  services->scheduler.Reset();
  services->sceneGraph.Reset();
  m_reference->SetReference(nullptr);
}

// ---------------------------------------------------------------------------

IFXRESULT FakeView::PickModelAtPoint(F32 x, F32 y, IFXModel** out) {
  picks.emplace_back(x, y);
  if (!out) return IFX_E_NULL_ARGUMENT;
  // With no picked model the call still succeeds and leaves the output unwritten.
  if (picked) {
    picked->AddRef();
    *out = picked;
  }
  return IFX_SUCCESS;
}

IFXRESULT FakeModelPair::GetModels(IFXModel** first, IFXModel** second) {
  // Any nonzero flag reverses the order: with swapped at 1, first gets models[1] and second gets
  // models[0].
  const U32 a = swapped ? 1 : 0;
  if (first) *first = models[a];
  if (second) *second = models[1 - a];
  return first && second ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT FakeModelPair::ApplyTransform(U32 index) {
  applied.push_back(std::to_string(index));
  return IFX_SUCCESS;
}

IFXRESULT FakeModelPair::ApplyTransforms() {
  applied.push_back("both");
  return IFX_SUCCESS;
}

IFXRESULT FakeModelPair::GetResponse(U32 index, U32* response) {
  // The index must be 0 or 1 and follows the stored order, whatever swapped says.
  return IFXCopyOut(responses[index], response);
}

IFXRESULT FakeModelPair::SetSwapped(U32 flag) {
  swapped = flag;
  return IFX_SUCCESS;
}

}  // namespace scheduler_test

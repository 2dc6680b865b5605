#pragma once
// What the scheduler tests drive the real scheduler with: an injected
// millisecond clock, tasks and failure handlers that record their calls, and
// a small scene behind the scheduler's core services (a scene graph whose
// World node answers the collision step as the test sets), plus fake views,
// models, collision objects and model pairs for events and contacts.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CIFXMarker.h"
#include "CIFXNode.h"
#include "CIFXScheduler.h"
#include "IFXCollisionObject.h"
#include "IFXComponent.h"
#include "IFXCoreServices.h"
#include "IFXCoreServicesRef.h"
#include "IFXModel.h"
#include "IFXModelGroup.h"
#include "IFXModelPair.h"
#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXTask.h"
#include "IFXView.h"
#include "SceneFakes.h"
#include "SchedulerMessage.h"

namespace scheduler_test {

using fakes::FakeCollisionObject;
using fakes::FakeCoreServices;
using fakes::FakeModelGroup;
using fakes::FakeSceneGraph;

// Puts a settable time in place of the millisecond clock for the scope.
class ScopedClock {
 public:
  explicit ScopedClock(U32 now = 1000);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
  void Set(U32 now);
  void Advance(U32 milliseconds);

 private:
  U32 (*m_previous)();
};

// What one execution handed a task.
struct Call {
  U32 kind = 0;
  U32 handle = 0;
  TickMessage tick;                 // kind 6
  U32 subtype = 0;                  // kinds 3 and 4
  I32 x = 0, y = 0;                 // kind 4
  IFXView* view = nullptr;          // kind 4
  IFXNode* pickedNode = nullptr;    // kind 4
  U32 id = 0;                       // kinds 5 and 7
  IFXBaseInterface* target = nullptr;
  U32 size = 0;
  std::string name;                 // kind 7
  IFXBaseInterface* secondObject = nullptr;
  F32 time = 0.0f;
  IFXModelPair* pair = nullptr;     // kind 1
  SchedulerMessage* message = nullptr;  // the record itself (valid during the call)
  IFXBaseInterface* object = nullptr;
  std::uintptr_t value = 0;
  U32 frame = 0;                    // the scheduler's frame count and step time then
  U32 stepTime = 0;
};

class RecordingTask final : public IFXComponent<RecordingTask, IFXTask> {
 public:
  using Action = std::function<IFXRESULT(RecordingTask& task, SchedulerMessage* message, IFXScheduler* scheduler)>;

  IFXRESULT Execute(SchedulerMessage* message, IFXBaseInterface* object, std::uintptr_t value,
                    IFXScheduler* scheduler) override;

  std::vector<Call> calls;
  IFXRESULT result = IFX_SUCCESS;
  Action action;  // run after recording; its result is returned
  // Set on destruction, so a test can tell when the scheduler let go.
  bool* destroyed = nullptr;
  ~RecordingTask();
};

// Counts its own references by hand: failure handlers have no identifier.
class RecordingHandler final : public IFXTaskFailureHandler {
 public:
  U32 AddRef() override { return ++m_count; }
  U32 RefCount() const { return m_count; }
  U32 Release() override;
  IFXRESULT QueryInterface(const IFXIID& iid, void** out) override;
  IFXRESULT HandleFailure(U32 handle, IFXRESULT result) override;

  std::vector<std::pair<U32, IFXRESULT>> calls;
  IFXRESULT answer = IFX_SUCCESS;
  std::function<void()> action;
  // Every handler's calls, in order, by name.
  static inline std::vector<std::string>* log = nullptr;
  std::string name;

 private:
  ~RecordingHandler() = default;
  U32 m_count = 0;
};
IFXPtr<RecordingHandler> MakeHandler(const std::string& name, IFXRESULT answer = IFX_SUCCESS);

// ---------------------------------------------------------------------------
// The scene behind the scheduler

// A World node whose model group is what the test says.
class FakeWorld final : public IFXComponent<FakeWorld, CIFXNode<IFXNode>> {
 public:
  using Answered = IFXInterfaceList<IFXNode, IFXMarker>;
  IFXRESULT GetModelGroup(IFXModelGroup** out) override;
  U32 modelGroupCalls = 0;
  IFXRESULT modelGroupResult = IFX_W_NO_COLLISION_MODEL;
  IFXPtr<FakeModelGroup> group;
};

// A real scheduler, initialised with a weak reference to core services that
// hold it and a scene graph whose World node is a FakeWorld. The clock must
// be injected before the scene is made.
class SchedulerScene {
 public:
  SchedulerScene();
  ~SchedulerScene();
  SchedulerScene(const SchedulerScene&) = delete;
  SchedulerScene& operator=(const SchedulerScene&) = delete;

  IFXPtr<CIFXScheduler> scheduler;
  IFXPtr<IFXSimulationTaskManager> simulation;
  IFXPtr<IFXEventTaskManager> events;
  IFXPtr<IFXMessageTaskManager> messages;
  IFXPtr<IFXSystemTaskManager> system;
  IFXPtr<FakeCoreServices> services;
  IFXPtr<FakeSceneGraph> sceneGraph;
  IFXPtr<FakeWorld> world;

 private:
  IFXPtr<IFXCoreServicesRef> m_reference;
};

// ---------------------------------------------------------------------------
// Events and contacts

// Answers PickModelAtPoint with its `picked` model (with a reference); the
// node's operations are the node base's, the view's others answer
// IFX_E_NOT_SUPPORTED (or 0, or null).
class FakeView final : public IFXComponent<FakeView, CIFXNode<IFXView>> {
 public:
  using Answered = IFXInterfaceList<IFXView, IFXNode, IFXMarker>;
  IFXRESULT PickModelAtPoint(F32 x, F32 y, IFXModel** out) override;
  std::vector<std::pair<F32, F32>> picks;
  IFXModel* picked = nullptr;

  F32 GetViewAspect() override { return 0.0f; }
  IFXRESULT GetLayerCount(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT InsertLayer(U32, U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AppendLayer(U32, U32, F32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT RemoveLayer(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerLocation(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerLocation(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerTexture(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerTexture(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerScale(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerScale(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRotation(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRotation(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerRegPoint(U32, U32, F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerRegPoint(U32, U32, F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerOption(U32, U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerOption(U32, U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetLayerBlend(U32, U32, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetLayerBlend(U32, U32, F32) override { return IFX_E_NOT_SUPPORTED; }
  Vector4* GetFrustumPlane(U32) override { return nullptr; }
  IFXRESULT GetClearFlag(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetClearValue(U32, void*) override { return IFX_E_NOT_SUPPORTED; }
  F32 GetProjectionDistance() override { return 0.0f; }
  F32 GetFarClip() override { return 0.0f; }
  F32 GetNearClip() override { return 0.0f; }
  IFXRESULT GetNextView(IFXView**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewOffset(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetOrthoHeight(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFieldOfView(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetProjectionMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRootNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetViewSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetRenderSize(F32*, F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetSecondNode(IFXNode**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT PickAtPoint(F32, F32, IFXSimpleList**) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT WindowToViewPoint(F32, F32, Vector3*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT ViewToWindowPoint(const Vector3*, I32*, I32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Render(IFXRenderLayer*, I32, I32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearFlag(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetClearValue(U32, const F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFarClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNearClip(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetNextView(IFXView*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewOffset(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetOrthoHeight(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFieldOfView(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetProjectionMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRootNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetRenderSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetViewSize(F32, F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleX(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetPixelScaleY(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetSecondNode(IFXNode*) override { return IFX_E_NOT_SUPPORTED; }
  void AddToRenderList(IFXModel*) override {}
  U32 TestSphereInFrustumFlags(const BoundingSphere*, U32*) override { return 0; }
  U32 TestSphereInFrustum(const BoundingSphere*) override { return 0; }
  IFXRESULT GetFogEnabled(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogEnabled(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogColor(Vector4*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogMode(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogNear(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogFar(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT GetFogDensity(F32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogColor(Vector4) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogMode(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogNear(F32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT SetFogFar(F32) override { return IFX_E_NOT_SUPPORTED; }
};

// A real model whose collision word is the object (null: none).
inline IFXPtr<IFXModel> MakeModel(FakeCollisionObject* collision) { return fakes::MakeCollisionModel(collision); }

// Records what the contact dispatch does with it.
class FakeModelPair final : public IFXComponent<FakeModelPair, fakes::ModelPairStub> {
 public:
  using Answered = IFXInterfaceList<IFXModelPair>;
  IFXRESULT GetModels(IFXModel** first, IFXModel** second) override;
  IFXRESULT ApplyTransform(U32 index) override;
  IFXRESULT ApplyTransforms() override;
  IFXRESULT GetResponse(U32 index, U32* response) override;
  IFXRESULT SetSwapped(U32 swapped) override;
  IFXModel* models[2] = {nullptr, nullptr};
  U32 responses[2] = {0, 0};
  U32 swapped = 0;
  std::vector<std::string> applied;  // "0", "1", "both"
};

// ---------------------------------------------------------------------------

// A scene with a real scheduler, at an injected time of 1000 ms.
class SchedulerFixture : public ::testing::Test {
 protected:
  CIFXScheduler& Scheduler() { return *m_scene.scheduler; }
  const SchedulerClock& Clock() { return m_scene.scheduler->Clock(); }
  static IFXPtr<RecordingTask> NewTask() { return IFXPtr<RecordingTask>(new RecordingTask); }

  U32 Add(RecordingTask* task, U32 start, U32 startKind, U32 limit, U32 interval, U32 repeat) {
    U32 handle = 0;
    EXPECT_EQ(m_scene.simulation->AddTask(start, startKind, limit, interval, repeat, task, nullptr, 0, &handle),
              IFX_SUCCESS);
    return handle;
  }
  // A frame task due at every Service from the next one on.
  U32 AddEveryFrame(RecordingTask* task) { return Add(task, 1, kStartRelativeFrames, 0, 1, kRepeatFrames); }
  void Start() { ASSERT_EQ(Scheduler().SetRunning(1, 0), IFX_SUCCESS); }
  // Advances the injected clock, then services once.
  IFXRESULT Step(U32 milliseconds) {
    m_clock.Advance(milliseconds);
    return Scheduler().Service(nullptr);
  }
  U32 StepTime() {
    U32 time = 0;
    EXPECT_EQ(Scheduler().GetSimulationTime(&time), IFX_SUCCESS);
    return time;
  }

  ScopedClock m_clock{1000};
  SchedulerScene m_scene;
};

}  // namespace scheduler_test

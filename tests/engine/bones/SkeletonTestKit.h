#pragma once
// A scene for the skeleton components: fake core services whose scheduler
// has a clock the test sets and records the tasks and messages it is given,
// a scene graph with real palettes, a skinned model resource (a real model
// resource and model data over hand-made meshes), motions in the motion and
// mixer palettes, and a node for the parameter.

#include <memory>
#include <string>
#include <vector>

#include "AuthorBone.h"
#include "BonesTestKit.h"
#include "IFXComponent.h"
#include "IFXMessageTaskManager.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPtr.h"
#include "IFXSimulationTaskManager.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonMixer.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"
#include "IFXTask.h"
#include "MotionKeyFrame.h"
#include "SceneFakes.h"

namespace skeleton_test {

struct AddedTask {
  U32 start, startKind, countLimit, interval, repeatKind;
  U32 handle;
};

class RecordingSimulation final : public IFXComponent<RecordingSimulation, IFXSimulationTaskManager> {
 public:
  IFXRESULT FrameStep(U32*) override { return IFX_SUCCESS; }
  IFXRESULT AddTask(U32 start, U32 startKind, U32 countLimit, U32 interval, U32 repeatKind, IFXTask* task,
                    IFXBaseInterface* object, std::uintptr_t value, U32* handle) override;
  IFXRESULT RemoveTask(U32 handle) override;
  IFXRESULT TimeStep(U32*) override { return IFX_SUCCESS; }
  IFXRESULT Restart() override { return IFX_SUCCESS; }
  // Runs every task still registered, as a frame would.
  void RunAll();

  std::vector<AddedTask> added;
  std::vector<U32> removed;
  std::vector<std::pair<U32, IFXPtr<IFXTask>>> live;
};

struct PostedEvent {
  U32 kind, id, size;
  IFXBaseInterface* target;
  std::string name;
  F32 time;
};

class RecordingMessages final : public IFXComponent<RecordingMessages, IFXMessageTaskManager> {
 public:
  IFXRESULT ProcessPending() override { return IFX_SUCCESS; }
  IFXRESULT AddListener(U32, U32, U32, IFXTask*, IFXBaseInterface*, std::uintptr_t, U32*) override {
    return IFX_E_NOT_SUPPORTED;
  }
  IFXRESULT PostMessage(TargetMessage* message) override;
  IFXRESULT RemoveListener(U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NewMessageId(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT NewSystemMessageId(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT AddMessageName(U32, U32) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT FindMessageName(U32, U32*) override { return IFX_E_NOT_SUPPORTED; }
  std::vector<PostedEvent> posted;
};

// The clock is `now` milliseconds of simulation time.
class ClockScheduler final : public IFXComponent<ClockScheduler, fakes::SchedulerStub> {
 public:
  using Answered = IFXInterfaceList<IFXScheduler>;
  IFXRESULT GetSimulationTime(U32* out) override;
  IFXRESULT GetSimulationTaskManager(IFXSimulationTaskManager** out) override;
  IFXRESULT GetMessageTaskManager(IFXMessageTaskManager** out) override;
  U32 now = 0;
  IFXPtr<RecordingSimulation> simulation = fakes::Make<RecordingSimulation>();
  IFXPtr<RecordingMessages> messages = fakes::Make<RecordingMessages>();
};

// The scene behind the skeleton components.
class SkeletonScene {
 public:
  SkeletonScene();
  ~SkeletonScene();
  SkeletonScene(const SkeletonScene&) = delete;
  SkeletonScene& operator=(const SkeletonScene&) = delete;

  void SetSeconds(F32 seconds) { scheduler->now = static_cast<U32>(seconds * 1000.0f + 0.5f); }

  // A motion resource in the motion palette with one track per name, each
  // with the keys given (x of the position at each time); its index.
  U32 AddMotion(const char* name, const std::vector<std::string>& tracks,
                const std::vector<std::pair<F32, F32>>& keys);
  // A mixer construct named `name` in the mixer palette for the motion (null
  // motion: an entry without a resource).
  void AddMixer(const char* name, const char* motion);

  IFXPtr<ClockScheduler> scheduler = fakes::Make<ClockScheduler>();
  IFXPtr<fakes::FakeCoreServices> services = fakes::Make<fakes::FakeCoreServices>();
  IFXPtr<fakes::FakeSceneGraph> sceneGraph = fakes::Make<fakes::FakeSceneGraph>();
};

// A bone record.
AuthorBone Bone(const char* name, I32 parent, F32 length, const Vector3& displacement = {});

// A skeleton modifier (skeleton personality) on the scene, with the bones
// given, appended to a model resource whose data holds the meshes; the
// weights as the geometry compiler hands them over.
struct SkinnedModel {
  SkinnedModel(SkeletonScene& scene, const std::vector<AuthorBone>& bones,
               const std::vector<std::vector<HandVertex>>& meshes);
  // SetTotalBoneWeightCount for every mesh, then one SetVertexWeights per
  // weighted vertex in rising order: weights[mesh][vertex] = {(bone, weight)}.
  void SetWeights(const std::vector<std::vector<std::vector<std::pair<U32, F32>>>>& weights);
  IFXMeshGroup* Group();
  IFXModelData& Data() { return *data; }

  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXModelData> data;
  IFXPtr<IFXSkeletonModifier> modifier;
  IFXPtr<IFXSkeleton> skeleton;
};

// A skeleton parameter on the scene with the node as its model.
IFXPtr<IFXSkeletonModifierParam> NewParam(SkeletonScene& scene, IFXNode* model);

// Queues a motion with only a name.
IFXRESULT Queue(IFXSkeletonModifierParam& param, const char* name, U32 defer = 0, U32 atOldestEnd = 0);

std::string NameOf(IFXSkeletonMixer* entry);

}  // namespace skeleton_test

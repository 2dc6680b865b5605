/*
 * Stands in for the engine around the skeleton components, so a test can set the clock, run tasks
 * by hand and read back what was registered or posted. SkeletonScene links scheduler, core
 * services and scene graph into a ring that its destructor opens again. Content goes in by order
 * of dependence: a motion has to be in its palette before AddMixer can look it up by name, and a
 * SkinnedModel needs a living scene. Failed setup steps are reported as test failures rather than
 * returned.
 */
#include "SkeletonTestKit.h"

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "IFXMixerConstruct.h"
#include "IFXMotionResource.h"
#include "IFXPalette.h"
#include "KitString.h"
#include "SchedulerMessage.h"

namespace skeleton_test {

IFXRESULT RecordingSimulation::AddTask(U32 start, U32 startKind, U32 countLimit, U32 interval, U32 repeatKind,
                                       IFXTask* task, IFXBaseInterface*, std::uintptr_t, U32* handle) {
  // The handle is the number of earlier adds plus one, so 0 is not given out. `added` keeps its
  // entries after a removal, which stops a handle from being reused: after three adds and the
  // removal of 2, the next task gets 4.
  const U32 given = static_cast<U32>(added.size()) + 1;
  added.push_back({start, startKind, countLimit, interval, repeatKind, given});
  live.emplace_back(given, IFXPtr<IFXTask>(task));
  if (handle) *handle = given;
  return IFX_SUCCESS;
}

IFXRESULT RecordingSimulation::RemoveTask(U32 handle) {
  // The handle is logged before the search, so `removed` also shows attempts on unknown handles,
  // which are answered with IFX_E_NO_TASK.
  removed.push_back(handle);
  for (auto it = live.begin(); it != live.end(); ++it) {
    if (it->first == handle) {
      live.erase(it);
      return IFX_SUCCESS;
    }
  }
  return IFX_E_NO_TASK;
}

void RecordingSimulation::RunAll() {
  // The loop walks a copy because Execute may add or remove tasks, which would invalidate
  // iterators into `live`. A task removed during the run is therefore still executed this time,
  // and one added waits for the next call.
  auto tasks = live;
  for (auto& [handle, task] : tasks) {
    TickMessage tick;
    tick.kind = kTickMessageKind;
    tick.handle = handle;
    task->Execute(&tick, nullptr, 0, nullptr);
  }
}

IFXRESULT RecordingMessages::PostMessage(TargetMessage* message) {
  // The target is kept as a plain pointer without a reference, so it is good for comparing but
  // does not keep the object alive. Name and time stay "" and 0 unless the kind says the message
  // is a NamedMessage, which is also what permits the cast below.
  PostedEvent event{message->kind, message->id, message->size, message->target, "", 0.0f};
  if (message->kind == kNamedMessageKind) {
    NamedMessage* named = static_cast<NamedMessage*>(message);
    event.name = named->name.GetNarrow();
    event.time = named->time;
  }
  posted.push_back(event);
  return IFX_SUCCESS;
}

IFXRESULT ClockScheduler::GetSimulationTime(U32* out) {
  *out = now;
  return IFX_SUCCESS;
}

IFXRESULT ClockScheduler::GetSimulationTaskManager(IFXSimulationTaskManager** out) {
  // The caller receives a counted reference of its own and has to release it; the scheduler keeps
  // its own in `simulation`.
  simulation->AddRef();
  *out = simulation.Get();
  return IFX_SUCCESS;
}

IFXRESULT ClockScheduler::GetMessageTaskManager(IFXMessageTaskManager** out) {
  messages->AddRef();
  *out = messages.Get();
  return IFX_SUCCESS;
}

SkeletonScene::SkeletonScene() {
  services->scheduler = IFXPtr<IFXScheduler>(scheduler.Get());
  services->sceneGraph = IFXPtr<IFXSceneGraph>(sceneGraph.Get());
  sceneGraph->coreServices = IFXPtr<IFXCoreServices>(services.Get());
}

// The scene graph and the core services hold each other.
SkeletonScene::~SkeletonScene() {
  // Counted references in a ring would keep both objects alive after the scene's own pointers are
  // gone, so the links are cut by hand.
  sceneGraph->coreServices = nullptr;
  services->sceneGraph = nullptr;
  services->scheduler = nullptr;
}

U32 SkeletonScene::AddMotion(const char* name, const std::vector<std::string>& tracks,
                             const std::vector<std::pair<F32, F32>>& keys) {
  IFXPtr<IFXMotionResource> motion;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMotionResource, motion), IFX_SUCCESS);
  EXPECT_EQ(motion->SetSceneGraph(sceneGraph.Get()), IFX_SUCCESS);
  // The same keys go to each track. AddTrack reports the index that InsertKeyFrames needs. For
  // keys {(0, 0), (1, 5)} a track moves from x = 0 to x = 5, with y and z at 0 and the other key
  // fields at their defaults.
  for (const std::string& track : tracks) {
    const KitString text(track.c_str());
    U32 index = 0;
    EXPECT_EQ(motion->AddTrack(&text, &index), IFX_SUCCESS);
    std::vector<MotionKeyFrame> frames;
    for (const auto& [time, x] : keys) {
      MotionKeyFrame key;
      key.time = time;
      key.position = {x, 0.0f, 0.0f};
      frames.push_back(key);
    }
    // With no keys the track still exists, but has no frames; this also avoids passing the data
    // pointer of an empty vector.
    if (!frames.empty()) {
      EXPECT_EQ(motion->InsertKeyFrames(index, U32(frames.size()), frames.data()), IFX_SUCCESS);
    }
  }
  return sceneGraph->Add(kMotionPalette, name, motion.Get());
}

void SkeletonScene::AddMixer(const char* name, const char* motion) {
  if (!motion) {
    sceneGraph->Add(kMixerPalette, name, nullptr);
    return;
  }
  IFXPtr<IFXMixerConstruct> construct;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMixerConstruct, construct), IFX_SUCCESS);
  construct->SetSceneGraph(sceneGraph.Get());
  IFXPtr<IFXMotionResource> resource;
  U32 index = 0;
  // ASSERT leaves the function at once, so an unknown motion name fails the test and adds no mixer
  // entry.
  ASSERT_EQ(sceneGraph->Palette(kMotionPalette)->FindByText(motion, &index), IFX_SUCCESS);
  ASSERT_EQ(sceneGraph->Palette(kMotionPalette)->GetResourceInterface(index, IID_IFXMotionResource,
                                                                       resource.Receive()),
            IFX_SUCCESS);
  construct->SetMotion(resource.Get());
  sceneGraph->Add(kMixerPalette, name, construct.Get());
}

AuthorBone Bone(const char* name, I32 parent, F32 length, const Vector3& displacement) {
  AuthorBone bone;
  bone.name.Assign(name);
  bone.parent = parent;
  bone.length = length;
  bone.displacement = displacement;
  return bone;
}

SkinnedModel::SkinnedModel(SkeletonScene& scene, const std::vector<AuthorBone>& bones,
                           const std::vector<std::vector<HandVertex>>& meshes) {
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModelResource, resource), IFX_SUCCESS);
  EXPECT_EQ(resource->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  // Adopt takes over the reference that came with the returned pointer instead of adding a second
  // one.
  data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
  // After release() the model data is responsible for the group; the kit only reaches it again
  // through Group().
  EXPECT_EQ(data->SetMeshGroup(MakeGroup(meshes).release(), scene.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifier, modifier), IFX_SUCCESS);
  EXPECT_EQ(modifier.Query(skeleton), IFX_SUCCESS);
  EXPECT_EQ(modifier->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  for (U32 i = 0; i < bones.size(); ++i) EXPECT_EQ(skeleton->SetBoneInfo(i, &bones[i]), IFX_SUCCESS);
  EXPECT_EQ(resource->AppendModifier(modifier.Get()), IFX_SUCCESS);
}

void SkinnedModel::SetWeights(const std::vector<std::vector<std::vector<std::pair<U32, F32>>>>& weights) {
  for (U32 mesh = 0; mesh < weights.size(); ++mesh) {
    // The total has to be known before the first vertex is handed over. For a mesh {{(0, 1)}, {(0,
    // 0.5), (1, 0.5)}} the call announces 2 vertices and 3 weights.
    U32 total = 0;
    for (const auto& vertex : weights[mesh]) total += U32(vertex.size());
    ASSERT_EQ(skeleton->SetTotalBoneWeightCount(mesh, U32(weights[mesh].size()), total), IFX_SUCCESS);
    for (U32 vertex = 0; vertex < weights[mesh].size(); ++vertex) {
      std::vector<U32> ids;
      std::vector<F32> values;
      for (const auto& [bone, weight] : weights[mesh][vertex]) {
        ids.push_back(bone);
        values.push_back(weight);
      }
      ASSERT_EQ(skeleton->SetVertexWeights(vertex, mesh, U32(ids.size()), ids.data(), values.data()), IFX_SUCCESS);
    }
  }
}

IFXMeshGroup* SkinnedModel::Group() {
  // Stays null if the model data fills nothing in, since the result code is not looked at.
  IFXMeshGroup* group = nullptr;
  data->GetMeshGroup(&group);
  return group;
}

IFXPtr<IFXSkeletonModifierParam> NewParam(SkeletonScene& scene, IFXNode* model) {
  IFXPtr<IFXSkeletonModifierParam> param;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifierParam, param), IFX_SUCCESS);
  EXPECT_EQ(param->SetSceneGraph(scene.sceneGraph.Get()), IFX_SUCCESS);
  param->SetModel(model);
  return param;
}

IFXRESULT Queue(IFXSkeletonModifierParam& param, const char* name, U32 defer, U32 atOldestEnd) {
  return param.QueueMotion(KitString(name), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, defer, atOldestEnd);
}

std::string NameOf(IFXSkeletonMixer* entry) {
  // A null entry gets a readable text, so a test can compare an empty queue position without a
  // check of its own.
  if (!entry) return "(none)";
  KitString name;
  entry->GetName(&name);
  return name.CStr();
}

}  // namespace skeleton_test

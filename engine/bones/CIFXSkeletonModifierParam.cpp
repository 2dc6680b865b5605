/*
 * Keeps the motion queue of one model node and drives the skeleton modifier it is attached to.
 * Attaching builds a bones manager from the modifier's own, and that manager must exist before the
 * clock, the bone calls or a queued motion's character can work. Queueing a motion, removing one
 * and resolving a waiting one can each end in the same steps: start the current entry, apply the
 * options, hand the pose over. An entry that cannot be resolved yet stays queued with a flag, and
 * GetMotionEntry tries it again whenever it is asked for.
 */
#include "CIFXSkeletonModifierParam.h"

#include <cmath>
#include <new>
#include <vector>

#include "BoneNode.h"
#include "BonesSettings.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "IFXCoreServices.h"
#include "IFXNode.h"
#include "IFXScheduler.h"
#include "IFXSceneGraph.h"
#include "IFXSkeletonMixer.h"
#include "KitString.h"
#include "MotionMixer.h"

using namespace bones;

namespace {

// The object's identity, for telling whether two interfaces are one object.
IFXBaseInterface* Identity(IFXBaseInterface* object) {
  // Null maps to null, so detaching while nothing is attached compares equal in SetAttachedObject
  // and changes nothing.
  if (!object) return nullptr;
  IFXPtr<IFXBaseInterface> base;
  object->QueryInterface(IID_IFXBaseInterface, base.Receive());
  // The reference taken by the query ends with this function, so the pointer serves for comparison
  // only and must not be kept.
  return base.Get();
}

// One queued motion as re-queued after the parameter moves to another
// modifier.
struct SavedMotion {
  // Start time and clip bounds are not saved: the re-queued motion starts at the next update with
  // a new entry's own clip bounds.
  KitString name;
  F32 timeScale = 1.0f;
  U32 loop = 0;
  U32 sync = 0;
};

}  // namespace

CIFXSkeletonModifierParam::~CIFXSkeletonModifierParam() {
  // Comes first because the scheduler's task was built with a pointer to this parameter and must
  // drop it before the members go.
  Unregister();
  // The modifier counted this parameter while it was attached.
  if (m_managerMade) {
    // m_managerMade is set only where the count was raised, so each raise is matched by one
    // lowering, here or in SetAttachedObject.
    if (IFXSkeletonModifier* modifier = GetSkeletonModifier(true)) modifier->AdjustParamCount(false);
  }
  m_history.Clear();
  m_queue.Clear();
}

void* CIFXSkeletonModifierParam::QueryOther(const IFXIID& iid) {
  const bool skeleton = iid == IID_IFXSkeletonModifierParam;
  if (!skeleton && iid != IID_IFXKeyFrameModifierParam) return nullptr;
  const U8 wanted = skeleton ? kSkeletonMode : kKeyFrameMode;
  // With m_mode already 0 (skeleton), a query for the key-frame interface wants 1 and gets null.
  // GetSkeletonModifier relies on the mode staying fixed, since it picks the interface to ask the
  // modifier for.
  if (m_mode != kUndecided && m_mode != wanted) return nullptr;
  m_mode = wanted;
  if (skeleton) return static_cast<IFXSkeletonModifierParam*>(this);
  return static_cast<IFXKeyFrameModifierParam*>(this);
}

// ---- Scheduler task

void CIFXSkeletonModifierParam::Unregister() {
  // The task forgets the parameter before it is removed, so a task object that someone else still
  // holds cannot reach back here.
  if (m_task) m_task->Forget();
  if (m_taskManager && m_taskHandle != 0) m_taskManager->RemoveTask(m_taskHandle);
  m_taskHandle = 0;
  m_taskManager = nullptr;
  m_task = nullptr;
}

IFXRESULT CIFXSkeletonModifierParam::SetSceneGraph(IFXSceneGraph* sceneGraph) {
  IFXRESULT result = CIFXModifierParam<IFXKeyFrameModifierParam>::SetSceneGraph(sceneGraph);
  if (IFXFAILURE(result) || !sceneGraph) return result;
  // The earlier registration goes first, so a second scene graph does not leave two tasks running.
  // If a later step fails, the parameter is left with no task.
  Unregister();
  IFXPtr<IFXCoreServices> services;
  IFXPtr<IFXScheduler> scheduler;
  IFXPtr<IFXSimulationTaskManager> manager;
  result = sceneGraph->GetCoreServices(services.ReceiveTyped());
  if (IFXSUCCESS(result)) result = services->GetScheduler(IID_IFXScheduler, scheduler.Receive());
  if (IFXSUCCESS(result)) result = scheduler->GetSimulationTaskManager(manager.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  IFXPtr<SkeletonTask> task(new (std::nothrow) SkeletonTask(this));
  if (!task) return IFX_E_NO_MEMORY;
  U32 handle = 0;
  result = manager->AddTask(1, kStartRelativeFrames, 0, 1, kRepeatFrames, task.Get(), nullptr, 0, &handle);
  if (IFXFAILURE(result)) {
    // The members are set only once AddTask has succeeded, so Unregister would not find this task;
    // it has to be told here.
    task->Forget();
    return result;
  }
  m_task = task;
  m_taskManager = manager;
  m_taskHandle = handle;
  return result;
}

// ---- The modifier

IFXSkeletonModifier* CIFXSkeletonModifierParam::GetSkeletonModifier(bool borrow) {
  IFXBaseInterface* attached = m_attached.Get();
  if (!attached) return nullptr;
  IFXSkeletonModifier* modifier = nullptr;
  if (m_mode == kKeyFrameMode) {
    IFXPtr<IFXKeyFrameModifier> keyFrame;
    if (IFXFAILURE(IFXQuery(attached, keyFrame))) return nullptr;
    modifier = keyFrame.Get();
    // The local pointer gives up its reference at the end of this block, so one more is taken for
    // the result. With borrow false the caller owns that reference and must release it.
    modifier->AddRef();
  } else {
    IFXPtr<IFXSkeletonModifier> skeleton;
    if (IFXFAILURE(IFXQuery(attached, skeleton))) return nullptr;
    modifier = skeleton.Get();
    modifier->AddRef();
  }
  // The attached object keeps it alive for a borrower.
  if (borrow) modifier->Release();
  return modifier;
}

F32 CIFXSkeletonModifierParam::Clock() {
  IFXSkeletonModifier* modifier = GetSkeletonModifier(true);
  if (!modifier || !m_manager) return 0.0f;
  return modifier->GetCurrentTime(m_manager.get());
}

BoneNode* CIFXSkeletonModifierParam::Bone(I32 index) {
  if (!m_manager) return nullptr;
  Character* character = nullptr;
  m_manager->GetCharacter(&character);
  return character ? character->GetBone(index) : nullptr;
}

IFXRESULT CIFXSkeletonModifierParam::SetAttachedObject(IFXBaseInterface* object) {
  if (Identity(object) == Identity(m_attached.Get())) return IFX_W_ALREADY_PRESENT;
  std::vector<SavedMotion> saved;
  if (IFXPtr<IFXSkeletonModifier> old = IFXPtr<IFXSkeletonModifier>::Adopt(GetSkeletonModifier(false))) {
    // The motions are copied before anything is cleared, so running out of memory here returns
    // with the queue and the attachment as they were. On detaching nothing is copied, as there is
    // no modifier to re-queue for.
    const IFXRESULT kept = CatchNoMemory([&] {
      for (U32 i = 0; object && i < m_queue.Count(); ++i) {
        IFXSkeletonMixer* entry = m_queue.Entry(i);
        SavedMotion motion{KitString(""), entry->GetTimeScale(), entry->GetLoop(), entry->GetSync()};
        entry->GetName(&motion.name);
        saved.push_back(motion);
      }
    });
    if (IFXFAILURE(kept)) return kept;
    m_history.Clear();
    m_queue.Clear();
    if (m_manager) m_manager->ResetMotion();
    m_baseTransform.Reset();
    // The old modifier runs once more with the queue emptied and the motion reset. This has to
    // happen while the parameter's manager still exists, since it is deleted just below.
    old->UpdateFromTask(m_model, this);
    old->Update(true, m_model, this);
    if (m_managerMade) old->AdjustParamCount(false);
    m_manager.reset();
    m_managerMade = false;
  }
  m_attached = IFXPtr<IFXBaseInterface>(object);
  if (!object || m_managerMade) return IFX_SUCCESS;
  IFXSkeletonModifier* modifier = GetSkeletonModifier(true);
  BonesManager* source = modifier ? modifier->GetBonesManager() : nullptr;
  m_manager.reset(CreateBonesManager(source));
  if (!m_manager) {
    // Failure leaves the parameter detached, not attached without a manager.
    m_attached = nullptr;
    return IFX_E_NO_MEMORY;
  }
  // An object that is no skeleton modifier still gets a manager, made from a null source, but is
  // not counted, so nothing is lowered for it later.
  m_managerMade = modifier != nullptr;
  m_manager->SetBool(kDrawGrid, false);
  m_manager->SetBool(kDrawBones, true);
  m_manager->SetBool(kDrawWeights, true);
  m_manager->SetBool(kDrawGizmo, false);
  m_manager->SetBool(kDrawBoneAxes, false);
  m_manager->SetBool(kExtractRootTranslation, true);
  m_nodeTransform.Reset();
  m_updateState = kParamNotInitialised;
  // Clock needs both the attachment and the manager, so the base is read only after both are set.
  m_timeBase = Clock();
  if (modifier) modifier->AdjustParamCount(true);
  IFXRESULT result = IFX_SUCCESS;
  // A motion that fails does not stop the others; the new modifier stays attached and the caller
  // gets IFX_E_NOT_SET_UP. When three are re-queued without failure the queue counts 1, 2 and 3,
  // so only the first is started at once.
  for (const SavedMotion& motion : saved) {
    if (IFXFAILURE(QueueMotionBlended(motion.name, nullptr, nullptr, nullptr, &motion.timeScale, &motion.loop,
                                      &motion.sync, 0))) {
      result = IFX_E_NOT_SET_UP;
    }
  }
  return result;
}

// ---- Queue

IFXRESULT CIFXSkeletonModifierParam::QueueMotionBlended(const KitString& name, const F32* start, const F32* clipStart,
                                                        const F32* clipEnd, const F32* timeScale, const U32* loop,
                                                        const U32* sync, U32 defer) {
  // Joining at the oldest end leaves the newest entry's state alone, so the motion playing now is
  // not superseded.
  return QueueMotion(name, start, clipStart, clipEnd, timeScale, loop, sync, defer, 1);
}

IFXRESULT CIFXSkeletonModifierParam::QueueMotion(const KitString& name, const F32* start, const F32* clipStart,
                                                 const F32* clipEnd, const F32* timeScale, const U32* loop,
                                                 const U32* sync, U32 defer, U32 atOldestEnd) {
  bool command = false;
  const IFXRESULT parsed = CatchNoMemory([&] { command = BonesCommandParser(name); });
  if (IFXFAILURE(parsed)) return parsed;
  if (command) return IFX_SUCCESS;
  IFXSkeletonModifier* modifier = GetSkeletonModifier(true);
  // A motion pushed at the newest end takes over from the entry there. That entry's state is
  // remembered so that both failure paths below can put it back.
  IFXSkeletonMixer* superseded = atOldestEnd == 0 ? m_queue.Newest() : nullptr;
  const U32 supersededState = superseded ? superseded->GetState() : 0;
  if (superseded) superseded->GetState() = kMixerSuperseded;
  IFXRESULT result = m_queue.PushNew(atOldestEnd != 0);
  if (IFXFAILURE(result)) {
    if (superseded) superseded->GetState() = supersededState;
    return result;
  }
  IFXSkeletonMixer* entry = atOldestEnd ? m_queue.Oldest() : m_queue.Newest();
  if (m_manager) entry->GetMotionMixer()->SetCharacter(m_manager.get());
  IFXRESULT resolved = IFX_SUCCESS;
  if (defer == 0 && modifier) resolved = modifier->ResolveMotion(name, entry);
  entry->SetOwnerModel(m_model);
  entry->SetOwnerParam(this);
  entry->GetStartAtNextUpdate() = start ? 0 : 1;
  F32 startTime = 0.0f;
  // Clock time since the base is scaled into motion time before the start is added: clock 12, base
  // 10, time scale 2 and start 0.5 give (12 - 10) * 2 + 0.5 = 4.5.
  if (start) startTime = (Clock() - m_timeBase) * (timeScale ? *timeScale : 1.0f) + *start;
  result = entry->SetName(name);
  entry->GetStartTime() = startTime;
  if (clipStart) entry->GetLocalStart() = *clipStart;
  if (clipEnd) entry->GetClipEnd() = *clipEnd;
  if (timeScale) entry->GetTimeScale() = *timeScale;
  if (loop) entry->GetLoop() = *loop;
  if (sync) entry->GetSync() = *sync;

  bool unresolved = false;
  // IFX_E_NOT_SET_UP is not a failure here: the entry stays queued and is flagged for a later try.
  // Another failure from resolving becomes the result and takes the entry out again, unless
  // setting the name failed first.
  if (resolved == IFX_E_NOT_SET_UP) {
    unresolved = true;
  } else if (IFXSUCCESS(result)) {
    result = resolved;
  }
  // Only an entry that becomes current is started: one at the newest end, or the sole entry.
  // Others wait behind the motion already playing.
  if (IFXSUCCESS(result) && defer == 0 && modifier && (atOldestEnd == 0 || m_queue.Count() == 1)) {
    result = CatchNoMemory([&] {
      StartCurrent();
      const IFXRESULT applied = ApplyOptions(GetMotionEntry(0));
      return IFXSUCCESS(applied) ? PoseHandOver(atOldestEnd != 0) : applied;
    });
  }
  if (IFXFAILURE(result)) {
    // The manager lets go of the mixer before the pop, because the pop may end the entry that owns
    // it.
    if (m_manager) m_manager->ForgetMotion(entry->GetMotionMixer());
    m_queue.Pop(atOldestEnd != 0);
    if (superseded) superseded->GetState() = supersededState;
    return result;
  }
  // Also flagged are entries queued under a hold, without a modifier, or before the modifier has
  // bones.
  if (unresolved || defer || m_hold[0] || m_hold[1] || !modifier || modifier->GetBoneCount() == 0) {
    entry->GetNeedsResolution() = 1;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifierParam::RemoveMotion(U32 fromOldest) {
  if (m_queue.Count() == 0) return IFX_E_OUT_OF_RANGE;
  // Holding a reference keeps the entry alive between leaving the queue and entering the history.
  IFXPtr<IFXSkeletonMixer> removed = m_queue.Pop(fromOldest != 0);
  removed->GetState() = kMixerSuperseded;
  // An entry the history has no room for is let go at once.
  const IFXRESULT kept = m_history.PushOldest(removed.Get());
  const IFXRESULT handed = CatchNoMemory([&] {
    if (m_queue.Count() > 0) StartCurrent();
    const IFXRESULT result = ApplyOptions(m_queue.Newest());
    // The pose is handed over even when the options fail. Of several failures, the history's is
    // reported first, then the options', then the pose's.
    const IFXRESULT posed = PoseHandOver(false);
    return IFXFAILURE(result) ? result : posed;
  });
  return IFXFAILURE(kept) ? kept : handed;
}

IFXRESULT CIFXSkeletonModifierParam::GetMotionStartTime(U32 index, F32* out) {
  if (!GetSkeletonModifier(true)) return IFX_E_NOT_SET_UP;
  if (index >= m_queue.Count()) return IFX_E_OUT_OF_RANGE;
  if (!out) return IFX_E_NULL_ARGUMENT;
  F32 offset = 0.0f;
  m_queue.Newest()->GetMotionMixer()->GetTimeOffset(&offset);
  *out = m_timeBase - offset;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifierParam::SetMotionStartTime(U32 index, F32 start) {
  if (!GetSkeletonModifier(true)) return IFX_E_NOT_SET_UP;
  if (index >= m_queue.Count()) return IFX_E_OUT_OF_RANGE;
  // The inverse of GetMotionStartTime: with m_timeBase 10, a start of 8 is stored as offset 2 and
  // reads back as 10 - 2 = 8.
  m_queue.Newest()->GetMotionMixer()->SetTimeOffset(m_timeBase - start);
  return IFX_SUCCESS;
}

IFXSkeletonMixer* CIFXSkeletonModifierParam::GetMotionEntryRef(U32 index) {
  if (!GetSkeletonModifier(true)) return nullptr;
  IFXSkeletonMixer* entry = GetMotionEntry(index);
  // The caller owns this reference and must release it; GetMotionEntry hands out a borrowed
  // pointer instead.
  if (entry) entry->AddRef();
  return entry;
}

IFXSkeletonMixer* CIFXSkeletonModifierParam::GetMotionEntry(U32 index) {
  IFXSkeletonMixer* entry = m_queue.Entry(index);
  // While either hold is set the entry comes back unresolved with its flag kept, so resolving
  // waits until both are clear.
  if (!entry || !entry->GetNeedsResolution() || m_hold[0] || m_hold[1]) return entry;
  IFXSkeletonModifier* modifier = GetSkeletonModifier(true);
  if (!modifier || modifier->GetBoneCount() == 0) return entry;
  if (m_manager) entry->GetMotionMixer()->SetCharacter(m_manager.get());
  KitString name;
  if (IFXFAILURE(entry->GetName(&name)) || IFXFAILURE(modifier->ResolveMotion(name, entry))) return entry;
  // An entry whose hand-over finds no memory is resolved again when next
  // asked for.
  const IFXRESULT handed = CatchNoMemory([&] {
    NormaliseEntryTimes(*entry);
    if (m_queue.Count() > 0) StartCurrent();
    const IFXRESULT applied = ApplyOptions(m_queue.Newest());
    // Failing options count as handed over, so they do not keep the flag set and cause the motion
    // to be resolved on every call.
    return IFXSUCCESS(applied) ? PoseHandOver(false) : IFX_SUCCESS;
  });
  if (handed != IFX_E_NO_MEMORY) entry->GetNeedsResolution() = 0;
  return entry;
}

// ---- Bone poses

IFXRESULT CIFXSkeletonModifierParam::GetBoneMatrix(I32 bone, Matrix4x4* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  BoneNode* node = Bone(bone);
  if (!node) return IFX_E_BAD_INDEX;
  TransformRecord pose;
  // Only the bone's own displacement, rotation and scale go in, so the matrix is relative to the
  // parent, unlike GetBoneModelMatrix.
  pose.SetTranslation(node->Displacement());
  pose.SetDecomposition(node->Rotation(), node->Scale());
  pose.EnsureMatrix();
  *out = pose.GetMatrix();
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifierParam::SetBoneMatrix(I32 bone, const Matrix4x4* matrix) {
  if (!matrix) return IFX_E_NULL_ARGUMENT;
  // With a motion queued the matrix goes to the newest entry, and the bone itself is not written
  // here.
  if (IFXSkeletonMixer* current = m_queue.Newest()) return current->SetBoneMatrix(bone, matrix->m);
  BoneNode* node = Bone(bone);
  if (!node) return IFX_E_BAD_INDEX;
  Vector3 translation;
  Matrix4x4 axes;
  Vector3 scale;
  const bool decomposed = matrix->DecomposeAxes(translation, axes, scale);
  // The position is taken even from a matrix that cannot be decomposed. Rotation and scale then
  // keep their values, as they do for a bone with an IK target.
  node->Displacement() = matrix->GetColumn(3);
  if (!node->IKTarget() && decomposed) {
    node->Rotation().SetFromMatrix(axes);
    node->Scale() = scale;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifierParam::GetBoneModelMatrix(I32 bone, F32* out) {
  if (!out) return IFX_E_NULL_ARGUMENT;
  BoneNode* node = Bone(bone);
  if (!node) return IFX_E_BAD_INDEX;
  Matrix4x4 model;
  if (m_model) m_model->GetMatrix(&model);
  // This is the global transform as last stored, for instance by a walk with kStoreGlobal; a local
  // pose changed since then does not show.
  TransformRecord& global = node->GlobalTransform();
  global.EnsureMatrix();
  Matrix4x4 product;
  product.Multiply(model, global.GetMatrix());
  for (U32 i = 0; i < 16; ++i) out[i] = product.m[i];
  return IFX_SUCCESS;
}

IFXRESULT CIFXSkeletonModifierParam_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXSkeletonModifierParam>(iid, out);
}

/*
 * Runs the collision part of a simulation step and the tasks that answer contacts.
 * RunCollisionStep passes the step to the model group of the world node and then moves the clock
 * to the step's end. DispatchContact handles one pair: it sets the clock to the contact's time,
 * runs the tasks bound to either model and then those bound to none, and has the pair move the
 * models that respond. Beside this it holds a list of objects, each entered once, and a single
 * user object.
 */
#include "CIFXSystemTaskManager.h"

#include <utility>

#include "CIFXScheduler.h"
#include "IFXCollisionObject.h"
#include "IFXCoreServices.h"
#include "IFXIdentity.h"
#include "IFXModel.h"
#include "IFXModelPair.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "SchedulerNode.h"

namespace {

// The hold flag of the model's collision object. IFX_E_NOT_SET_UP without
// one.
IFXRESULT GetHoldFlag(IFXModel* model, U32* hold) {
  CollisionWord word = 0;
  IFXRESULT result = model ? model->GetCollisionFlag(&word) : IFX_E_NULL_ARGUMENT;
  if (IFXSUCCESS(result) && word == 0) result = IFX_E_NOT_SET_UP;
  // The word carries the collision object's address as an integer, so zero had to be ruled out
  // first.
  if (IFXSUCCESS(result)) *hold = reinterpret_cast<IFXCollisionObject*>(word)->GetHoldFlag();
  return result;
}

}  // namespace

CIFXSystemTaskManager::~CIFXSystemTaskManager() { Clear(); }

IFXRESULT CIFXSystemTaskManager::GetWorldNode(IFXPtr<IFXNode>& world) {
  IFXCoreServices* services = m_scheduler.CoreServices();
  if (!services) return IFX_E_NOT_SET_UP;
  // Keeps the core services alive through the lookups below.
  IFXPtr<IFXCoreServices> held(services);
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXRESULT result = held->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive());
  IFXPtr<IFXPalette> nodes;
  if (IFXSUCCESS(result)) result = sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped());
  // The world is the entry at index 0 of the node palette.
  if (IFXSUCCESS(result)) result = nodes->GetResourceInterface(0, IID_IFXNode, world.Receive());
  return result;
}

// Makes the same lookup as RunCollisionStep without colliding. The group is dropped and only the
// result counts; IFX_W_NO_COLLISION_MODEL is passed on as it is.
IFXRESULT CIFXSystemTaskManager::Prepare() {
  IFXPtr<IFXNode> world;
  IFXRESULT result = GetWorldNode(world);
  IFXModelGroup* group = nullptr;
  if (IFXSUCCESS(result)) result = world->GetModelGroup(&group);
  return result;
}

IFXRESULT CIFXSystemTaskManager::RunCollisionStep(const SimulationStep& step) {
  IFXPtr<IFXNode> world;
  IFXRESULT result = GetWorldNode(world);
  IFXModelGroup* group = nullptr;  // the node's own, no reference
  if (IFXSUCCESS(result)) result = world->GetModelGroup(&group);
  // A world without a collision model has nothing to collide, but its time must still move on, so
  // the warning becomes a success.
  if (result == IFX_W_NO_COLLISION_MODEL) {
    result = IFX_SUCCESS;
  } else if (IFXSUCCESS(result)) {
    result = group ? group->Collide(&step) : IFX_E_NOT_SET_UP;
  }
  // StepSimulation relies on this for TimeStep and for the end of its loop. It comes after Collide
  // because DispatchContact also sets the step time, to that of a contact.
  if (IFXSUCCESS(result)) m_scheduler.Clock().SetStepTime(step.stepTime);
  return result;
}

IFXRESULT CIFXSystemTaskManager::AddObject(IFXBaseInterface* object) {
  if (!object) return IFX_E_NULL_ARGUMENT;
  for (const ObjectEntry* entry = m_objects; entry; entry = entry->next) {
    if (IFXSameObject(entry->object.Get(), object)) return IFX_E_TASK_REGISTERED;
  }
  ObjectEntry* entry = NewSchedulerNode<ObjectEntry>();
  if (!entry) return IFX_E_NO_MEMORY;
  entry->object = IFXPtr<IFXBaseInterface>(object);
  entry->next = m_objects;
  // The old head gets its back link here; RemoveObject needs it to unlink an entry from the
  // middle.
  if (m_objects) m_objects->previous = entry;
  m_objects = entry;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSystemTaskManager::GetObjectCount(U32* count) {
  if (!count) return IFX_E_NULL_ARGUMENT;
  U32 n = 0;
  for (const ObjectEntry* entry = m_objects; entry; entry = entry->next) ++n;
  *count = n;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSystemTaskManager::GetObjects(U32 count, IFXBaseInterface** objects) {
  if (!objects) return IFX_E_NULL_ARGUMENT;
  U32 listed = 0;
  GetObjectCount(&listed);
  // The count must match exactly, as it is the caller's word for the size of the array filled
  // below.
  if (count != listed) return IFX_E_OUT_OF_RANGE;
  // The newest object comes first, and the caller has to release each pointer.
  for (const ObjectEntry* entry = m_objects; entry; entry = entry->next) {
    *objects = entry->object.Get();
    (*objects++)->AddRef();
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSystemTaskManager::RemoveObject(IFXBaseInterface* object) {
  SchedulerHold hold(m_scheduler);
  if (!object) return IFX_E_NULL_ARGUMENT;
  ObjectEntry* removed = nullptr;
  for (ObjectEntry* entry = m_objects; entry;) {
    ObjectEntry* next = entry->next;
    if (IFXSameObject(entry->object.Get(), object)) {
      (entry->previous ? entry->previous->next : m_objects) = entry->next;
      if (entry->next) entry->next->previous = entry->previous;
      // The link now serves a private list. Entries are freed after the walk, since releasing an
      // object may call back and change m_objects.
      entry->next = removed;
      removed = entry;
    }
    entry = next;
  }
  if (!removed) return IFX_E_TASK_REGISTERED;
  while (removed) {
    ObjectEntry* next = removed->next;
    DeleteSchedulerNode(removed);
    removed = next;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXSystemTaskManager::AddContactTask(U32 countLimit, IFXTask* task, IFXModel* model,
                                                std::uintptr_t value, U32* handle) {
  if (!task) return IFX_E_NULL_ARGUMENT;
  TaskEntry* entry = m_list.Take();
  if (!entry) return IFX_E_NO_MEMORY;
  // The model is stored as the entry's object. Without one, the task answers contacts of any pair.
  const IFXRESULT result = entry->Initialize(kContactEntry, m_scheduler.TakeHandle(), task, model, value);
  if (IFXFAILURE(result)) {
    m_list.Discard(entry);
    return result;
  }
  entry->countLimit = countLimit;
  m_list.Append(entry);
  if (handle) *handle = entry->handle;
  return IFX_SUCCESS;
}

IFXRESULT CIFXSystemTaskManager::RemoveTask(U32 handle) {
  SchedulerHold hold(m_scheduler);
  return m_list.Remove(handle);
}

// Takes over the caller's reference instead of adding one. The new object is in place before the
// old one is released, so a callback from that release already sees it.
IFXRESULT CIFXSystemTaskManager::SetUserObject(IFXBaseInterface* object) {
  SchedulerHold hold(m_scheduler);
  if (IFXBaseInterface* previous = std::exchange(m_userObject, object)) previous->Release();
  return IFX_SUCCESS;
}

// Hands the pointer out without a reference, unlike GetObjects.
IFXRESULT CIFXSystemTaskManager::GetUserObject(IFXBaseInterface** object) {
  if (!object) return IFX_E_NULL_ARGUMENT;
  *object = m_userObject;
  return IFX_SUCCESS;
}

void CIFXSystemTaskManager::RunContactTasks(IFXModelPair* pair, IFXModel* model, IFXModel* object, bool swap,
                                            IFXRESULT* failure) {
  // The failure is shared by the three calls in DispatchContact, so one failed task also keeps the
  // tasks of the later calls from running.
  for (TaskEntry* entry = m_list.Head(); entry && IFXSUCCESS(*failure); entry = entry->next) {
    if (!entry->Dispatchable()) continue;
    // With a model, only the tasks bound to it pass; with null, only those bound to no model.
    if (model ? !IFXSameObject(entry->object.Get(), model) : entry->object != nullptr) continue;
    ContactMessage contact;
    contact.kind = kContactMessageKind;
    contact.pair = pair;
    U32 response = 0;  // the task's own answer; the pair's response words decide
    if (swap) pair->SetSwapped(1);
    // The task receives the address of a local, which it may use only until Execute returns.
    const IFXRESULT result =
        m_scheduler.ExecuteEntry(*entry, &contact, object, reinterpret_cast<std::uintptr_t>(&response));
    // Set back after each task, so that the next task and ApplyResponses find the pair in its own
    // order.
    if (swap) pair->SetSwapped(0);
    // A failed run counts towards the limit as well.
    entry->CountExecution();
    if (IFXFAILURE(result)) *failure = result;
  }
}

IFXRESULT CIFXSystemTaskManager::ApplyResponses(IFXModelPair* pair, IFXModel* first, IFXModel* second) {
  U32 hold[2] = {0, 0};
  U32 response[2] = {0, 0};
  IFXRESULT result = GetHoldFlag(first, &hold[0]);
  if (IFXSUCCESS(result)) result = GetHoldFlag(second, &hold[1]);
  if (IFXSUCCESS(result)) result = pair->GetResponse(0, &response[0]);
  if (IFXSUCCESS(result)) result = pair->GetResponse(1, &response[1]);
  if (IFXFAILURE(result)) return result;
  for (U32 i = 0; i < 2; ++i) {
    if (hold[i]) response[i] = 0;  // a holding model is never moved
  }
  // With responses 1 and 1 and a hold on the second model, the loop leaves 1 and 0, and only model
  // 0 is moved.
  if (response[0] && response[1]) return pair->ApplyTransforms();
  if (response[0]) return pair->ApplyTransform(0);
  if (response[1]) return pair->ApplyTransform(1);
  return result;
}

IFXRESULT CIFXSystemTaskManager::DispatchContact(U32 stepTime, IFXModelPair* pair) {
  SchedulerHold hold(m_scheduler);
  // Set before the pair is looked at, so a call without a pair only moves the time.
  m_scheduler.Clock().SetStepTime(stepTime);
  if (!pair) return IFX_SUCCESS;
  IFXModel* first = nullptr;
  IFXModel* second = nullptr;
  const IFXRESULT result = pair->GetModels(&first, &second);
  if (IFXFAILURE(result)) return result;
  // Kept for the length of the tasks, which may drop the pair or its models.
  const IFXPtr<IFXModelPair> heldPair(pair);
  const IFXPtr<IFXModel> heldFirst(first);
  const IFXPtr<IFXModel> heldSecond(second);
  IFXRESULT failure = IFX_SUCCESS;
  RunContactTasks(pair, first, first, false, &failure);
  RunContactTasks(pair, second, second, true, &failure);
  RunContactTasks(pair, nullptr, first, false, &failure);
  // Left until the three walks are over, as they follow the links of these entries.
  m_list.Compact();
  // The responses are applied even when a task has failed; the task's failure is then the one
  // returned.
  const IFXRESULT applied = ApplyResponses(pair, first, second);
  return IFXFAILURE(failure) ? failure : applied;
}

void CIFXSystemTaskManager::ReleaseObjects() {
  // The list is detached first, so a callback from a released object finds it empty and not half
  // freed.
  ObjectEntry* objects = std::exchange(m_objects, nullptr);
  while (objects) {
    ObjectEntry* next = objects->next;
    DeleteSchedulerNode(objects);
    objects = next;
  }
}

void CIFXSystemTaskManager::Clear() {
  m_list.Clear();
  ReleaseObjects();
  // The member is null before the release, so a callback cannot fetch the object that is going
  // away.
  if (IFXBaseInterface* user = std::exchange(m_userObject, nullptr)) user->Release();
}

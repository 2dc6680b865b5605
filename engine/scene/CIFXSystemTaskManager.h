#pragma once
// The scheduler's system tasks: the collision step of every simulation step,
// the contact tasks of models that touch, the host's object list and user
// object. Embedded in CIFXScheduler.

#include "IFXModelGroup.h"
#include "IFXPtr.h"
#include "IFXSystemTaskManager.h"
#include "SchedulerTaskManager.h"
#include "TaskEntryList.h"

class CIFXScheduler;
class IFXNode;

class CIFXSystemTaskManager final : public SchedulerTaskManager<IFXSystemTaskManager> {
 public:
  CIFXSystemTaskManager(CIFXScheduler& scheduler, IFXBaseInterface& owner)
      : SchedulerTaskManager(owner), m_scheduler(scheduler) {}
  ~CIFXSystemTaskManager();

  IFXRESULT Prepare() override;
  IFXRESULT AddObject(IFXBaseInterface* object) override;
  IFXRESULT GetObjectCount(U32* count) override;
  IFXRESULT GetObjects(U32 count, IFXBaseInterface** objects) override;
  IFXRESULT AddContactTask(U32 countLimit, IFXTask* task, IFXModel* model, std::uintptr_t value,
                           U32* handle) override;
  IFXRESULT RemoveObject(IFXBaseInterface* object) override;
  IFXRESULT RemoveTask(U32 handle) override;
  IFXRESULT SetUserObject(IFXBaseInterface* object) override;
  IFXRESULT GetUserObject(IFXBaseInterface** object) override;
  IFXRESULT DispatchContact(U32 stepTime, IFXModelPair* pair) override;

  // The World node's model group steps its models to step.stepTime, which
  // then becomes the clock's step time. A scene without collision models
  // only moves the step time. The first failure, the step time unchanged.
  IFXRESULT RunCollisionStep(const SimulationStep& step);
  // Frees the contact tasks and releases the listed objects and the user
  // object.
  void Clear();

 private:
  struct ObjectEntry {
    IFXPtr<IFXBaseInterface> object;
    ObjectEntry* next = nullptr;
    ObjectEntry* previous = nullptr;
  };

  // The scene graph's node-palette entry 0.
  IFXRESULT GetWorldNode(IFXPtr<IFXNode>& world);
  // Runs the contact tasks registered for `model` (null: those registered
  // without a model) with `object` as the task's object, the pair swapped
  // during each execution when `swap` is set. Nothing runs once *failure
  // holds a failure; the first one is kept there.
  void RunContactTasks(IFXModelPair* pair, IFXModel* model, IFXModel* object, bool swap, IFXRESULT* failure);
  // The responses of a pair, less those of holding models, applied.
  IFXRESULT ApplyResponses(IFXModelPair* pair, IFXModel* first, IFXModel* second);
  void ReleaseObjects();

  CIFXScheduler& m_scheduler;
  TaskEntryList m_list;
  ObjectEntry* m_objects = nullptr;  // newest first
  IFXBaseInterface* m_userObject = nullptr;  // holds the caller's reference
};

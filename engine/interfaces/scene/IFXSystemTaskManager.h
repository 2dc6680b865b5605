#pragma once
// The scheduler's system tasks: the scene's collision step, the contact
// tasks of models that touch, a list of objects and one user object for the
// host. Reached through IFXScheduler::GetSystemTaskManager; its
// QueryInterface answers only IFXBaseInterface.

#include <cstdint>

#include "IFXBaseInterface.h"

class IFXModel;
class IFXModelPair;
class IFXTask;

class IFXSystemTaskManager : public IFXBaseInterface {
 public:
  // Has the World node gather the scene's collision models into its model
  // group; that call's result unchanged (IFX_W_NO_COLLISION_MODEL when no
  // model takes part). IFX_E_NOT_SET_UP before the scheduler is
  // initialised.
  virtual IFXRESULT Prepare() = 0;
  // Lists the object at the head, with a reference. IFX_E_NULL_ARGUMENT,
  // IFX_E_TASK_REGISTERED (already listed), IFX_E_NO_MEMORY.
  virtual IFXRESULT AddObject(IFXBaseInterface* object) = 0;
  // IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetObjectCount(U32* count) = 0;
  // Fills `objects` newest first, each with a reference. IFX_E_NULL_ARGUMENT,
  // IFX_E_OUT_OF_RANGE (count other than the list's).
  virtual IFXRESULT GetObjects(U32 count, IFXBaseInterface** objects) = 0;
  // A contact task for one model (null: for every pair in contact).
  // IFX_E_NULL_ARGUMENT (task), IFX_E_NO_MEMORY.
  virtual IFXRESULT AddContactTask(U32 countLimit, IFXTask* task, IFXModel* model, std::uintptr_t value,
                                   U32* handle) = 0;
  // Removes every listing of the object. IFX_E_NULL_ARGUMENT,
  // IFX_E_TASK_REGISTERED (list empty or object absent).
  virtual IFXRESULT RemoveObject(IFXBaseInterface* object) = 0;
  // IFX_E_NO_TASK.
  virtual IFXRESULT RemoveTask(U32 handle) = 0;
  // Releases the object held before and takes over the caller's reference
  // on the new one (null allowed). IFX_SUCCESS.
  virtual IFXRESULT SetUserObject(IFXBaseInterface* object) = 0;
  // No reference. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetUserObject(IFXBaseInterface** object) = 0;
  // Moves the clock's step time to `stepTime` (while it runs); with a pair,
  // runs the contact tasks of its models and applies the pair's responses.
  // The first failing task's result, else the last response call's result;
  // IFX_E_NOT_SET_UP for a model without collision object.
  virtual IFXRESULT DispatchContact(U32 stepTime, IFXModelPair* pair) = 0;
};

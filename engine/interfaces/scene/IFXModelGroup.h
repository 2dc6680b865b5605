#pragma once
// The broad phase of play-time collision that every node owns: the models of
// the node's subtree that carry a collision object, moved, swept pair by pair
// over one simulation step, the touching pairs recorded in a pair list and
// handed to the scheduler's contact dispatch in order of contact time.

#include "IFXBaseInterface.h"

class IFXModel;
class IFXModelPairList;
class IFXScheduler;
class IFXSystemTaskManager;

inline constexpr IFXIID IID_IFXModelGroup{"79efb235-0059-11d4-94ce-00a0c9a0fbae"};
// A second identifier answered with the same operations.
inline constexpr IFXIID IID_IFXModelGroupAlias{"b800cf32-0043-11d4-94ce-00a0c9a0fbae"};

// One simulation step, as the scheduler's collision step hands it to the
// World node's model group: the models move from the previous simulation
// time to the step time; the pairs that touch go to the system task
// manager's DispatchContact.
struct SimulationStep {
  IFXScheduler* scheduler = nullptr;
  IFXSystemTaskManager* systemTaskManager = nullptr;
  U32 stepTime = 0;
  U32 previousSimulationTime = 0;
  U32 simulationTime = 0;
};

class IFXModelGroup : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXModelGroup;

  // The models whose collision object exists and is enabled.
  virtual U32 CountEnabledModels() = 0;
  // IFX_E_NULL_ARGUMENT when `second` is null; nothing else.
  virtual IFXRESULT CheckArguments(U32 first, const void* second) = 0;
  // Hands every model's world matrix to its collision object as its current
  // transform, last model first. IFX_E_NOT_SET_UP for a model without one.
  virtual IFXRESULT BeginStep() = 0;
  // Sweeps every pair of models over [previousTime, stepTime] (ms) and
  // records the pairs that touch in `pairs`. IFX_E_NULL_ARGUMENT,
  // IFX_E_NOT_SET_UP (a model without collision object, attached object or
  // collision tree), the contact computation's failure.
  virtual IFXRESULT Sweep(IFXModelPairList* pairs, F32 previousTime, F32 stepTime) = 0;
  // Makes each collision object's transform the model's new matrix and
  // activates new objects, last model first. IFX_E_NOT_SET_UP.
  virtual IFXRESULT EndStep() = 0;
  // Takes the array and its count (neither copied nor referenced: the node
  // that gathered them keeps them). IFX_E_NULL_ARGUMENT for a null array
  // (nothing changes), IFX_E_GENERAL for a count of 0.
  virtual IFXRESULT SetModels(IFXModel** models, U32 count) = 0;
  // The collision step over the group's models; the first failure.
  virtual IFXRESULT Collide(const SimulationStep* step) = 0;
};

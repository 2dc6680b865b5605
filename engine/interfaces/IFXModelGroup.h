#pragma once
// The broad phase of play-time collision that every node owns. Only the
// operations the nodes and the scheduler call are declared here; the rest
// comes with the component.

#include "IFXBaseInterface.h"

class IFXModel;
class IFXScheduler;
class IFXSystemTaskManager;

inline constexpr IFXIID IID_IFXModelGroup{"79efb235-0059-11d4-94ce-00a0c9a0fbae"};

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

  // Takes the array and its count (neither copied nor referenced: the node
  // that gathered them keeps them). IFX_E_NULL_ARGUMENT for a null array
  // (nothing changes), IFX_E_GENERAL for a count of 0.
  virtual IFXRESULT SetModels(IFXModel** models, U32 count) = 0;
  // The collision step over the group's models; the first failure.
  virtual IFXRESULT Collide(const SimulationStep* step) = 0;
};

#pragma once
// The broad phase of play-time collision every node owns: the node's
// gathering hands it the collision models of its subtree (an array it keeps
// and reuses), and the scheduler's collision step calls the World node's
// group once per simulation step.

#include "IFXComponent.h"
#include "IFXModelGroup.h"
#include "Matrix4x4.h"
#include "Vector3.h"

class CollisionTree;
class IFXCollisionObject;
class IFXModelPairList;
class IFXSceneGraph;

class CIFXModelGroup final : public IFXComponent<CIFXModelGroup, IFXModelGroup> {
 public:
  // A model that moves more than this many sphere diameters (squared
  // quotients above it included) is swept in this many sub-steps.
  static constexpr U32 kMaxSubSteps = 1024;

  void* QueryOther(const IFXIID& iid);

  U32 CountEnabledModels() override;
  IFXRESULT CheckArguments(U32 first, const void* second) override;
  IFXRESULT BeginStep() override;
  IFXRESULT Sweep(IFXModelPairList* pairs, F32 previousTime, F32 stepTime) override;
  IFXRESULT EndStep() override;
  IFXRESULT SetModels(IFXModel** models, U32 count) override;
  IFXRESULT Collide(const SimulationStep* step) override;

  // The sub-step count for a move of squared length `squaredMove` by a
  // sphere of radius `radius`: ceil(|d|^2 / (2r)^2) in double, at most
  // kMaxSubSteps (a quotient that is not finite included), at least 1.
  static U32 SubStepCount(F64 squaredMove, F64 radius);

 private:
  // What the sweep reads of one model.
  struct Mover {
    IFXModel* model = nullptr;
    IFXCollisionObject* object = nullptr;
    CollisionTree* tree = nullptr;
    F32 radius = 0.0f;
    U32 kind = 0;
    U32 hold = 0;
    Matrix4x4 previous;
    Matrix4x4 current;
    Vector3 centre;
    F32 squaredMove = 0.0f;
  };

  // IFX_SUCCESS with *taking false for a model that is passed over.
  IFXRESULT ReadMover(IFXModel* model, Mover& mover, bool* taking);
  IFXRESULT SweepPair(IFXModelPairList& pairs, const Mover& a, const Mover& b, U32 subSteps, F32 previousTime,
                      F32 stepTime);
  IFXRESULT Narrow(IFXModelPairList& pairs, const Mover& a, const Mover& b, const Matrix4x4* previous,
                   const Matrix4x4* current, F32 start, F32 end, bool* contact);
  IFXRESULT PreparePairList(const SimulationStep& step, IFXModelPairList** pairs);
  IFXRESULT FullResolution(IFXSceneGraph& sceneGraph);
  IFXRESULT DispatchPairs(const SimulationStep& step, IFXModelPairList& pairs);

  IFXModel** m_models = nullptr;
  U32 m_count = 0;
};

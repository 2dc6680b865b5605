#pragma once
// The scheduler task of a skeleton parameter: at each turn it has the
// parameter's modifier update the parameter's node. It holds the parameter
// without a reference; the parameter removes the task before it goes.

#include "IFXComponent.h"
#include "IFXTask.h"

class IFXSkeletonModifierParam;

class SkeletonTask final : public IFXComponent<SkeletonTask, IFXTask> {
 public:
  explicit SkeletonTask(IFXSkeletonModifierParam* param) : m_param(param) {}
  // The modifier's UpdateFromTask, or the failure of finding the modifier.
  IFXRESULT Execute(SchedulerMessage* message, IFXBaseInterface* object, std::uintptr_t value,
                    IFXScheduler* scheduler) override;
  void Forget() { m_param = nullptr; }

 private:
  IFXSkeletonModifierParam* m_param;
};

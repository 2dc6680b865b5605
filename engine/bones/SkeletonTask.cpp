/*
 * Runs one scheduler turn: it finds the modifier attached to the parameter, directly or through
 * its key-frame interface, and has it update the parameter's model; with no parameter or attached
 * object it succeeds without doing anything.
 */
#include "SkeletonTask.h"

#include "IFXPtr.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"

IFXRESULT SkeletonTask::Execute(SchedulerMessage*, IFXBaseInterface*, std::uintptr_t, IFXScheduler*) {
  if (!m_param) return IFX_SUCCESS;
  IFXBaseInterface* attached = m_param->GetAttachedObject();
  if (!attached) return IFX_SUCCESS;
  IFXPtr<IFXSkeletonModifier> modifier;
  IFXRESULT result = IFXQuery(attached, modifier);
  if (IFXFAILURE(result)) {
    IFXPtr<IFXKeyFrameModifier> keyFrame;
    result = IFXQuery(attached, keyFrame);
    if (IFXFAILURE(result)) return result;
    modifier = IFXPtr<IFXSkeletonModifier>(keyFrame.Get());
  }
  return modifier->UpdateFromTask(m_param->GetModel(), m_param);
}

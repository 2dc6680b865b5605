/*
 * Turns one modifier parameter into one block of the first kind it answers to. AddEntry tries the
 * interfaces in a fixed order and passes the match to its Write method, which builds the fields in
 * a callback given to ProduceBlock. Key-frame and skeleton parameters share WriteSkeleton, whose
 * flags record the key-frame mode and whose motion records come from WriteMotion.
 */
#include "CIFXWriterModifierParam.h"

#include "IFXMRMGeneratorParam.h"
#include "IFXPhysicsModifierParam.h"
#include "IFXSkeletonMixer.h"
#include "IFXSkeletonModifierParam.h"
#include "KitString.h"
#include "Matrix4x4.h"

IFXRESULT CIFXWriterModifierParam_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterModifierParam>(iid, out);
}

namespace {

// A kind whose encoder answers IFX_E_NOT_SUPPORTED is still written as far
// as the writer is concerned.
IFXRESULT KindResult(IFXRESULT result) { return result == IFX_E_NOT_SUPPORTED ? IFX_SUCCESS : result; }

// One motion record; a missing entry makes the block's result
// IFX_E_NOT_SET_UP and ends it.
void WriteMotion(BlockFields& fields, IFXSkeletonMixer* entry) {
  // The queue loop passes null after a failure; leaving here keeps that from being reported as a
  // missing entry.
  if (!fields.Ok()) return;
  if (entry == nullptr) {
    fields.Check(IFX_E_NOT_SET_UP);
    return;
  }
  KitString motionName;
  fields.Check(entry->GetName(&motionName));
  // A motion that both loops and syncs gets 0x01 | 0x02 = 0x03.
  const U32 flags = (entry->GetLoop() != 0 ? CIFXWriterModifierParam::kMotionLoops : 0u) |
                    (entry->GetSync() != 0 ? CIFXWriterModifierParam::kMotionSyncs : 0u);
  fields.StringField(motionName).U8Field(flags).F32Field(entry->GetStartTime()).F32Field(entry->GetTimeScale());
}

}  // namespace

IFXRESULT CIFXWriterModifierParam::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  const IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  // The order decides for a parameter that answers several interfaces: the first match is written
  // and the rest are not tried.
  if (IFXPtr<IFXMRMGeneratorParam> param; IFXSUCCESS(IFXQuery(resource, param))) {
    return KindResult(WriteMRMGenerator(*param, *name));
  }
  if (IFXPtr<IFXKeyFrameModifierParam> param; IFXSUCCESS(IFXQuery(resource, param))) {
    return KindResult(WriteSkeleton(*param, *name));
  }
  if (IFXPtr<IFXSkeletonModifierParam> param; IFXSUCCESS(IFXQuery(resource, param))) {
    return KindResult(WriteSkeleton(*param, *name));
  }
  if (IFXPtr<IFXPhysicsModifierParam> param; IFXSUCCESS(IFXQuery(resource, param))) {
    return KindResult(WritePhysics(*param, *name));
  }
  // Not passed through KindResult, so a parameter of none of these kinds is reported, while
  // IFX_E_NOT_SUPPORTED from one of the Write methods is not.
  return IFX_E_NOT_SUPPORTED;
}

IFXRESULT CIFXWriterModifierParam::WriteMRMGenerator(IFXMRMGeneratorParam& param, const KitString& name) {
  return ProduceBlock(kMRMGeneratorParamBlockType, [&](BlockFields& fields) {
    U32 word = 0;
    F32 settings[IFXMRMGeneratorParam::kSettingCount] = {0.0f, 0.0f};
    fields.StringField(name);
    if (fields.Ok()) fields.Check(param.GetWordSetting(&word));
    // Stops at the first failed getter; settings not read stay 0.0.
    for (U32 i = 0; i < IFXMRMGeneratorParam::kSettingCount && fields.Ok(); ++i) {
      fields.Check(param.GetSetting(i, &settings[i]));
    }
    fields.U32Field(word).F32Fields(settings, IFXMRMGeneratorParam::kSettingCount);
  });
}

IFXRESULT CIFXWriterModifierParam::WriteSkeleton(IFXSkeletonModifierParam& param, const KitString& name) {
  return ProduceBlock(kSkeletonModifierParamBlockType, [&](BlockFields& fields) {
    // A parameter that is playing in key-frame mode, with the other two off, gives 0x01 | 0x04 =
    // 0x05.
    const U32 flags = (param.GetPlaying() != 0 ? kPlaying : 0u) |
                      (param.GetDiscardDisplacement() != 0 ? kDiscardDisplacement : 0u) |
                      (param.IsKeyFrameMode() ? kKeyFrameMode : 0u) | (param.GetSetting35Flag() != 0 ? kSetting35 : 0u);
    // Read once, so that the count in the block equals the number of records the loop goes
    // through: for 3 it visits entries 2, 1 and 0.
    const U32 count = param.GetMotionCount();
    fields.StringField(name).U8Field(flags).F32Field(param.GetPlayRate()).U32Field(count);
    // Entry k counts from the newest: the oldest is written first.
    for (U32 k = count; k-- > 0;) WriteMotion(fields, fields.Ok() ? param.GetQueueEntry(k) : nullptr);
    fields.F32Field(param.GetBlendTime()).U32Field(param.GetOptionMask()).U32Field(param.GetOptionBits());
  });
}

IFXRESULT CIFXWriterModifierParam::WritePhysics(IFXPhysicsModifierParam& param, const KitString& name) {
  return ProduceBlock(kPhysicsModifierParamBlockType, [&](BlockFields& fields) {
    U32 switches = 0;
    for (U32 i = 0; i < IFXPhysicsModifierParam::kSwitchCount && fields.Ok(); ++i) {
      U32 value = 0;
      fields.Check(param.GetSwitch(i, &value));
      // Only a value of exactly 1 sets bit i: a 1 from switch 1 adds 0x02, a 2 from it adds
      // nothing.
      if (value == 1) switches |= 1u << i;
    }
    U32 word = 0;
    Matrix4x4 transform;
    if (fields.Ok()) fields.Check(param.GetWordSetting(&word));
    if (fields.Ok()) fields.Check(param.GetTransform(&transform));
    fields.StringField(name).U32Field(switches).U32Field(word).F32Fields(transform.m, 16);
  });
}

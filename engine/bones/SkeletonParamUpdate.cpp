// The skeleton parameter's step on the clock: the history's expiry, the
// entries' time offsets, the current motion's end and loop passes with the
// root's displacement carried from pass to pass, the motion events, and the
// pose hand-over when the current motion changes.

#include <algorithm>
#include <cmath>

#include "BoneNode.h"
#include "BonesSettings.h"
#include "CIFXSkeletonModifierParam.h"
#include "CatchNoMemory.h"
#include "Character.h"
#include "IFXMessageTaskManager.h"
#include "IFXNode.h"
#include "IFXSceneGraph.h"
#include "KitString.h"
#include "MotionMixer.h"
#include "SchedulerMessage.h"

using namespace bones;

namespace {

// Measured on the clock against an entry's time offset, in either direction.
constexpr F32 kHistoryKept = 20.0f;
constexpr F32 kLoopSlack = 0.001f;

// An entry's local time is the clock minus this offset, so a larger offset puts the motion further
// back.
F32 Offset(IFXSkeletonMixer& entry) {
  F32 offset = 0.0f;
  entry.GetMotionMixer()->GetTimeOffset(&offset);
  return offset;
}

// [a, b] of the entry: its motion's span cut to its local start and clip end.
void Span(IFXSkeletonMixer& entry, F32& a, F32& b) {
  F32 first = 0.0f;
  F32 last = 0.0f;
  if (IFXFAILURE(entry.GetTimeRange(&first, &last))) first = last = 0.0f;
  a = std::max(first, entry.GetLocalStart());
  b = entry.GetClipEnd() < 0.0f ? last : entry.GetClipEnd();
  if (a > b) std::swap(a, b);
}

// The rotation whose Euler angles take x, y, z from `chosen` where `bits`
// (1, 2, 4) say so and from `other` elsewhere; all three bits: `chosen`,
// none: `other`.
Quaternion MixRotation(const Quaternion& chosen, const Quaternion& other, U32 bits) {
  if (bits == 7) return chosen;
  if (bits == 0) return other;
  // The mix is made on Euler angles, so it depends on their axis order; the two cases above return
  // the quaternion as it is and avoid the conversion.
  Vector3 a = chosen.ToEulerAngles();
  Vector3 b = other.ToEulerAngles();
  for (U32 axis = 0; axis < 3; ++axis) {
    if ((bits >> axis) & 1) b[axis] = a[axis];
  }
  Quaternion out;
  out.FromEulerAngles(b);
  return out;
}

}  // namespace

void CIFXSkeletonModifierParam::PostEvent(U32 code, IFXSkeletonMixer& entry, F32 localTime) {
  IFXSkeletonModifier* modifier = GetSkeletonModifier(true);
  IFXPtr<IFXMessageTaskManager> messages;
  // Without a modifier or a task manager the event is dropped silently, and callers still mark it
  // as posted.
  if (!modifier || IFXFAILURE(modifier->GetTimedTaskManager(messages.ReceiveTyped()))) return;
  NamedMessage message;
  message.kind = kNamedMessageKind;
  message.size = sizeof(NamedMessage);
  message.id = code;
  message.target = m_model;
  KitString name;
  entry.GetName(&name);
  name.ToSharedString(&message.name);
  message.time = localTime;
  messages->PostMessage(&message);
}

// Started entries advance at the play rate times their own rate; the rest
// stand still against the clock.
void CIFXSkeletonModifierParam::AdvanceEntries(F32 now, F32 elapsed, bool playing) {
  for (MotionQueue* queue : {&m_history, &m_queue}) {
    for (U32 i = 0; i < queue->Count(); ++i) {
      IFXSkeletonMixer* entry = queue->Entry(i);
      F32 weight = 1.0f;
      // Local time is clock minus offset, so moving the offset by (1 - rate) x elapsed moves local
      // time by rate x elapsed. A play rate of 2 with an entry rate of 0.25 gives a weight of 0.5:
      // over 0.1 of clock time the offset and the local time each move by 0.05. A weight of 1
      // freezes the local time.
      if (playing && entry->GetStarted()) weight = 1.0f - m_playRate * entry->GetTimeScale();
      entry->GetMotionMixer()->AddTimeOffset(weight * elapsed);
    }
  }
  MotionMixer* active = nullptr;
  m_manager->GetMotionMixer(false, &active);
  for (U32 i = 1; i < m_queue.Count(); ++i) {
    IFXSkeletonMixer* entry = m_queue.Entry(i);
    if (entry->GetMotionMixer() == active || !entry->GetStarted()) continue;
    // A waiting entry that the manager no longer plays is put back to not started, with its offset
    // kept relative to the clock. When StartEntry later adds the time base again, the motion goes
    // on from the local time it had; a synchronised entry takes its place from the phase instead.
    entry->GetStartTime() = entry->GetSync() ? 0.0f : Offset(*entry) - now;
    entry->GetStarted() = 0;
  }
}

// One pass over queue entry `index`; 1 when it is a motion that reached its
// end.
U32 CIFXSkeletonModifierParam::StepEntry(U32 index, F32 now, bool playing) {
  IFXSkeletonMixer& entry = *m_queue.Entry(index);
  MotionMixer* mixer = entry.GetMotionMixer();
  F32 a = 0.0f;
  F32 b = 0.0f;
  Span(entry, a, b);
  const F32 duration = b - a;
  const F32 local = now - Offset(entry);
  if (!m_hold[0] && !m_hold[1] && playing && entry.GetState() == kMixerStarted) {
    // Leaving the started state here makes the start event go out once per start. The posted flag
    // is what later allows the matching end event.
    entry.GetState() = kMixerIdle;
    PostEvent(kMotionStarted, entry, local);
    entry.GetStartEventPosted() = 1;
  }
  // The phase is the part of the span already played, which StartEntry uses to line up a
  // synchronised entry. It is 0 for other entries and for an empty span.
  m_phase = entry.GetSync() && duration != 0.0f ? (local - a) / duration : 0.0f;
  // With another entry waiting, the end is reported a blend time early so that the two motions can
  // overlap. For a clip ending at 2 with a blend time of 0.5, the end is reported once local time
  // passes 1.5. The blend stays below the whole duration by the slack.
  F32 blend = m_queue.Count() >= 2 ? m_blendTime : 0.0f;
  blend = std::min(blend, duration - kLoopSlack);
  const F32 rate = m_playRate * entry.GetTimeScale();
  U32 ended = 0;
  if (!entry.GetLoop()) {
    if (rate > 0.0f && local > b - blend) {
      if (!m_hold[0]) ended = 1;
      // Pins the local time to the end of the clip, as now - (now - b) = b, so the last pose
      // stays. The backward case pins it to the start in the same way.
      if (local > b) mixer->SetTimeOffset(now - b);
    } else if (rate < 0.0f && local < a + blend) {
      if (!m_hold[0]) ended = 1;
      if (local < a) mixer->SetTimeOffset(now - a);
    }
    return ended;
  }
  if (m_hold[0]) return 0;
  if (local > b + kLoopSlack || local < a - kLoopSlack) {
    // A span this short cannot be divided into passes, so the offset is set to the clock and the
    // local time becomes 0.
    if (duration <= kLoopSlack) {
      mixer->SetTimeOffset(now);
      return 0;
    }
    const bool past = local > b;
    // Counts the whole passes that bring local time back into the span. For 0 to 2, a local time
    // of 5 gives trunc(3 / 2) + 1 = 2 and ends at 1; a local time of -0.5 gives trunc(-0.25 -
    // 0.99999) = -1 and ends at 1.5.
    const F32 n = past ? std::trunc((local - b) / duration) + 1.0f : std::trunc((local - a) / duration - 0.99999f);
    mixer->AddTimeOffset(n * duration);
    // The phase was taken before the wrap, so the passes come off it too: 2.5 less 2 leaves 0.5.
    m_phase -= n;
    if (!m_hold[1] && (past || n < 0.0f)) CarryDisplacement(index, past ? a : b, past ? b : a);
  }
  return 0;
}

// Returns 1 when a motion that does not loop has reached its end, which makes EvaluateParam run
// another pass. The offsets are advanced before the entries are stepped, because StepEntry works
// out local times from them. While either hold is set, history entries are not dropped and no
// start or end events are posted.
U32 CIFXSkeletonModifierParam::Update() {
  if (!m_manager) return 0;
  const F32 now = Clock();
  const F32 elapsed = now - m_timeBase;
  bool playing = m_playing != 0;
  if (playing && m_sceneGraph) {
    I32 option = 0;
    if (IFXSUCCESS(m_sceneGraph->GetSceneOption(&option))) playing = option != 0;
  }
  const bool held = m_hold[0] || m_hold[1];
  while (!held && m_history.Count() > 0) {
    IFXSkeletonMixer* oldest = m_history.Oldest();
    const F32 offset = Offset(*oldest);
    // The oldest entry is tested first, and the first one still recent enough ends the search. The
    // end event of a superseded motion goes out before its entry is popped, since the event needs
    // the entry's name.
    if (std::fabs(now - offset) <= kHistoryKept) break;
    if (oldest->GetState() == kMixerSuperseded && oldest->GetStartEventPosted()) {
      PostEvent(kMotionEnded, *oldest, now - offset);
      oldest->GetStartEventPosted() = 0;
    }
    m_manager->ForgetMotion(oldest->GetMotionMixer());
    m_history.Pop(true);
  }
  if (!playing) {
    F32 paused = 0.0f;
    m_manager->GetFloat(kBlendStart, &paused);
    // While playing is stopped, the blend's start moves along with the clock, so a cross-fade does
    // not run on during a pause.
    m_manager->SetFloat(kBlendStart, paused + elapsed);
  }
  AdvanceEntries(now, elapsed, playing);

  U32 ended = 0;
  for (U32 pass = 0; pass < 2 && pass < m_queue.Count(); ++pass) {
    // At most two entries are stepped, and the second only when the newest one loops.
    if (pass == 1 && !m_queue.Newest()->GetLoop()) break;
    ended |= StepEntry(pass, now, playing);
  }
  // Removal takes two calls: the one that sees the end sets the toggle, and the next one clears it
  // and removes motion 0. The pass between them still shows the final pose. With hold 1 set,
  // neither step happens.
  if ((ended || m_toggle) && !m_hold[1]) {
    if (m_toggle) {
      m_toggle = 0;
      RemoveMotion(0);
    } else {
      m_toggle = 1;
    }
  }
  MotionMixer* current = nullptr;
  m_manager->GetMotionMixer(false, &current);
  for (U32 i = 0; !m_hold[0] && !m_hold[1] && i < m_queue.Count(); ++i) {
    IFXSkeletonMixer* entry = m_queue.Entry(i);
    // The motion the manager is playing is passed over even when superseded; its end event waits
    // until the manager has moved on to another.
    if (entry->GetMotionMixer() == current || entry->GetState() != kMixerSuperseded) continue;
    entry->GetState() = kMixerIdle;
    if (entry->GetStartEventPosted()) {
      PostEvent(kMotionEnded, *entry, now - Offset(*entry));
      entry->GetStartEventPosted() = 0;
    }
  }
  // Set last, because the next call measures its elapsed time from here and StartEntry places new
  // entries against it.
  m_timeBase = Clock();
  return ended;
}

// The root's motion over one loop pass of entry `index`, from t2 to t1:
// moves the node for the current entry, or tells the manager for the one
// fading out.
void CIFXSkeletonModifierParam::CarryDisplacement(U32 index, F32 t1, F32 t2) {
  IFXSkeletonMixer* entry = m_queue.Entry(index);
  if (!entry) return;
  MotionMixer* mixer = entry->GetMotionMixer();
  const F32 offset = Offset(*entry);
  Vector3 d1, d2, s1, s2;
  Quaternion q1, q2;
  // Both samples are taken before anything is changed, so a failed one leaves the node transform
  // and the manager as they were.
  if (IFXFAILURE(mixer->SampleBone(0, offset + t1, &d1, &q1, &s1)) ||
      IFXFAILURE(mixer->SampleBone(0, offset + t2, &d2, &q2, &s2))) {
    return;
  }
  const bool current = index == 0;
  Vector3 moved;
  for (U32 axis = 0; axis < 3; ++axis) {
    const bool carried = ((m_optionBits >> axis) & 1) != 0 && ((m_optionMask >> axis) & 1) == 0;
    // After a forward wrap t1 is the start of the span and t2 its end. A root that goes from x = 0
    // to x = 3 gives 0 - 3 = -3, the jump the wrap causes; axes that are not carried are left out.
    if (carried) moved[axis] = d1[axis] - d2[axis];
  }
  m_nodeTransform.EnsureDecomposition();
  Vector3 translation = m_nodeTransform.GetTranslation();
  Quaternion rotation = m_nodeTransform.GetRotation();
  Vector3 scale = m_nodeTransform.GetScale();
  if (current) {
    translation.Add(moved);
    m_manager->AddRootTranslation(moved, false);
  } else {
    Vector3 back;
    back.Subtract(moved);
    // The entry fading out gets the opposite change, and the flag true tells the manager which of
    // the two is meant. The node transform stays as it is in this case.
    m_manager->AddRootTranslation(back, true);
  }
  const U32 rotationBits = (m_optionBits >> 4) & 7;
  if (rotationBits != 0) {
    Quaternion back = q2;
    back.Conjugate();
    Quaternion turn;
    // q1 times the conjugate of q2 is the turn from the rotation at t2 to the one at t1.
    // MixRotation then drops the axes the options do not carry.
    turn.Product(q1, back);
    turn = MixRotation(turn, Quaternion{}, rotationBits);
    if (current) {
      m_manager->AddRootRotation(turn, false);
      rotation.PostMultiply(turn);
    } else {
      Quaternion reverse = turn;
      reverse.Conjugate();
      m_manager->AddRootRotation(reverse, true);
    }
  }
  Vector3 ratios{1.0f, 1.0f, 1.0f};
  for (U32 axis = 0; axis < 3; ++axis) {
    // A zero scale at t2 would divide by zero, so that axis keeps the ratio 1.
    if (((m_optionBits >> (axis + 8)) & 1) != 0 && s2[axis] != 0.0f) {
      ratios[axis] = s1[axis] / s2[axis];
    }
  }
  if (!current) {
    for (U32 axis = 0; axis < 3; ++axis) {
      F32& r = ratios[axis];
      // The opposite of a scale change is its reciprocal: scales of 2 at t1 and 4 at t2 give 0.5,
      // and 2 here. A ratio of 0 has no reciprocal and stays 0.
      r = r == 0.0f ? 0.0f : 1.0f / r;
    }
    m_manager->MultiplyRootScale(ratios, true);
    return;
  }
  m_manager->MultiplyRootScale(ratios, false);
  scale.MultiplyComponents(ratios);
  // Translation, rotation and scale were copied out beforehand, as the reset clears the record
  // they came from.
  m_nodeTransform.Reset();
  m_nodeTransform.SetTranslation(translation);
  m_nodeTransform.SetDecomposition(rotation, scale);
  m_nodeTransform.EnsureMatrix();
}

// Hands the pose over to the current motion: the node transform takes the
// parts of the motion's root pose the options carry, the manager is told the
// change, and a fresh parameter gets the modifier's initialising update.
IFXRESULT CIFXSkeletonModifierParam::PoseHandOver(bool /*blend*/) {
  if (!m_manager) return IFX_SUCCESS;
  Vector3 displacement;
  Quaternion rotation;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  bool sampled = true;
  m_nodeTransform.EnsureDecomposition();
  if (m_queue.Count() > 0) {
    // This hold lets Update bring the clock and offsets up to date without removing a motion,
    // posting events or carrying a loop's displacement. It is cleared before the result is tested,
    // so a failure does not leave it set.
    m_hold[1] = 1;
    const IFXRESULT stepped = CatchNoMemory([&] { Update(); });
    m_hold[1] = 0;
    if (IFXFAILURE(stepped)) return stepped;
    IFXSkeletonMixer* current = m_queue.Newest();
    if (!current || IFXFAILURE(current->GetMotionMixer()->SampleBone(0, m_timeBase, &displacement, &rotation, &scale))) {
      // Without a sample the node transform starts afresh, and the whole hand-over to the manager
      // below is skipped.
      m_nodeTransform.Reset();
      sampled = false;
    }
  } else {
    displacement = m_nodeTransform.GetTranslation();
    rotation = m_nodeTransform.GetRotation();
    scale = m_nodeTransform.GetScale();
    // With an empty queue the node keeps its present pose, which also becomes the base transform,
    // and the phase starts again from 0.
    m_baseTransform.CopyFrom(m_nodeTransform);
    m_phase = 0.0f;
  }
  if (sampled) {
    TransformRecord old;
    old.CopyFrom(m_nodeTransform);
    old.EnsureDecomposition();
    const Vector3 oldTranslation = old.GetTranslation();
    const Quaternion oldRotation = old.GetRotation();
    const Vector3 oldScale = old.GetScale();
    Vector3 target;
    Vector3 targetScale;
    for (U32 axis = 0; axis < 3; ++axis) {
      Vector3 node = oldTranslation;
      Vector3 sample = displacement;
      // The sample is used only on axes that the options carry and the mask leaves free, the same
      // rule as in ApplyOptions; the other axes keep the node's value.
      const bool carried = ((m_optionBits >> axis) & 1) != 0 && ((m_optionMask >> axis) & 1) == 0;
      target[axis] = carried ? sample[axis] : node[axis];
      Vector3 nodeScale = oldScale;
      targetScale[axis] = ((m_optionBits >> (axis + 8)) & 1) ? scale[axis] : nodeScale[axis];
    }
    const Quaternion targetRotation = MixRotation(rotation, oldRotation, (m_optionBits >> 4) & 7);
    Quaternion back = oldRotation;
    back.Conjugate();
    Quaternion turn;
    turn.Product(targetRotation, back);
    Vector3 turned;
    // The translation is turned by the change of rotation, but each axis with its translation bit
    // set takes the unturned value back. The option mask plays no part in this second choice.
    turn.RotateVector(target, turned);
    for (U32 axis = 0; axis < 3; ++axis) {
      if ((m_optionBits >> axis) & 1) turned[axis] = target[axis];
    }
    m_nodeTransform.Reset();
    m_nodeTransform.SetTranslation(turned);
    m_nodeTransform.SetDecomposition(targetRotation, targetScale);
    m_nodeTransform.EnsureMatrix();

    // The change from the old node transform to the new one.
    old.EnsureInverse();
    Matrix4x4 change;
    // The new transform times the inverse of the old one, so applying the change to the old
    // transform gives the new one.
    change.Multiply(m_nodeTransform.GetMatrix(), old.GetInverse());
    Vector3 changeTranslation;
    Matrix4x4 axes;
    Vector3 changeScale{1.0f, 1.0f, 1.0f};
    Quaternion changeRotation;
    if (change.DecomposeAxes(changeTranslation, axes, changeScale)) changeRotation.SetFromMatrix(axes);
    // Read from the matrix itself, so the translation holds even when the change could not be
    // split into axes and scale.
    changeTranslation = change.GetColumn(3);
    // The motion fading out takes the whole change and the current one starts from none, so the
    // two can be blended in the same frame. The flags mean the same as in CarryDisplacement.
    m_manager->SetRootTranslation(Vector3{}, false);
    m_manager->SetRootTranslation(changeTranslation, true);
    m_manager->SetRootRotation(changeRotation, true);
    m_manager->SetRootScale(changeScale, true);
    m_manager->SetRootRotation(Quaternion{}, false);
    m_manager->SetRootScale(Vector3{1.0f, 1.0f, 1.0f}, false);
  }
  // The modifier's initialising update can come back into this parameter's Update. This hold then
  // keeps StepEntry from reporting an end or wrapping a loop, and keeps events from being posted,
  // before the hand-over is complete.
  m_hold[0] = 1;
  IFXRESULT updated = IFX_SUCCESS;
  if (m_updateState == kParamNotInitialised) {
    if (IFXSkeletonModifier* modifier = GetSkeletonModifier(true)) updated = modifier->Update(true, m_model, this);
  }
  m_hold[0] = 0;
  // The first update's other results are the modifier's own business.
  return updated == IFX_E_NO_MEMORY ? updated : IFX_SUCCESS;
}

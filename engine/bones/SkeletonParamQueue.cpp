// The skeleton parameter's queue steps: normalising an entry's times against
// its motion's span, starting the current entry, and handing the options and
// the cross-fade to the bones manager.

#include <algorithm>
#include <cmath>

#include "BonesSettings.h"
#include "CIFXSkeletonModifierParam.h"
#include "MotionMixer.h"

using namespace bones;

namespace {

// A failed query gives the range 0 to 0, whatever it had written before failing, so callers see a
// span of length 0.
void TimeRange(IFXSkeletonMixer& entry, F32& first, F32& last) {
  first = last = 0.0f;
  if (IFXFAILURE(entry.GetTimeRange(&first, &last))) first = last = 0.0f;
}

}  // namespace

// A looping entry's start time is brought into the motion's span by whole
// passes; a span of length 0 leaves it as it is.
void CIFXSkeletonModifierParam::NormaliseEntryTimes(IFXSkeletonMixer& entry) {
  F32 first = 0.0f;
  F32 last = 0.0f;
  TimeRange(entry, first, last);
  F32& localStart = entry.GetLocalStart();
  F32& startTime = entry.GetStartTime();
  F32& clipEnd = entry.GetClipEnd();
  if (localStart < first) localStart = first;
  if (entry.GetStartAtNextUpdate()) startTime = -localStart;
  if (entry.GetLoop()) {
    // The wrap works on the negated start time, which is the local time the entry has at the time
    // base. With a span of 0 to 2, a start time of -5 becomes 5, trunc((5 - 2) / 2 + 1) = 2 passes
    // come off, and the 1 left is stored as -1.
    startTime = -startTime;
    if (last < first) std::swap(first, last);
    const F32 span = last - first;
    if (span > 0.0f) {
      if (startTime > last) startTime -= span * std::trunc((startTime - last) / span + 1.0f);
      if (startTime < first) startTime += span * std::trunc((first - startTime) / span + 1.0f);
    }
    startTime = -startTime;
  }
  // A negative clip end means the motion's own end. The two tests after it keep the clip from
  // ending before its local start or before the span.
  if (clipEnd < 0.0f) clipEnd = last;
  if (clipEnd < localStart) clipEnd = localStart;
  if (clipEnd < first) clipEnd = first;
}

// The offset is set once, when the entry first starts; a synchronised entry has it set again on
// each call, moved back by the phase. With a span of 4, a phase of 0.25 and a start time of 0, its
// local time at the time base is 1.
void CIFXSkeletonModifierParam::StartEntry(IFXSkeletonMixer& entry, F32 timeBase, F32 phase) {
  MotionMixer* mixer = entry.GetMotionMixer();
  if (!entry.GetStarted()) {
    mixer->SetTimeOffset(timeBase + entry.GetStartTime());
    entry.GetState() = kMixerStarted;
  }
  entry.GetStarted() = 1;
  if (entry.GetSync()) {
    F32 first = 0.0f;
    F32 last = 0.0f;
    TimeRange(entry, first, last);
    mixer->SetTimeOffset(timeBase + entry.GetStartTime() - (last - first) * phase);
  }
}

void CIFXSkeletonModifierParam::StartCurrent() {
  IFXSkeletonMixer* current = m_queue.Newest();
  if (!current) return;
  NormaliseEntryTimes(*current);
  // Only the fraction of the phase counts, since whole loop passes change nothing: -0.25 becomes
  // 0.75.
  m_phase -= std::floor(m_phase);
  StartEntry(*current, m_timeBase, m_phase);
}

IFXRESULT CIFXSkeletonModifierParam::ApplyOptions(IFXSkeletonMixer* entry) {
  if (!m_manager) return IFX_E_NOT_SET_UP;
  for (U32 axis = 0; axis < 3; ++axis) {
    // Bits 0 to 2 of the options stand for translation, 4 to 6 for rotation and 8 to 10 for scale,
    // one per axis. A translation axis also set in the option mask is not kept.
    const bool carried = ((m_optionBits >> axis) & 1) != 0 && ((m_optionMask >> axis) & 1) == 0;
    m_manager->SetBool(kKeepTranslationX + axis, carried);
    m_manager->SetBool(kKeepRotationX + axis, ((m_optionBits >> (axis + 4)) & 1) != 0);
    m_manager->SetBool(kKeepScaleX + axis, ((m_optionBits >> (axis + 8)) & 1) != 0);
  }
  BlendRecord blend;
  blend.freezeOutgoing = 0;
  blend.blendFromPose = 0;
  blend.start = 0.0f;
  if (IFXSkeletonModifier* modifier = GetSkeletonModifier(true)) blend.start = modifier->GetCurrentTime(nullptr);
  blend.stretch = 0.0f;
  blend.length = m_blendTime;
  blend.exponent = 1.0f;
  if (entry && !entry->GetLoop()) {
    F32 first = 0.0f;
    F32 last = 0.0f;
    TimeRange(*entry, first, last);
    F32 a = std::max(first, entry->GetLocalStart());
    F32 b = entry->GetClipEnd() < 0.0f ? last : entry->GetClipEnd();
    if (a > b) std::swap(a, b);
    // A clip that does not loop cannot blend for longer than it lasts: a blend time of 0.5 over a
    // clip of 0.3 gives 0.3.
    blend.length = std::min(blend.length, b - a);
  }
  return m_manager->BlendToMotion(entry ? entry->GetMotionMixer() : nullptr, &blend);
}

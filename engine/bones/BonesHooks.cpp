/*
 * Keeps both hooks as plain file-local pointers, so the last one set serves every bones manager in
 * the process, and reporting through one that is null does nothing.
 */
#include "BonesHooks.h"

namespace {

BoneProgressCallback g_progress = nullptr;
BoneStageTimingHook g_timing = nullptr;

}  // namespace

void SetBoneProgressCallback(BoneProgressCallback callback) { g_progress = callback; }
BoneProgressCallback GetBoneProgressCallback() { return g_progress; }

void ReportBonesProgress(const char* text) {
  if (g_progress != nullptr) g_progress(text);
}

void SetBoneStageTimingHook(BoneStageTimingHook hook) { g_timing = hook; }
BoneStageTimingHook GetBoneStageTimingHook() { return g_timing; }

void TimeBonesStage(Character* character, U32 stage, bool start) {
  if (g_timing != nullptr) g_timing(character, stage, start);
}

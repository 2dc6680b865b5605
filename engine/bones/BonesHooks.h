#pragma once
// The two process-wide hooks of the bones engine, idle until set: a progress
// callback that every stage calls with its stage text, and a stage-timing
// hook that the engine calls at the start and end of each timed stage.

#include "IFXDataTypes.h"

class Character;

// Receives a zero-terminated stage text ("" when a run has ended).
using BoneProgressCallback = void (*)(const char* text);
// Receives the character being worked on, the stage (0-11) and whether the
// stage starts (true) or ends (false).
using BoneStageTimingHook = void (*)(Character* character, U32 stage, bool start);

// Replaces the callback; null silences progress.
void SetBoneProgressCallback(BoneProgressCallback callback);
BoneProgressCallback GetBoneProgressCallback();
// Hands the text to the callback when one is set.
void ReportBonesProgress(const char* text);

// Replaces the hook; null stops timing.
void SetBoneStageTimingHook(BoneStageTimingHook hook);
BoneStageTimingHook GetBoneStageTimingHook();
// Calls the hook when one is set.
void TimeBonesStage(Character* character, U32 stage, bool start);

// The stages the skin's deformation times: palette, blending, normals.
inline constexpr U32 kStageDeformPalette = 9;
inline constexpr U32 kStageDeformVertices = 10;
inline constexpr U32 kStageDeformNormals = 11;

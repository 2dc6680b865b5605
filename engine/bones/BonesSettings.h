/*
 * Names the slots of three separately numbered tables, so one number means something else in each:
 * 7 is kDrawJointBands, kLinkCount and kGizmoLength. The enums are unscoped with U32 beneath, so a
 * name converts by itself where a plain number is wanted, and the compiler will not notice a name
 * from the wrong table. The values are written out because a shift would change what a numbered
 * command reaches.
 */
#pragma once
// The numbers of the bones manager's settings: flags 0-46, integers 0-7 and
// floats 0-19. Commands address them by number; these are their names.

#include "IFXDataTypes.h"

namespace bones {

// Flags.
enum BoolSetting : U32 {
  kDrawBones = 0,
  kDrawLabels = 1,
  kDrawConnectors = 2,
  kDrawGrid = 3,
  kDrawGizmo = 4,
  kDrawBoneAxes = 5,
  kDrawJointEllipses = 6,
  kDrawJointBands = 7,
  kDrawLimits = 8,
  kDrawSelectedWeights = 9,
  kDrawWeights = 10,
  kDrawIKTargets = 11,
  kDrawLinkBones = 12,
  kEmptyPackedBlocks = 13,
  kDrawNormals = 14,
  kIKOn = 15,
  kIKLimitStep = 16,
  kReferencePose = 17,
  kRootReferenceDisplacement = 18,
  kExtractRootTranslation = 19,
  kExtractRootRotation = 20,
  kNoDeformation = 21,
  kRenormalise = 22,
  kIKKeepPose = 23,
  kTimingReady = 24,
  kCurrentCount = 25,
  // The y and z settings have no names of their own; adding the axis to the x name reaches them,
  // as kKeepScaleX + 2 gives 34.
  kKeepTranslationX = 26,  // y, z: 27, 28
  kKeepRotationX = 29,     // y, z: 30, 31
  kKeepScaleX = 32,        // y, z: 33, 34
  kBlendByTime = 35,
  kRebuildOnLoad = 36,
  kBoneLinks = 37,
  kRegenerate = 38,
  kRemoveRogue = 39,
  kSmooth = 40,
  kSpareBool = 41,
  kSaveWeights = 42,
  kJointsEnabled = 43,
  kLinksEnabled = 44,
  kEndJoint = 45,
  kWeightingEnabled = 46,
};

enum IntegerSetting : U32 {
  kSelectedBone = 0,
  kBoneCount = 1,
  kLinksPerBone = 2,
  kDisplayMesh = 3,
  kSpareInteger4 = 4,
  kSpareInteger5 = 5,
  kIKIterations = 6,
  kLinkCount = 7,
};

enum FloatSetting : U32 {
  kCurrentTime = 0,
  kRangeStart = 1,
  kRangeEnd = 2,
  kBoneWidthFraction = 3,
  kLargestBoneWidth = 4,
  kGridSpacing = 5,
  kAxisLength = 6,
  kGizmoLength = 7,
  kIKLargestStep = 8,
  kBlendFraction = 9,
  kBlendStart = 10,
  kReach = 11,
  kToleranceRange = 12,
  kSmoothingAmount = 13,
  kToleranceScale = 14,
  kLinkReach = 15,
  kJointCentreY = 16,
  kJointCentreZ = 17,
  kJointRadiusY = 18,
  kJointRadiusZ = 19,
};

}  // namespace bones

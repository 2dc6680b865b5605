/*
 * Holds what tests of a manager share: owning pointers, a rotation comparison that ignores the
 * quaternion's sign, and a mixer with scripted output. FakeMixer leaves the character binding and
 * the refresh to MotionMixer and replaces the sampling and the time range. Its public fields are
 * both the script a test sets and the log it reads back afterwards.
 */
#pragma once
// Bones managers and hand-built motion mixers for the manager's tests.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "BoneNode.h"
#include "BonesManager.h"
#include "BonesTestKit.h"
#include "MotionMixer.h"

struct ManagerDeleter {
  void operator()(BonesManager* manager) const { delete manager; }
};
using ManagerPtr = std::unique_ptr<BonesManager, ManagerDeleter>;

inline Character* CharacterOf(BonesManager& manager) {
  Character* character = nullptr;
  EXPECT_EQ(manager.GetCharacter(&character), IFX_SUCCESS);
  return character;
}

// Equal rotations (q and -q are one rotation).
inline void ExpectSameTurn(const Quaternion& actual, const Quaternion& expected, F32 tolerance = 1e-5f) {
  // A negative dot product means the two lie in opposite halves, so actual is negated before the
  // comparison: (-1, 0, 0, 0) then matches (1, 0, 0, 0).
  const F32 sign = actual.w * expected.w + actual.x * expected.x + actual.y * expected.y + actual.z * expected.z < 0
                       ? -1.0f
                       : 1.0f;
  EXPECT_NEAR(sign * actual.w, expected.w, tolerance);
  EXPECT_NEAR(sign * actual.x, expected.x, tolerance);
  EXPECT_NEAR(sign * actual.y, expected.y, tolerance);
  EXPECT_NEAR(sign * actual.z, expected.z, tolerance);
}

// A motion that holds every bone in one pose and records when it was
// sampled, whether into the blend pose, and its IK steps.
class FakeMixer : public MotionMixer {
 public:
  FakeMixer(const Vector3& displacement, const Quaternion& rotation, const Vector3& scale = {1, 1, 1})
      : displacement(displacement), rotation(rotation), scale(scale) {}

  IFXRESULT ApplyPoses(F32 time, bool intoBlend) override {
    // Logged before the character check, so a call that fails for want of a character is counted
    // too.
    applied.emplace_back(time, intoBlend);
    Character* character = GetCharacter();
    if (character == nullptr) return IFX_E_NOT_SET_UP;
    for (I32 b = 0; b < character->GetBoneCount(); ++b) {
      BoneNode* bone = character->GetBone(b);
      // A null bone is skipped and the ones after it are still posed.
      if (bone == nullptr) continue;
      (intoBlend ? bone->BlendDisplacement() : bone->Displacement()) = displacement;
      (intoBlend ? bone->BlendRotation() : bone->Rotation()) = rotation;
      (intoBlend ? bone->BlendScale() : bone->Scale()) = scale;
    }
    return IFX_SUCCESS;
  }
  IFXRESULT RefreshCharacter() override {
    // Counted before the base class runs, whatever its result.
    ++ikSteps;
    return MotionMixer::RefreshCharacter();
  }
  IFXRESULT GetTimeRange(F32* first, F32* last) override {
    *first = rangeStart;
    *last = rangeEnd;
    return IFX_SUCCESS;
  }

  Vector3 displacement;
  Quaternion rotation;
  Vector3 scale;
  std::vector<std::pair<F32, bool>> applied;
  int ikSteps = 0;
  F32 rangeStart = 0.0f;
  F32 rangeEnd = 0.0f;
};

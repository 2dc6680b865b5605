// Motions of real animated files through the program, read back and held
// against the keys Assimp reads from the same files: key times in seconds
// on the take's own timeline, from its start to its stated end, and the
// rotations the file gives.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "FbxTestKit.h"
#include "FileTestKit.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dAnimationReader.h"

namespace fs = std::filesystem;

namespace {

// How far two rotations lie apart, whatever the sign of either.
double RotationDistance(const Quaternion& q, const aiQuaternion& r) {
  const double dot = q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z;
  return 1.0 - std::abs(dot);
}

}  // namespace

// Sampled at the file's own frame rate (-M), the keys fall on the file's
// frames: key i at i / rate seconds. The take runs from 0 to its stated
// duration even where the keys do not: the first key holds until its frame,
// the last holds to the end.
TEST(FbxMotionTimes, TracksRunOverTheWholeTakeWithTheFilesKeysInPlace) {
  const struct {
    const char* file;
    const char* motion;
    const char* track;
    double duration;  // the take's, in seconds
  } cases[] = {
      // Blender: a bone keyed on frames 1 to 40 of a 24 per second take of
      // 1666.67 ms.
      {"collada/box_nested_animation.dae", "Armature_Bone-Bones", "Armature_Bone", 1.66667},
      // Maya: a cube keyed on frames 0 to 8 of a take of 20 frames at 24.
      {"fbx/ufbx_maya_transformed_skin_7700_ascii.fbx", "pCube1-Key", "pCube1", 20.0 / 24.0},
  };
  for (const auto& c : cases) {
    TempTestFolder folder;
    const fs::path output = folder.Path() / "scene.w3d";
    const ProgramRun run = RunW3dconv(Quoted(FbxTestFile(c.file)) + " " + Quoted(output) + " -eany-file -M24");
    ASSERT_EQ(run.exitCode, 0) << c.file << "\n" << run.output;
    const w3d_test::AnimatedW3d file = w3d_test::ReadAnimatedW3d(output);
    ASSERT_EQ(file.fault, "") << c.file;
    ASSERT_EQ(file.motions.count(c.motion), 1u) << c.file;
    const motion_test::DecodedTrack* track = nullptr;
    for (const auto& candidate : file.motions.at(c.motion).tracks) {
      if (candidate.name == c.track) track = &candidate;
    }
    ASSERT_NE(track, nullptr) << c.file;
    const std::size_t frames = static_cast<std::size_t>(std::ceil(c.duration * 24.0 - 1e-6));
    ASSERT_EQ(track->keys.size(), frames + 1) << c.file;
    // Times are written in steps of 0.0030003 s.
    for (std::size_t i = 0; i < track->keys.size(); ++i) {
      EXPECT_NEAR(track->keys[i].time, static_cast<double>(i) / 24.0, 0.004) << c.file << " key " << i;
    }
    // The last key is the take's end, on or after the last whole step.
    EXPECT_GE(track->keys.back().time, c.duration - 0.004) << c.file;

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(FbxTestFile(c.file).string(), 0);
    ASSERT_TRUE(scene && scene->mNumAnimations > 0) << c.file;
    const aiNodeAnim* channel = nullptr;
    for (unsigned k = 0; k < scene->mAnimations[0]->mNumChannels; ++k) {
      if (std::string(scene->mAnimations[0]->mChannels[k]->mNodeName.C_Str()) == c.track) {
        channel = scene->mAnimations[0]->mChannels[k];
      }
    }
    ASSERT_NE(channel, nullptr) << c.file;
    // The file's rotation at each key's time (its keys interpolated the
    // library's way); before the first and after the last the end key
    // holds. A key motion (of a model) starts from where the node stands at
    // the take's start.
    const double ticks = scene->mAnimations[0]->mTicksPerSecond;
    const auto fileRotation = [&](double seconds) {
      const aiQuatKey* keys = channel->mRotationKeys;
      const unsigned count = channel->mNumRotationKeys;
      const double t = std::clamp(seconds * ticks, keys[0].mTime, keys[count - 1].mTime);
      unsigned k = 0;
      while (k + 2 < count && keys[k + 1].mTime <= t) ++k;
      if (count == 1 || t <= keys[k].mTime) return keys[k].mValue;
      aiQuaternion between;
      const double f = (t - keys[k].mTime) / (keys[k + 1].mTime - keys[k].mTime);
      aiQuaternion::Interpolate(between, keys[k].mValue, keys[k + 1].mValue, static_cast<float>(f));
      return between;
    };
    aiQuaternion inverseStart = fileRotation(0.0);
    inverseStart.Conjugate();
    const bool relative = std::string(c.motion).ends_with("-Key");
    for (std::size_t i = 0; i < track->keys.size(); ++i) {
      // The last key is taken at the take's end, whatever time it carries.
      const double at = i + 1 == track->keys.size() ? c.duration : static_cast<double>(i) / 24.0;
      const aiQuaternion expected = relative ? inverseStart * fileRotation(at) : fileRotation(at);
      EXPECT_LT(RotationDistance(track->keys[i].rotation, expected), 1e-5) << c.file << " key " << i;
    }
  }
}

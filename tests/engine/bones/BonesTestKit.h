#pragma once
// Small skeletons, skinned mesh groups and hook recorders for the bones tests.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMeshGroup.h"
#include "PairListTableArray.h"
#include "Skin.h"
#include "SkinWeight.h"

struct CharacterDeleter {
  void operator()(Character* character) const { delete character; }
};
using CharacterPtr = std::unique_ptr<Character, CharacterDeleter>;

CharacterPtr NewCharacter(Character* source = nullptr);

// A bone under `parent` (the character when null) at the next index, with
// the given pose as both its current and its reference pose.
BoneNode* AddBone(Character& character, CoreNode* parent, const char* name, F32 length,
                  const Vector3& displacement = {}, const Quaternion& rotation = {});

// The rotation by `angle` about axis 0, 1 or 2.
Quaternion Turn(F32 angle, U32 axis);
// `v` turned by `q`.
inline Vector3 Turned(const Quaternion& q, const Vector3& v) {
  Vector3 out;
  q.RotateVector(v, out);
  return out;
}

inline void ExpectNear(const Vector3& actual, const Vector3& expected, F32 tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One vertex of a hand-made mesh.
struct HandVertex {
  Vector3 position;
  Vector3 normal;
};

// A group with one positions-and-normals mesh per list (positions only when
// `normals` is false), at full counts.
std::unique_ptr<IFXMeshGroup> MakeGroup(const std::vector<std::vector<HandVertex>>& meshes, bool normals = true);
// `count` vertices at (i, 0, 0) with normal (0, 0, 1).
std::vector<HandVertex> Row(U32 count);

// Records the progress texts while alive.
class ProgressRecorder {
 public:
  ProgressRecorder();
  ~ProgressRecorder();
  const std::vector<std::string>& Texts() const;
};

// Records the stage-timing calls while alive, as "9+" and "9-".
class StageRecorder {
 public:
  StageRecorder();
  ~StageRecorder();
  const std::vector<std::string>& Calls() const;
  const std::vector<Character*>& Characters() const;
};

inline SkinWeight Weight(I32 mesh, I32 vertex, I32 bone, F32 weight) {
  SkinWeight record;
  record.mesh = mesh;
  record.vertex = vertex;
  record.bone = bone;
  record.weight = weight;
  return record;
}

// The skin's records replaced by `records`, or one record added (asserting
// that the storage was had).
void SetWeights(Skin& skin, const std::vector<SkinWeight>& records);
void AddWeight(Skin& skin, const SkinWeight& record);
// A copy of the skin's records.
std::vector<SkinWeight> WeightsOf(Skin& skin);

// The list of (mesh, vertex), in list order.
template <class T>
std::vector<T> ListOf(const VertexLists<T>& lists, I32 mesh, I32 vertex) {
  std::vector<T> items;
  for (U32 node = lists.First(mesh, vertex); node != lists.kEnd; node = lists.Next(node)) items.push_back(lists.Item(node));
  return items;
}

// A mesh given by its vertex positions (normals (0, 0, 1)) and triangles.
struct HandMesh {
  std::vector<Vector3> positions;
  std::vector<std::array<U32, 3>> faces;
};
std::unique_ptr<IFXMeshGroup> MakeMeshGroup(const std::vector<HandMesh>& meshes);

// A vertex map: entry f, author vertex i lists its copies (mesh, vertex).
using HandVertexMap = std::vector<std::vector<std::vector<std::pair<U32, U32>>>>;
std::unique_ptr<PairListTableArray> MakeVertexMap(const HandVertexMap& entries);

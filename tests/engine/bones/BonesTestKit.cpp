/*
 * Builds the small fixtures the bones tests run on: characters and bones, mesh groups, skin
 * weights and vertex maps, filled from plain values so that a test can predict each result. It
 * also records progress texts and stage timing calls. A recorder installs its callback when
 * constructed and removes it when destroyed, so it must be alive while the code under test runs.
 * The records sit in variables of this file, which recorders of the same kind share.
 */
#include "BonesTestKit.h"

#include <gtest/gtest.h>

#include "BonesHooks.h"
#include "IFXMesh.h"
#include "MeshFactory.h"

CharacterPtr NewCharacter(Character* source) { return CharacterPtr(Character::Create(source)); }

BoneNode* AddBone(Character& character, CoreNode* parent, const char* name, F32 length, const Vector3& displacement,
                  const Quaternion& rotation) {
  BoneNode* bone = character.AddBone(parent);
  bone->Definition().name.Assign(name);
  bone->Data().length = length;
  // Reference and current pose get the same values, so the bone starts out in its reference pose.
  bone->Definition().referenceDisplacement = bone->Displacement() = displacement;
  bone->Definition().referenceRotation = bone->Rotation() = rotation;
  return bone;
}

// The angle is in radians and the axis an index: Turn(kPi / 2, 2) is a quarter turn about z,
// taking (1, 0, 0) to (0, 1, 0).
Quaternion Turn(F32 angle, U32 axis) {
  Quaternion q;
  q.FromAxisAngle(angle, axis);
  return q;
}

std::unique_ptr<IFXMeshGroup> MakeGroup(const std::vector<std::vector<HandVertex>>& meshes, bool normals) {
  static MeshFactory factory(0);
  auto group = std::make_unique<IFXMeshGroup>();
  group->Allocate(static_cast<U32>(meshes.size()));
  for (U32 m = 0; m < meshes.size(); ++m) {
    IFXMesh* mesh = factory.CreateMesh();
    mesh->Allocate(kMeshPositions | (normals ? kMeshNormals : 0), static_cast<U32>(meshes[m].size()), 1);
    MeshIterator positions, normalsAt;
    mesh->GetPositionIterator(positions);
    mesh->GetNormalIterator(normalsAt);
    for (const HandVertex& vertex : meshes[m]) {
      F32* p = positions.NextAs<F32>();
      p[0] = vertex.position.x;
      p[1] = vertex.position.y;
      p[2] = vertex.position.z;
      // The iterator is stepped either way, but the pointer is written through only when normals
      // were allocated.
      F32* n = normalsAt.NextAs<F32>();
      if (normals) {
        n[0] = vertex.normal.x;
        n[1] = vertex.normal.y;
        n[2] = vertex.normal.z;
      }
    }
    group->SetMesh(m, mesh);
  }
  return group;
}

// Row(4) puts vertices at x = 0, 1, 2 and 3, so an undeformed vertex v is found at (v, 0, 0).
std::vector<HandVertex> Row(U32 count) {
  std::vector<HandVertex> row;
  for (U32 i = 0; i < count; ++i) row.push_back({{static_cast<F32>(i), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}});
  return row;
}

namespace {

// The callbacks are lambdas without captures and can't reach the recorder object, hence variables
// at file level.
std::vector<std::string> g_texts;
std::vector<std::string> g_stageCalls;
std::vector<Character*> g_characters;

}  // namespace

ProgressRecorder::ProgressRecorder() {
  g_texts.clear();
  SetBoneProgressCallback([](const char* text) { g_texts.emplace_back(text); });
}
ProgressRecorder::~ProgressRecorder() { SetBoneProgressCallback(nullptr); }
const std::vector<std::string>& ProgressRecorder::Texts() const { return g_texts; }

// Any hook set earlier is replaced, and the destructor clears the hook instead of restoring that
// one. A start of stage 4 is stored as "4+", its end as "4-"; both lists grow together, so equal
// indexes belong to the same call.
StageRecorder::StageRecorder() {
  g_stageCalls.clear();
  g_characters.clear();
  SetBoneStageTimingHook([](Character* character, U32 stage, bool start) {
    g_stageCalls.push_back(std::to_string(stage) + (start ? "+" : "-"));
    g_characters.push_back(character);
  });
}
StageRecorder::~StageRecorder() { SetBoneStageTimingHook(nullptr); }
const std::vector<std::string>& StageRecorder::Calls() const { return g_stageCalls; }
const std::vector<Character*>& StageRecorder::Characters() const { return g_characters; }

void SetWeights(Skin& skin, const std::vector<SkinWeight>& records) {
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_EQ(skin.Weights().Assign(records.data(), records.size()), IFX_SUCCESS);
}

void AddWeight(Skin& skin, const SkinWeight& record) { ASSERT_EQ(skin.Weights().Append(record), IFX_SUCCESS); }

std::vector<SkinWeight> WeightsOf(Skin& skin) { return {skin.Weights().begin(), skin.Weights().end()}; }

std::unique_ptr<IFXMeshGroup> MakeMeshGroup(const std::vector<HandMesh>& meshes) {
  static MeshFactory factory(0);
  auto group = std::make_unique<IFXMeshGroup>();
  group->Allocate(static_cast<U32>(meshes.size()));
  for (U32 m = 0; m < meshes.size(); ++m) {
    IFXMesh* mesh = factory.CreateMesh();
    const HandMesh& hand = meshes[m];
    mesh->Allocate(kMeshPositions | kMeshNormals, static_cast<U32>(hand.positions.size()),
                   static_cast<U32>(hand.faces.size()));
    MeshIterator positions, normals, faces;
    mesh->GetPositionIterator(positions);
    mesh->GetNormalIterator(normals);
    mesh->GetFaceIterator(faces);
    for (const Vector3& position : hand.positions) {
      F32* p = positions.NextAs<F32>();
      p[0] = position.x;
      p[1] = position.y;
      p[2] = position.z;
      F32* n = normals.NextAs<F32>();
      n[0] = 0.0f;
      n[1] = 0.0f;
      n[2] = 1.0f;
    }
    for (const auto& face : hand.faces) {
      U32* corners = faces.NextAs<U32>();
      corners[0] = face[0];
      corners[1] = face[1];
      corners[2] = face[2];
    }
    group->SetMesh(m, mesh);
  }
  return group;
}

// The nesting is table, row, then (mesh, vertex) pairs. Each row is allocated at its exact size
// before its pairs are appended in order.
std::unique_ptr<PairListTableArray> MakeVertexMap(const HandVertexMap& entries) {
  auto map = std::make_unique<PairListTableArray>();
  map->Allocate(static_cast<U32>(entries.size()));
  for (U32 f = 0; f < entries.size(); ++f) {
    PairListTable& table = *map->GetTable(f);
    table.Allocate(static_cast<U32>(entries[f].size()));
    for (U32 i = 0; i < entries[f].size(); ++i) {
      table.AllocateRow(i, static_cast<U32>(entries[f][i].size()));
      for (const auto& [mesh, vertex] : entries[f][i]) table.Append(i, mesh, vertex);
    }
  }
  return map;
}

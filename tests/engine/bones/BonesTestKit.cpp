#include "BonesTestKit.h"

#include "BonesHooks.h"
#include "IFXMesh.h"
#include "MeshFactory.h"

CharacterPtr NewCharacter(Character* source) { return CharacterPtr(Character::Create(source)); }

BoneNode* AddBone(Character& character, CoreNode* parent, const char* name, F32 length, const Vector3& displacement,
                  const Quaternion& rotation) {
  BoneNode* bone = character.AddBone(parent);
  bone->Definition().name.Assign(name);
  bone->Data().length = length;
  bone->Definition().referenceDisplacement = bone->Displacement() = displacement;
  bone->Definition().referenceRotation = bone->Rotation() = rotation;
  return bone;
}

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

std::vector<HandVertex> Row(U32 count) {
  std::vector<HandVertex> row;
  for (U32 i = 0; i < count; ++i) row.push_back({{static_cast<F32>(i), 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}});
  return row;
}

namespace {

std::vector<std::string> g_texts;
std::vector<std::string> g_calls;
std::vector<Character*> g_characters;

}  // namespace

ProgressRecorder::ProgressRecorder() {
  g_texts.clear();
  SetBoneProgressCallback([](const char* text) { g_texts.emplace_back(text); });
}
ProgressRecorder::~ProgressRecorder() { SetBoneProgressCallback(nullptr); }
const std::vector<std::string>& ProgressRecorder::Texts() const { return g_texts; }

StageRecorder::StageRecorder() {
  g_calls.clear();
  g_characters.clear();
  SetBoneStageTimingHook([](Character* character, U32 stage, bool start) {
    g_calls.push_back(std::to_string(stage) + (start ? "+" : "-"));
    g_characters.push_back(character);
  });
}
StageRecorder::~StageRecorder() { SetBoneStageTimingHook(nullptr); }
const std::vector<std::string>& StageRecorder::Calls() const { return g_calls; }
const std::vector<Character*>& StageRecorder::Characters() const { return g_characters; }

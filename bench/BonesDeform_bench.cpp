// Time of the skin's two per-model hot paths on a 200,000-vertex mesh with
// four weights a vertex over 64 bones: packing the weight records into the
// per-mesh blocks, and one frame's deformation (skinning palette, blending,
// optionally the table renormalisation of the normals).
//
//   BonesDeform_bench [pack-runs] [deform-runs]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"

namespace {

constexpr U32 kVertices = 200000;
constexpr I32 kBones = 64;
constexpr U32 kWeightsPerVertex = 4;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Eight chains of eight bones fanning out from the origin.
void BuildSkeleton(Character& character) {
  for (I32 chain = 0; chain < 8; ++chain) {
    CoreNode* parent = nullptr;
    for (I32 link = 0; link < 8; ++link) {
      BoneNode* bone = character.AddBone(parent);
      bone->Data().length = 1.0f;
      Quaternion turn;
      turn.FromAxisAngle(link == 0 ? 0.785f * static_cast<F32>(chain) : 0.05f, 2);
      bone->Rotation() = turn;
      parent = bone;
    }
  }
  character.SetReferencePose();
}

std::unique_ptr<IFXMeshGroup> BuildMesh() {
  static MeshFactory factory(0);
  auto group = std::make_unique<IFXMeshGroup>();
  group->Allocate(1);
  IFXMesh* mesh = factory.CreateMesh();
  mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), kVertices, kVertices / 2);
  MeshIterator positions, normals;
  mesh->GetPositionIterator(positions);
  mesh->GetNormalIterator(normals);
  for (U32 v = 0; v < kVertices; ++v) {
    const F32 a = static_cast<F32>(v) * 0.001f;
    F32* p = positions.NextAs<F32>();
    p[0] = std::cos(a) * 8.0f;
    p[1] = std::sin(a) * 8.0f;
    p[2] = static_cast<F32>(v % 100) * 0.01f;
    F32* n = normals.NextAs<F32>();
    n[0] = std::cos(a);
    n[1] = std::sin(a);
    n[2] = 0.0f;
  }
  group->SetMesh(0, mesh);
  return group;
}

void FillWeights(Skin& skin) {
  static const F32 kShares[kWeightsPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
  SkinWeights& records = skin.Weights();
  records.clear();
  if (IFXFAILURE(records.Reserve(U64{kVertices} * kWeightsPerVertex))) std::abort();
  for (U32 v = 0; v < kVertices; ++v) {
    for (U32 k = 0; k < kWeightsPerVertex; ++k) {
      SkinWeight record;
      record.vertex = static_cast<I32>(v);
      record.bone = static_cast<I32>((v / 37 + k * 17) % kBones);
      record.weight = kShares[k];
      records.Append(record);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int packRuns = std::max(argc > 1 ? std::atoi(argv[1]) : 20, 1);
  const int deformRuns = std::max(argc > 2 ? std::atoi(argv[2]) : 100, 1);
  std::unique_ptr<Character> character(Character::Create());
  BuildSkeleton(*character);
  auto group = BuildMesh();
  character->SetMesh(group.get(), nullptr);
  Skin& skin = character->GetSkin();
  FillWeights(skin);
  skin.CacheVertices(*character);

  auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < packRuns; ++run) skin.PackWeights();
  const double pack = Seconds(std::chrono::steady_clock::now() - start) / packRuns;

  // A pose away from the reference so that every palette entry differs.
  for (I32 b = 0; b < kBones; ++b) character->GetBone(b)->Rotation().RotateAboutAxis(0.1f, static_cast<U32>(b % 3));
  character->UpdateTransforms(Character::kStoreGlobal);
  start = std::chrono::steady_clock::now();
  for (int run = 0; run < deformRuns; ++run) skin.Deform(*character, false, true);
  const double deform = Seconds(std::chrono::steady_clock::now() - start) / deformRuns;
  start = std::chrono::steady_clock::now();
  for (int run = 0; run < deformRuns; ++run) skin.Deform(*character, true, true);
  const double renormalised = Seconds(std::chrono::steady_clock::now() - start) / deformRuns;

  std::printf("vertices %u, weights %u per vertex, bones %d\n", kVertices, kWeightsPerVertex, kBones);
  std::printf("PackWeights: %.2f ms (%d runs)\n", pack * 1e3, packRuns);
  std::printf("Deform: %.2f ms; with renormalised normals: %.2f ms (%d runs each)\n", deform * 1e3,
              renormalised * 1e3, deformRuns);
  return 0;
}

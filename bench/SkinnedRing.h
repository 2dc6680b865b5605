#pragma once
// The skinned model of the bones benchmarks: chains of bones fanning out from
// the origin and a ring mesh whose vertices each carry four weights.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshFactory.h"

namespace skinned_ring {

constexpr U32 kWeightsPerVertex = 4;

inline std::string BoneName(I32 b) { return "Bone" + std::to_string(b); }

// `chains` chains of `length` named bones fanning out from the origin, `fan`
// radians apart.
inline void BuildSkeleton(Character& character, I32 chains, I32 length, F32 fan) {
  for (I32 chain = 0; chain < chains; ++chain) {
    CoreNode* parent = nullptr;
    for (I32 link = 0; link < length; ++link) {
      BoneNode* bone = character.AddBone(parent);
      bone->Data().length = 1.0f;
      bone->Definition().name.Assign(BoneName(bone->GetIndex()).c_str());
      Quaternion turn;
      turn.FromAxisAngle(link == 0 ? fan * static_cast<F32>(chain) : 0.05f, 2);
      bone->Rotation() = turn;
      parent = bone;
    }
  }
  character.SetReferencePose();
}

// A ring of `vertices` positions with outward normals.
inline std::unique_ptr<IFXMeshGroup> BuildMesh(U32 vertices) {
  static MeshFactory factory(0);
  auto group = std::make_unique<IFXMeshGroup>();
  group->Allocate(1);
  IFXMesh* mesh = factory.CreateMesh();
  mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), vertices, vertices / 2);
  MeshIterator positions, normals;
  mesh->GetPositionIterator(positions);
  mesh->GetNormalIterator(normals);
  for (U32 v = 0; v < vertices; ++v) {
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

// Four weights a vertex, over bones spread by the vertex index.
inline void FillWeights(Skin& skin, U32 vertices, I32 bones) {
  static const F32 kShares[kWeightsPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
  SkinWeights& records = skin.Weights();
  records.clear();
  if (IFXFAILURE(records.Reserve(U64{vertices} * kWeightsPerVertex))) std::abort();
  for (U32 v = 0; v < vertices; ++v) {
    for (U32 k = 0; k < kWeightsPerVertex; ++k) {
      SkinWeight record;
      record.vertex = static_cast<I32>(v);
      record.bone = static_cast<I32>((v / 37 + k * 17) % bones);
      record.weight = kShares[k];
      records.Append(record);
    }
  }
}

}  // namespace skinned_ring

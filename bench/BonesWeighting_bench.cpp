// Time of the automatic-weighting stages and the IK solver as the input
// grows, to show that each grows linearly:
//   - AutoWeight with regenerate, remove rogue and smooth, on skinned tubes of
//     25k, 50k, 100k and 200k vertices around 64 bones (8 chains of 8);
//   - Find Overlap on a flat grid (every vertex within the tolerance of its
//     four neighbours) of the same sizes;
//   - BuildNeighbours on a fan of that many triangles around one vertex;
//   - SolveIK on a chain of 200 bones.
//
//   BonesWeighting_bench [runs] [parts]
//
// `parts` picks what runs: any of w (weighting), o (overlap), n (neighbours),
// k (IK); all by default.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BoneNode.h"
#include "Character.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "MeshAdapter.h"
#include "MeshFactory.h"
#include "Pi.h"

namespace {

constexpr U32 kSizes[] = {25000, 50000, 100000, 200000};
constexpr I32 kChains = 8;
constexpr I32 kLinks = 8;
constexpr U32 kSegments = 25;  // vertices around a tube ring, the last a copy of the first
// Rings lie this far apart whatever the size, so that a larger mesh is a
// longer one of the same density (the overlap tolerance is 0.1).
constexpr F32 kRingSpacing = 0.5f;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Check(IFXRESULT result, const char* what) {
  if (IFXFAILURE(result)) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    std::exit(1);
  }
}

struct CharacterDeleter {
  void operator()(Character* character) const { delete character; }
};
using CharacterPtr = std::unique_ptr<Character, CharacterDeleter>;

IFXMesh* NewMesh(U32 vertices, U32 faces) {
  static MeshFactory factory(0);
  IFXMesh* mesh = factory.CreateMesh();
  Check(mesh->Allocate(kMeshPositions | kMeshNormals, vertices, faces), "mesh");
  return mesh;
}

std::unique_ptr<IFXMeshGroup> OneMeshGroup(IFXMesh* mesh) {
  auto group = std::make_unique<IFXMeshGroup>();
  Check(group->Allocate(1), "group");
  Check(group->SetMesh(0, mesh), "group mesh");
  return group;
}

// Eight chains of eight bones fanning out from the origin, in the
// reference pose.
void BuildSkeleton(Character& character, F32 boneLength) {
  for (I32 chain = 0; chain < kChains; ++chain) {
    CoreNode* parent = nullptr;
    for (I32 link = 0; link < kLinks; ++link) {
      BoneNode* bone = character.AddBone(parent);
      bone->Data().length = boneLength;
      Quaternion turn;
      turn.FromAxisAngle(link == 0 ? 0.785f * static_cast<F32>(chain) : 0.05f, 2);
      bone->Rotation() = turn;
      parent = bone;
    }
  }
  character.UpdateTransforms(Character::kStoreGlobal);
  character.SetReferencePose();
}

// A tube of rings around every chain, each ring's last vertex a render copy
// of its first; one record per vertex for the bone it was made around.
struct SkinnedTubes {
  CharacterPtr character{Character::Create()};
  std::unique_ptr<IFXMeshGroup> group;

  explicit SkinnedTubes(U32 vertices) {
    const U32 rings = vertices / (kChains * kSegments);
    const F32 boneLength = kRingSpacing * static_cast<F32>(rings) / kLinks;
    BuildSkeleton(*character, boneLength);
    const U32 count = rings * kChains * kSegments;
    const U32 faces = kChains * (rings - 1) * (kSegments - 1) * 2;
    IFXMesh* mesh = NewMesh(count, faces);
    MeshIterator positions, normals, corners;
    mesh->GetPositionIterator(positions);
    mesh->GetNormalIterator(normals);
    mesh->GetFaceIterator(corners);
    SkinWeights& records = character->GetSkin().Weights();
    Check(records.Reserve(count), "records");
    U32 vertex = 0;
    for (I32 chain = 0; chain < kChains; ++chain) {
      const U32 first = vertex;
      for (U32 ring = 0; ring < rings; ++ring) {
        const F32 along = kRingSpacing * static_cast<F32>(ring);
        const I32 link = std::min(static_cast<I32>(along / boneLength), kLinks - 1);
        BoneNode* bone = character->GetBone(chain * kLinks + link);
        for (U32 s = 0; s < kSegments; ++s) {
          const F32 a = kTwoPi * static_cast<F32>(s % (kSegments - 1)) / static_cast<F32>(kSegments - 1);
          const Vector3 local{along - boneLength * static_cast<F32>(link), 4.0f * std::cos(a), 4.0f * std::sin(a)};
          const Vector3 p = bone->GlobalTransform().TransformPoint(local);
          F32* at = positions.NextAs<F32>();
          at[0] = p.x, at[1] = p.y, at[2] = p.z;
          F32* n = normals.NextAs<F32>();
          n[0] = 0.0f, n[1] = std::cos(a), n[2] = std::sin(a);
          SkinWeight record;
          record.vertex = static_cast<I32>(vertex++);
          record.bone = bone->GetIndex();
          record.weight = 1.0f;
          Check(records.Append(record), "record");
        }
      }
      for (U32 ring = 0; ring + 1 < rings; ++ring) {
        for (U32 s = 0; s + 1 < kSegments; ++s) {
          const U32 a = first + ring * kSegments + s, b = a + 1, c = a + kSegments, d = c + 1;
          U32* f = corners.NextAs<U32>();
          f[0] = a, f[1] = b, f[2] = c;
          f = corners.NextAs<U32>();
          f[0] = b, f[1] = d, f[2] = c;
        }
      }
    }
    group = OneMeshGroup(mesh);
    Check(character->SetMesh(group.get(), nullptr), "set mesh");
  }
};

// A flat square grid with spacing 0.08: with tolerance 0.1 each vertex
// overlaps its four neighbours.
struct FlatGrid {
  CharacterPtr character{Character::Create()};
  std::unique_ptr<IFXMeshGroup> group;
  explicit FlatGrid(U32 vertices) {
    const U32 side = static_cast<U32>(std::sqrt(static_cast<double>(vertices)));
    IFXMesh* mesh = NewMesh(side * side, 1);
    MeshIterator positions;
    mesh->GetPositionIterator(positions);
    for (U32 i = 0; i < side * side; ++i) {
      F32* p = positions.NextAs<F32>();
      p[0] = 0.08f * static_cast<F32>(i % side), p[1] = 0.08f * static_cast<F32>(i / side), p[2] = 0.0f;
    }
    group = OneMeshGroup(mesh);
    Check(character->SetMesh(group.get(), nullptr), "set mesh");
  }
};

// `blades` triangles around vertex 0.
struct Fan {
  CharacterPtr character{Character::Create()};
  std::unique_ptr<IFXMeshGroup> group;
  explicit Fan(U32 blades) {
    IFXMesh* mesh = NewMesh(blades + 2, blades);
    MeshIterator positions, corners;
    mesh->GetPositionIterator(positions);
    mesh->GetFaceIterator(corners);
    for (U32 v = 0; v < blades + 2; ++v) {
      F32* p = positions.NextAs<F32>();
      p[0] = static_cast<F32>(v), p[1] = v == 0 ? 0.0f : 1.0f, p[2] = 0.0f;
    }
    for (U32 f = 0; f < blades; ++f) {
      U32* c = corners.NextAs<U32>();
      c[0] = 0, c[1] = f + 1, c[2] = f + 2;
    }
    group = OneMeshGroup(mesh);
    Check(character->SetMesh(group.get(), nullptr), "set mesh");
  }
};

template <class Build, class Run>
double Median(int runs, Build build, Run run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto subject = build();
    const auto start = std::chrono::steady_clock::now();
    run(*subject);
    times.push_back(Seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Report(const char* what, U32 size, double seconds, double& previous) {
  std::printf("%-16s %7u  %9.2f ms", what, size, seconds * 1e3);
  if (previous > 0.0) std::printf("  x%.2f", seconds / previous);
  std::printf("\n");
  previous = seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(argc > 1 ? std::atoi(argv[1]) : 3, 1);
  const char* parts = argc > 2 ? argv[2] : "wonk";
  auto wanted = [&](char part) { return std::strchr(parts, part) != nullptr; };
  double previous = 0.0;
  for (U32 size : kSizes) {
    if (!wanted('w')) break;
    const double t = Median(runs, [&] { return std::make_unique<SkinnedTubes>(size); },
                            [](SkinnedTubes& tubes) {
                              Check(tubes.character->AutoWeight(true, true, true, 0.2f, 0.001f, 100.0f), "weighting");
                            });
    Report("AutoWeight RGS", size, t, previous);
  }
  previous = 0.0;
  for (U32 size : kSizes) {
    if (!wanted('o')) break;
    const double t = Median(runs, [&] { return std::make_unique<FlatGrid>(size); },
                            [](FlatGrid& grid) { Check(grid.character->FindOverlap(0.1f), "overlap"); });
    Report("Find Overlap", size, t, previous);
  }
  previous = 0.0;
  for (U32 size : kSizes) {
    if (!wanted('n')) break;
    const double t = Median(runs, [&] { return std::make_unique<Fan>(size); },
                            [](Fan& fan) {
                              NeighbourLists lists;
                              Skin& skin = fan.character->GetSkin();
                              Check(skin.BuildNeighbours(*skin.GetInputAdapter(), lists), "neighbours");
                            });
    Report("BuildNeighbours", size, t, previous);
  }

  if (!wanted('k')) return 0;
  CharacterPtr chain{Character::Create()};
  BoneNode* end = nullptr;
  for (int i = 0; i < 200; ++i) {
    end = chain->AddBone(end);
    end->Data().length = 0.1f;
    end->Rotation().FromAxisAngle(0.02f, 2);
  }
  chain->UpdateTransforms(Character::kStoreGlobal);
  chain->SetReferencePose();
  Check(chain->AddIKChain(end, nullptr), "chain");
  end->IKTarget() = 1;
  end->IKTargetPosition() = {5.0f, 12.0f, 3.0f};
  const int solves = 20;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < solves; ++i) chain->SolveIK();
  std::printf("SolveIK, 200-bone chain: %.2f ms a call (%d calls)\n",
              Seconds(std::chrono::steady_clock::now() - start) * 1e3 / solves, solves);
  return 0;
}

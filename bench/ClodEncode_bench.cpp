// Time of encoding a compiled CLOD model into its W3D blocks (declaration,
// mesh index, update records and progressive-geometry chunks) against the
// yardstick of stepping the same model through every resolution with a
// controller and the adjacency's update builder, which the encoder must do
// at least. Grids of quads in two materials, their author vertices collapsed
// one by one in a shuffled order; positions, normals and one texture layer.
//
// Usage: ClodEncode_bench [largest grid side], default 710 (about 1M faces);
// the grids of a quarter and a half of that side are timed first, so that
// the time per face shows whether the encoding stays linear.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXDataBlock.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXModifierEncoder.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "MeshAdjacency.h"
#include "MeshFactory.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

constexpr U32 kNone = 0xFFFFFFFFu;
constexpr U32 kMeshes = 2;

struct Triangle {
  std::array<U32, 3> corners;
  U32 material;
};

struct Move {
  U32 face, corner, up, down;
};

struct Model {
  MeshFactory factory{0};
  std::unique_ptr<IFXMeshGroup> group = std::make_unique<IFXMeshGroup>();
  std::unique_ptr<UpdateRecordTable> records = std::make_unique<UpdateRecordTable>();
  std::unique_ptr<PairListTableArray> vertexMap = std::make_unique<PairListTableArray>();
  U32 resolutions = 0;
};

std::vector<Triangle> Grid(U32 w, U32 h, std::vector<U32>& label) {
  std::mt19937 random(7);
  label.resize(w * h);
  for (U32 i = 0; i < label.size(); ++i) label[i] = i;
  std::shuffle(label.begin(), label.end(), random);
  std::vector<Triangle> triangles;
  for (U32 y = 0; y + 1 < h; ++y) {
    for (U32 x = 0; x + 1 < w; ++x) {
      const U32 v = y * w + x;
      const U32 m = (x / 8 + y / 8) % kMeshes;
      triangles.push_back({{label[v], label[v + 1], label[v + w + 1]}, m});
      triangles.push_back({{label[v], label[v + w + 1], label[v + w]}, m});
    }
  }
  return triangles;
}

// Collapses every author vertex, the highest first, into its lowest
// neighbour; faces on both vanish, the others move a corner.
void Collapse(U32 n, const std::vector<Triangle>& triangles, std::vector<U32>& removeStep,
              std::vector<std::array<U32, 3>>& atRemoval, std::vector<std::vector<Move>>& moves) {
  std::vector<std::array<U32, 3>> state(triangles.size());
  std::vector<std::vector<U32>> incident(n);
  for (U32 f = 0; f < triangles.size(); ++f) {
    state[f] = triangles[f].corners;
    for (U32 v : state[f]) incident[v].push_back(f);
  }
  removeStep.assign(triangles.size(), kNone);
  atRemoval.resize(triangles.size());
  moves.assign(n, {});
  for (U32 v = n; v-- > 1;) {
    std::vector<U32>& faces = incident[v];
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    U32 target = kNone;
    for (U32 f : faces) {
      if (removeStep[f] != kNone) continue;
      for (U32 u : state[f]) {
        if (u < v) target = std::min(target, u);
      }
    }
    if (target == kNone) target = v - 1;
    for (U32 f : faces) {
      if (removeStep[f] != kNone) continue;
      auto at = std::find(state[f].begin(), state[f].end(), v);
      if (at == state[f].end()) continue;
      if (std::find(state[f].begin(), state[f].end(), target) != state[f].end()) {
        removeStep[f] = v;
        atRemoval[f] = state[f];
      } else {
        moves[v].push_back(Move{f, static_cast<U32>(at - state[f].begin()), v, target});
        *at = target;
        incident[target].push_back(f);
      }
    }
    faces.clear();
    faces.shrink_to_fit();
  }
}

std::unique_ptr<Model> MakeModel(U32 w, U32 h) {
  std::vector<U32> label;
  const std::vector<Triangle> triangles = Grid(w, h, label);
  std::vector<U32> gridOf(label.size());
  for (U32 i = 0; i < label.size(); ++i) gridOf[label[i]] = i;
  const U32 n = w * h;
  std::vector<U32> removeStep;
  std::vector<std::array<U32, 3>> atRemoval;
  std::vector<std::vector<Move>> moves;
  Collapse(n, triangles, removeStep, atRemoval, moves);

  std::vector<U32> order(triangles.size());
  for (U32 f = 0; f < order.size(); ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(), [&](U32 a, U32 b) { return removeStep[a] < removeStep[b]; });
  std::vector<std::vector<U32>> stepFaces(n);
  for (U32 f : order) stepFaces[removeStep[f]].push_back(f);

  struct Build {
    std::vector<U32> faces, renderOf, authorOf, thresholds;
    std::vector<ResolutionChange> changes;
    std::vector<FaceUpdate> updates;
    U32 Emit(U32 a, U32& added) {
      if (renderOf[a] == kNone) {
        renderOf[a] = static_cast<U32>(authorOf.size());
        authorOf.push_back(a);
        ++added;
      }
      return renderOf[a];
    }
  };
  std::vector<Build> builds(kMeshes);
  std::vector<U32> faceIndex(triangles.size());
  for (Build& b : builds) b.renderOf.assign(n, kNone);
  for (U32 f : order) {
    faceIndex[f] = static_cast<U32>(builds[triangles[f].material].faces.size());
    builds[triangles[f].material].faces.push_back(f);
  }
  for (U32 r = 0; r < n; ++r) {
    ResolutionChange step[kMeshes] = {};
    bool touched[kMeshes] = {};
    for (U32 f : stepFaces[r]) {
      const U32 m = triangles[f].material;
      touched[m] = true;
      ++step[m].faceCount;
      for (U32 a : atRemoval[f]) builds[m].Emit(a, step[m].vertexCount);
    }
    for (const Move& move : moves[r]) {
      const U32 m = triangles[move.face].material;
      touched[m] = true;
      ++step[m].updateCount;
      const U32 up = builds[m].Emit(move.up, step[m].vertexCount);
      builds[m].updates.push_back(FaceUpdate{faceIndex[move.face], move.corner, up, builds[m].renderOf[move.down]});
    }
    for (U32 m = 0; m < kMeshes; ++m) {
      if (!touched[m]) continue;
      builds[m].changes.push_back(step[m]);
      builds[m].thresholds.push_back(r);
    }
  }

  auto model = std::make_unique<Model>();
  model->resolutions = n;
  model->group->Allocate(kMeshes);
  model->records->Allocate(kMeshes);
  model->records->SetHighestResolution(n);
  model->records->SetResolutionCount(n);
  for (U32 m = 0; m < kMeshes; ++m) {
    const Build& b = builds[m];
    IFXMesh* mesh = model->factory.CreateMesh();
    model->group->SetMesh(m, mesh);
    mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), static_cast<U32>(b.authorOf.size()),
                   static_cast<U32>(b.faces.size()));
    MeshIterator it;
    for (U32 v = 0; v < b.authorOf.size(); ++v) {
      const U32 a = gridOf[b.authorOf[v]];
      const F32 x = static_cast<F32>(a % w), y = static_cast<F32>(a / w);
      const F32 z = 0.25f * std::sin(0.1f * x) * std::cos(0.13f * y);
      mesh->GetPositionIterator(it);
      F32* p = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      p[0] = x, p[1] = y, p[2] = z;
      mesh->GetNormalIterator(it);
      F32* n = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      const F32 nx = -0.025f * std::cos(0.1f * x) * std::cos(0.13f * y);
      const F32 ny = 0.0325f * std::sin(0.1f * x) * std::sin(0.13f * y);
      const F32 length = std::sqrt(nx * nx + ny * ny + 1.0f);
      n[0] = nx / length, n[1] = ny / length, n[2] = 1.0f / length;
      mesh->GetTexCoordIterator(it, 0);
      F32* t = reinterpret_cast<F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      t[0] = x / static_cast<F32>(w), t[1] = y / static_cast<F32>(h);
    }
    mesh->GetFaceIterator(it);
    for (U32 f : b.faces) {
      U32* corners = it.NextAs<U32>();
      for (int k = 0; k < 3; ++k) corners[k] = b.renderOf[triangles[f].corners[k]];
    }
    model->records->AllocateMesh(m, static_cast<U32>(b.changes.size()), static_cast<U32>(b.updates.size()));
    MeshUpdates& updates = *model->records->GetMeshUpdates(m);
    std::copy(b.changes.begin(), b.changes.end(), updates.GetChanges());
    std::copy(b.updates.begin(), b.updates.end(), updates.GetFaceUpdates());
    std::copy(b.thresholds.begin(), b.thresholds.end(), model->records->GetThresholds(m));
  }
  model->vertexMap->Allocate(1);
  PairListTable& table = *model->vertexMap->GetTable(0);
  table.Allocate(n);
  for (U32 a = 0; a < n; ++a) {
    U32 uses = 0;
    for (const Build& b : builds) uses += b.renderOf[a] != kNone;
    table.AllocateRow(a, uses);
    for (U32 m = 0; m < kMeshes; ++m) {
      if (builds[m].renderOf[a] != kNone) table.Append(a, m, builds[m].renderOf[a]);
    }
  }
  return model;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Adjacency and update lists as the geometry compiler makes them; the
// controller and builder stand at the highest resolution afterwards.
bool Compile(Model& model, ResolutionController*& controller, ResolutionUpdateBuilder*& builder) {
  controller = CreateResolutionController();
  builder = CreateResolutionUpdateBuilder();
  auto* adjacency = new MeshAdjacency();
  model.group->SetMeshAdjacency(adjacency);
  return IFXSUCCESS(controller->Initialize(model.group.get(), model.records.get())) &&
         IFXSUCCESS(adjacency->Allocate(model.group.get())) &&
         IFXSUCCESS(NeighborBuilder::Build(adjacency, model.group.get(), model.vertexMap.get())) &&
         IFXSUCCESS(builder->Build(model.group.get(), controller, adjacency, model.records.get(), model.vertexMap.get()));
}

struct Timing {
  double faces = 0, stepping = 0, encoding = 0, bytes = 0;
};

bool Run(U32 side, Timing& timing) {
  std::unique_ptr<Model> model = MakeModel(side, side);
  timing.faces = static_cast<double>(model->group->GetMesh(0)->GetMaxNumFaces()) +
                 model->group->GetMesh(1)->GetMaxNumFaces();
  ResolutionController* controller = nullptr;
  ResolutionUpdateBuilder* builder = nullptr;
  if (!Compile(*model, controller, builder)) return false;
  const U32 top = model->resolutions;

  // The yardstick: every resolution once, up from 0, with the adjacency.
  controller->SetResolution(0);
  builder->SetResolution(0);
  auto clock = std::chrono::steady_clock::now();
  for (U32 r = 1; r <= top; ++r) {
    controller->SetResolution(r);
    builder->SetResolution(r);
  }
  timing.stepping = Milliseconds(clock);

  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXModelData> data;
  IFXPtr<IFXStyle> style;
  IFXPtr<IFXPalette> styles;
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXModelResource, resource)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXModelData, data)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXStyle, style)) || IFXFAILURE(resource->SetSceneGraph(sceneGraph.Get()))) {
    return false;
  }
  data->SetUpdateRecordGroup(model->records.release());
  data->SetMeshGroup(model->group.release(), sceneGraph.Get());
  data->SetVertexMap(model->vertexMap.release());
  const KitString look("Look");
  if (IFXFAILURE(data->GetStylePalette(styles.ReceiveTyped())) || IFXFAILURE(style->SetSize(kMeshes, sceneGraph.Get())) ||
      IFXFAILURE(styles->SetDefaultName(&look)) || IFXFAILURE(styles->SetDefaultResource(style.Get())) ||
      IFXFAILURE(resource->SetModelData(data.Get(), controller, builder))) {
    return false;
  }

  IFXPtr<IFXModifierEncoder> encoder;
  IFXPtr<IFXEncoder> blocks;
  const KitString name("Grid");
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXModifierEncoder, encoder)) ||
      IFXFAILURE(encoder->Initialize(resource.Get(), &name)) || IFXFAILURE(encoder.Query(blocks))) {
    return false;
  }
  encoder->SetQuality(1000);
  clock = std::chrono::steady_clock::now();
  for (IFXRESULT result = IFX_SUCCESS; result != IFX_W_LAST_BLOCK;) {
    IFXPtr<IFXDataBlock> block;
    result = blocks->GetNextBlock(block.ReceiveTyped());
    if (IFXFAILURE(result)) return false;
    U32 size = 0;
    block->GetSize(&size);
    timing.bytes += size;
  }
  timing.encoding = Milliseconds(clock);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long side = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 710;
  if (side < 8 || side > 4000) {
    std::fprintf(stderr, "usage: %s [largest grid side, 8 to 4000]\n", argv[0]);
    return 2;
  }
  std::printf("%10s %12s %12s %12s %12s %10s\n", "faces", "stepping ms", "ns/face", "encoding ms", "ns/face",
              "bytes/face");
  for (long part : {4L, 2L, 1L}) {
    Timing timing;
    if (!Run(static_cast<U32>(side / part), timing)) {
      std::fprintf(stderr, "the grid of side %ld failed\n", side / part);
      return 1;
    }
    std::printf("%10.0f %12.1f %12.1f %12.1f %12.1f %10.2f\n", timing.faces, timing.stepping,
                timing.stepping * 1e6 / timing.faces, timing.encoding, timing.encoding * 1e6 / timing.faces,
                timing.bytes / timing.faces);
  }
  return 0;
}

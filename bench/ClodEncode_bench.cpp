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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CollapsedGrid.h"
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
#include "NeighborBuilder.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

using collapsed_grid::kMeshes;
using collapsed_grid::MakeModel;
using collapsed_grid::Model;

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
  std::unique_ptr<Model> model = MakeModel(side, side, true);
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

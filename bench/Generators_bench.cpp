// The plane generator and the projecting UV mappers at mesh sizes: a grid of
// n x n vertices built through the plane generator, then planar and
// spherical mapping of its layer. Every step should grow linearly with the
// vertex count (the time per vertex stays flat).

#include <chrono>
#include <cstdio>
#include <cstring>

#include "ComponentRegistry.h"
#include "IFXGenerator.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXPlaneGenerator.h"
#include "IFXSceneGraph.h"
#include "IFXUVGenerator.h"
#include "MeshLayerRecord.h"
#include "UVMapParams.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Maps layer 0 of every mesh of the group; the time taken.
double Map(IFXUVGenerator& generator, IFXModelData& data, U32 mode, F32& checksum) {
  IFXMeshGroup* group = nullptr;
  MeshLayerRecord* records = nullptr;
  data.GetMeshGroup(&group);
  data.GetMeshLayerRecords(&records);
  UVMapParams params;
  params.mapperMode = mode;
  const auto start = std::chrono::steady_clock::now();
  const IFXRESULT result = generator.GenerateMeshGroup(group, &params, records);
  const double seconds = Seconds(start);
  if (IFXFAILURE(result)) std::printf("mapping failed: %08x\n", static_cast<unsigned>(result));
  MeshIterator coordinates;
  group->GetMesh(0)->GetTexCoordIterator(coordinates, 0);
  F32 last[2];
  std::memcpy(last, static_cast<U8*>(coordinates.GetPointer()) +
                        static_cast<U64>(group->GetMesh(0)->GetNumVertices() - 1) * coordinates.GetStride(),
              sizeof last);
  checksum += last[0] + last[1];
  return seconds;
}

}  // namespace

int main() {
  IFXPtr<IFXSceneGraph> scene;
  IFXCreateComponent(CID_CIFXSceneGraph, scene);  // its mesh factory
  IFXPtr<IFXUVGenerator> generator;
  IFXCreateComponent(CID_CIFXUVGenerator, generator);
  F32 checksum = 0.0f;
  for (U32 side : {250u, 500u, 1000u, 1414u}) {
    IFXPtr<IFXPlaneGenerator> plane;
    IFXPtr<IFXGenerator> facing;
    IFXCreateComponent(CID_CIFXPlaneGenerator, plane);
    plane.Query(facing);
    facing->SetFacing(0);
    plane->SetWidthVertices(side);
    plane->SetLengthVertices(side);

    const auto build = std::chrono::steady_clock::now();
    const IFXRESULT built = plane->SetSceneGraph(scene.Get());
    const double buildSeconds = Seconds(build);
    if (IFXFAILURE(built)) {
      std::printf("build failed: %08x\n", static_cast<unsigned>(built));
      return 1;
    }
    IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(plane->GetDataSource()));
    const double planar = Map(*generator, *data, kMapperPlanar, checksum);
    const double spherical = Map(*generator, *data, kMapperSpherical, checksum);

    const double vertices = static_cast<double>(side) * side;
    std::printf("%4u x %4u (%8.0f vertices): build %.4f s, planar %.4f s, spherical %.4f s; per vertex %.1f, %.1f, %.1f ns\n",
                side, side, vertices, buildSeconds, planar, spherical, 1e9 * buildSeconds / vertices,
                1e9 * planar / vertices, 1e9 * spherical / vertices);
  }
  std::printf("checksum %g\n", static_cast<double>(checksum));
  return 0;
}

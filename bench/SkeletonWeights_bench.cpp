// Time of reading a skeleton modifier's vertex weights in rising vertex
// order, as the geometry writer reads them: GetVertexWeightCount then
// GetVertexWeights for every vertex of one mesh, four weights a vertex. The
// readers walk on from where the last read stopped, so twice the vertices
// should take about twice the time; the yardstick is the same reads over
// half the vertices, in the same run.
//
//   SkeletonWeights_bench [vertices] [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AuthorBone.h"
#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "MeshFactory.h"

namespace {

// Sizes the share table and the stack arrays in ReadAll, so a vertex with another count must not
// be read into them.
constexpr U32 kWeightsPerVertex = 4;
constexpr U32 kBones = 8;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Ends the process on the first failed call, so that no timing is ever printed for a half-built
// model.
void Check(IFXRESULT result, const char* what) {
  if (IFXFAILURE(result)) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(result));
    std::exit(1);
  }
}

// Builds a one-mesh group with positions laid out 1000 to a row. Room is made for one face, but
// neither it nor the normals are filled in here: the timed reads ask only for weights.
IFXMeshGroup* BuildMesh(U32 vertices) {
  static MeshFactory factory(0);
  auto* group = new IFXMeshGroup();
  group->Allocate(1);
  IFXMesh* mesh = factory.CreateMesh();
  mesh->Allocate(kMeshPositions | kMeshNormals, vertices, 1);
  MeshIterator positions;
  mesh->GetPositionIterator(positions);
  for (U32 v = 0; v < vertices; ++v) {
    F32* p = positions.NextAs<F32>();
    // Vertex 2345 lands in column 345 of row 2, at (3.45, 0.02, 0).
    p[0] = static_cast<F32>(v % 1000) * 0.01f;
    p[1] = static_cast<F32>(v / 1000) * 0.01f;
    p[2] = 0.0f;
  }
  group->SetMesh(0, mesh);
  return group;
}

// A skinned one-mesh model of `vertices` vertices; the skeleton returned.
struct Model {
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXSkeletonModifier> modifier;
  IFXPtr<IFXSkeleton> skeleton;
};

// Sets up the parts in the order they depend on each other: the resource gets its scene graph and
// mesh group, the modifier its bones, and only then is it appended and given weights. Any failure
// exits through Check.
Model BuildModel(IFXSceneGraph* sceneGraph, U32 vertices) {
  Model model;
  Check(IFXCreateComponent(CID_CIFXModelResource, model.resource), "model resource");
  Check(model.resource->SetSceneGraph(sceneGraph), "scene graph");
  auto data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(model.resource->GetDataSource()));
  Check(data->SetMeshGroup(BuildMesh(vertices), sceneGraph), "mesh group");
  Check(IFXCreateComponent(CID_CIFXSkeletonModifier, model.modifier), "skeleton modifier");
  Check(model.modifier.Query(model.skeleton), "skeleton");
  Check(model.modifier->SetSceneGraph(sceneGraph), "skeleton scene graph");
  for (U32 b = 0; b < kBones; ++b) {
    AuthorBone bone;
    // Bone 0 gets parent -1 and is the root; every later bone hangs from the one before it, giving
    // a single chain of eight.
    bone.parent = static_cast<I32>(b) - 1;
    Check(model.skeleton->SetBoneInfo(b, &bone), "bone");
  }
  Check(model.resource->AppendModifier(model.modifier.Get()), "append");
  // The totals for mesh 0 are declared before the first weight is stored: four times as many
  // weights as vertices.
  Check(model.skeleton->SetTotalBoneWeightCount(0, vertices, vertices * kWeightsPerVertex), "totals");
  static const F32 kShares[kWeightsPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
  for (U32 v = 0; v < vertices; ++v) {
    U32 bones[kWeightsPerVertex];
    // Vertex 6 gets bones 6, 7, 0 and 1. With eight bones and four weights, no bone repeats within
    // a vertex.
    for (U32 k = 0; k < kWeightsPerVertex; ++k) bones[k] = (v + k) % kBones;
    Check(model.skeleton->SetVertexWeights(v, 0, kWeightsPerVertex, bones, kShares), "weights");
  }
  return model;
}

// The best of `runs` timed passes over every vertex in rising order.
double ReadAll(IFXSkeleton& skeleton, U32 vertices, int runs, double& checksum) {
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (U32 v = 0; v < vertices; ++v) {
      U32 count = 0;
      skeleton.GetVertexWeightCount(v, 0, &count);
      U32 bones[kWeightsPerVertex];
      F32 weights[kWeightsPerVertex];
      // The count is checked first because the arrays hold exactly four entries. Summing part of
      // each result gives the reads a visible use, so they can't be optimised away.
      if (count == kWeightsPerVertex && IFXSUCCESS(skeleton.GetVertexWeights(v, 0, count, bones, weights))) {
        checksum += weights[0] + bones[3];
      }
    }
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const U32 vertices = argc > 1 ? static_cast<U32>(std::atoi(argv[1])) : 200000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  IFXRESULT result = IFX_SUCCESS;
  {
    // This scope releases the models, scene graph and services before the component registry is
    // shut down below.
    IFXPtr<IFXCoreServices> services;
    IFXPtr<IFXSceneGraph> sceneGraph;
    Check(IFXCreateComponent(CID_CIFXCoreServices, services), "core services");
    Check(services->Initialize(), "initialise");
    Check(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), "scene graph");
    Model half = BuildModel(sceneGraph.Get(), vertices / 2);
    Model full = BuildModel(sceneGraph.Get(), vertices);
    double checksum = 0.0;
    const double halfTime = ReadAll(*half.skeleton, vertices / 2, runs, checksum);
    const double fullTime = ReadAll(*full.skeleton, vertices, runs, checksum);
    std::printf("rising reads, %u vertices: %.4f s; %u vertices (yardstick): %.4f s; ratio %.2f (checksum %.0f)\n",
                vertices, fullTime, vertices / 2, halfTime, fullTime / halfTime, checksum);
    // Time that grows with the vertex count gives a ratio near 2, and 2.2 leaves a tenth for
    // noise. A search from the start on every read would tend towards 4 and make the program
    // return 1.
    if (fullTime / halfTime > 2.2) result = IFX_E_GENERAL;
  }
  ComponentRegistry::Shutdown();
  return IFXSUCCESS(result) ? 0 : 1;
}

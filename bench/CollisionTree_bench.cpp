// The collision tree and a play-time frame at scene sizes.
//
//   CollisionTree_bench build N      build over a terrain of N triangles
//   CollisionTree_bench rays N R     build, then R rays down onto it
//   CollisionTree_bench brute N R    the same R rays against every triangle
//   CollisionTree_bench frame M L    one frame of M models and L point lights
//                                    through the render layer that draws
//                                    nothing (after one frame to warm up)
//   CollisionTree_bench              all of it at the benchmark's sizes
//
// Building should grow as n log n, a ray as log n; the frame linearly with
// the model count. Each mode prints its own times and a checksum (hits,
// summed distances) so that the tree's and brute force's answers can be
// compared.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CollisionGeometry.h"
#include "CollisionTree.h"
#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXShaderLitTexture.h"
#include "IFXStyle.h"
#include "IFXView.h"
#include "MeshFactory.h"
#include "NullRenderLayer.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---------------------------------------------------------------------------
// Trees

struct TreeDeleter {
  void operator()(CollisionTree* tree) const { delete tree; }
};
using TreePtr = std::unique_ptr<CollisionTree, TreeDeleter>;

// A rolling terrain of about `triangles` faces over [0, side]^2 in x and y,
// as one mesh.
struct Terrain {
  // Three values per vertex in one flat array, so that GroupOf can copy it in one piece.
  std::vector<F32> positions;  // x, y, z
  std::vector<U32> faces;
  F32 side = 0.0f;

  // Rounds up to a nearly square grid, so the face count can exceed the request: 1000000 triangles
  // give 708 columns and 707 rows, 1001112 faces. Reports therefore use FaceCount() rather than
  // the requested number.
  explicit Terrain(U64 triangles) {
    const U32 columns = static_cast<U32>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
    const U32 rows = static_cast<U32>((triangles / 2 + columns - 1) / columns);
    // Taken from the columns alone. The rows can be one fewer, in which case the last unit strip
    // in y has no ground under it and rays placed there can miss.
    side = static_cast<F32>(columns);
    for (U32 r = 0; r <= rows; ++r) {
      for (U32 c = 0; c <= columns; ++c) {
        const F32 x = static_cast<F32>(c), y = static_cast<F32>(r);
        positions.insert(positions.end(), {x, y, 2.0f * std::sin(0.05f * x) * std::cos(0.07f * y)});
      }
    }
    for (U32 r = 0; r < rows; ++r) {
      for (U32 c = 0; c < columns; ++c) {
        // A row holds columns + 1 vertices. With 3 columns, the quad at r = 1, c = 2 has a = 6, b
        // = 7, d = 10 and e = 11; both triangles share the diagonal from a to e.
        const U32 a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
        faces.insert(faces.end(), {a, b, e, a, e, d});
      }
    }
  }
  U32 FaceCount() const { return static_cast<U32>(faces.size() / 3); }
  Vector3 Vertex(U32 face, U32 corner) const {
    const U32 v = faces[3 * face + corner];
    return {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]};
  }
};

// The factory is static so that it outlives the groups returned from here. The two block copies
// need the mesh to store positions as 12 packed bytes and faces as three packed U32 indices;
// adding another attribute to the layout could break the first of them.
std::unique_ptr<IFXMeshGroup> GroupOf(const Terrain& terrain) {
  static MeshFactory factory(0);
  auto group = std::make_unique<IFXMeshGroup>();
  group->Allocate(1);
  IFXMesh* mesh = factory.CreateMesh();
  mesh->Allocate(kMeshPositions, static_cast<U32>(terrain.positions.size() / 3), terrain.FaceCount());
  MeshIterator it;
  mesh->GetPositionIterator(it);
  std::memcpy(it.GetPointer(), terrain.positions.data(), 4 * terrain.positions.size());
  mesh->GetFaceIterator(it);
  std::memcpy(it.GetPointer(), terrain.faces.data(), 4 * terrain.faces.size());
  group->SetMesh(0, mesh);
  return group;
}

struct Ray {
  Vector3 origin;
  Vector3 direction;
};

// Rays from above the terrain, steeply down, the same for every run.
std::vector<Ray> Rays(const Terrain& terrain, U32 count) {
  // The fixed seed lets RunRays and RunBrute cast identical rays for the same arguments, and a
  // smaller count gives the first rays of a larger one. Braced initialisation evaluates from left
  // to right, so the draws for x and y cannot swap between compilers.
  std::mt19937 random(27);
  std::uniform_real_distribution<F32> place(0.0f, terrain.side);
  std::uniform_real_distribution<F32> lean(-0.3f, 0.3f);
  std::vector<Ray> rays(count);
  for (Ray& ray : rays) {
    ray.origin = {place(random), place(random), 50.0f};
    // The ground lies between -2 and 2, so a ray falls at most 52 units and drifts at most 0.3 *
    // 52 = 15.6 sideways along an axis. Rays starting near the border can therefore miss.
    ray.direction = {lean(random), lean(random), -1.0f};
  }
  return rays;
}

// Times the build alone, without making the terrain or the mesh group. A failure ends the program,
// so callers use the tree without checking it, and they own it through the returned pointer.
TreePtr BuildTree(IFXMeshGroup& group, double* seconds) {
  const auto start = std::chrono::steady_clock::now();
  CollisionTree* tree = nullptr;
  const IFXRESULT result = CollisionTree::Build(&tree, 0, &group);
  *seconds = Seconds(start);
  if (IFXFAILURE(result) || !tree) {
    std::printf("build failed: %08x\n", static_cast<unsigned>(result));
    std::exit(1);
  }
  return TreePtr(tree);
}

int RunBuild(U64 triangles) {
  const Terrain terrain(triangles);
  std::unique_ptr<IFXMeshGroup> group = GroupOf(terrain);
  double built = 0.0;
  // Declared after the group, so the tree is destroyed before the meshes it was built from.
  TreePtr tree = BuildTree(*group, &built);
  std::printf("build %9u triangles: %.3f s (%.1f ns per triangle, %u nodes)\n", terrain.FaceCount(), built,
              1e9 * built / terrain.FaceCount(), tree->GetNodeCount());
  return 0;
}

int RunRays(U64 triangles, U32 count) {
  const Terrain terrain(triangles);
  std::unique_ptr<IFXMeshGroup> group = GroupOf(terrain);
  double built = 0.0;
  TreePtr tree = BuildTree(*group, &built);
  Matrix4x4 identity;
  // Set before the clock starts, so it counts neither as build time nor as ray time.
  tree->SetTransform(0, &identity);
  const std::vector<Ray> rays = Rays(terrain, count);
  U64 hits = 0;
  double distances = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (const Ray& ray : rays) {
    ContactRecord* first = nullptr;
    // All contacts of the ray are counted, but only the distance of the first record is summed.
    // RunBrute sums the nearest distance, so the two totals agree only while the first record is
    // the nearest contact.
    if (tree->IntersectRay(&ray.origin, &ray.direction, &first) == 1) {
      hits += tree->GetContactCount(0);
      distances += first->distance;
    }
  }
  const double cast = Seconds(start);
  std::printf("rays  %9u triangles, %7u rays: build %.3f s, rays %.3f s (%.2f us per ray); %llu hits, %.3f\n",
              terrain.FaceCount(), count, built, cast, 1e6 * cast / count, static_cast<unsigned long long>(hits),
              distances);
  return 0;
}

// Gives the reference answer for RunRays: with the same N and R, hits and summed distance should
// match apart from rounding. The work is faces times rays, about 100 million triangle tests for
// 100 rays on the million-triangle terrain.
int RunBrute(U64 triangles, U32 count) {
  const Terrain terrain(triangles);
  const std::vector<Ray> rays = Rays(terrain, count);
  U64 hits = 0;
  double distances = 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (const Ray& ray : rays) {
    // A negative value means no hit yet, so a hit at distance 0 still counts. The loop does not
    // stop at the first hit because hits counts every triangle the ray meets.
    F32 nearest = -1.0f;
    for (U32 f = 0; f < terrain.FaceCount(); ++f) {
      collision_geometry::RayHit hit;
      if (collision_geometry::RayHitsTriangle(ray.origin, ray.direction, terrain.Vertex(f, 0), terrain.Vertex(f, 1),
                                              terrain.Vertex(f, 2), &hit)) {
        ++hits;
        if (nearest < 0.0f || hit.distance < nearest) nearest = hit.distance;
      }
    }
    if (nearest >= 0.0f) distances += nearest;
  }
  const double cast = Seconds(start);
  std::printf("brute %9u triangles, %7u rays: rays %.3f s (%.2f us per ray); %llu hits, %.3f\n", terrain.FaceCount(),
              count, cast, 1e6 * cast / count, static_cast<unsigned long long>(hits), distances);
  return 0;
}

// ---------------------------------------------------------------------------
// A frame

template <class Interface>
IFXPtr<Interface> Create(const IFXCID& cid) {
  IFXPtr<Interface> object;
  if (IFXFAILURE(IFXCreateComponent(cid, object))) {
    std::printf("cannot create a component\n");
    std::exit(1);
  }
  return object;
}

// A scene of many boxes sharing one model resource and one shader, so that the cost of a frame
// comes from the number of models and lights rather than from geometry. Members are released in
// reverse order: layer and view go first, the core services last.
class FrameScene {
 public:
  // The order matters: the services provide the scene graph, its palettes hold the world node, and
  // the box and shader need their palette indices before a model can refer to them.
  FrameScene(U32 models, U32 lights) {
    m_services = Create<IFXCoreServices>(CID_CIFXCoreServices);
    m_services->Initialize();
    m_services->GetSceneGraph(IID_IFXSceneGraph, m_sceneGraph.Receive());
    // Entry 0 of the node palette serves as the root: models and lights become its children and
    // the view renders from it.
    Palette(kNodePalette)->GetResourceInterface(0, IID_IFXNode, m_world.Receive());
    const U32 box = AddBox();
    const U32 shader = AddShader();
    const U32 perRow = static_cast<U32>(std::ceil(std::sqrt(static_cast<double>(models))));
    for (U32 i = 0; i < models; ++i) {
      // A square field in front of the view, some of it out of sight.
      const F32 x = 4.0f * static_cast<F32>(i % perRow) - 2.0f * static_cast<F32>(perRow);
      // With 1000 models a row holds 32, so model 33 stands at x = 4 - 64 = -60 and z = -14. The
      // boxes are 2 wide and 4 apart, so they never touch. Without models the loop does not run
      // and the division by perRow is never reached.
      const F32 z = -10.0f - 4.0f * static_cast<F32>(i / perRow);
      AddModel("Model " + std::to_string(i), x, 0.0f, z, box, shader);
    }
    for (U32 i = 0; i < lights; ++i) {
      AddLight("Light " + std::to_string(i), 10.0f * static_cast<F32>(i), 5.0f, -20.0f);
    }
    m_view = Create<IFXView>(CID_CIFXView);
    m_view->SetSceneGraph(m_sceneGraph.Get());
    m_view->SetRootNode(m_world.Get());
    m_view->SetViewSize(1280, 720);
    // Far beyond the field, whose last row is at z = -406 for 10000 models, so the far plane does
    // not limit what is drawn.
    m_view->SetFarClip(1.0e6f);
    IFXMakeComponent<NullRenderLayer>(IID_IFXRenderLayer, m_layer.Receive());
  }

  IFXRESULT Render() { return m_view->Render(m_layer.Get(), 0, 0); }

 private:
  IFXPtr<IFXPalette> Palette(ScenePalette index) {
    IFXPtr<IFXPalette> palette;
    m_sceneGraph->GetPalette(index, palette.ReceiveTyped());
    return palette;
  }

  // Enters an object in a palette under a name and returns its index. Models, lights and shaders
  // refer to one another by such indices, so an object must be entered here before another can
  // point to it.
  U32 Name(ScenePalette palette, const std::string& name, IFXBaseInterface* resource) {
    U32 index = 0;
    Palette(palette)->AddByText(name.c_str(), &index);
    Palette(palette)->SetResource(index, resource);
    return index;
  }

  // A model resource of one closed box of twelve triangles.
  U32 AddBox() {
    IFXPtr<IFXModelResource> resource = Create<IFXModelResource>(CID_CIFXModelResource);
    resource->SetSceneGraph(m_sceneGraph.Get());
    IFXPtr<IFXModelData> data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
    static MeshFactory factory(0);
    auto* group = new IFXMeshGroup();
    group->Allocate(1);
    IFXMesh* mesh = factory.CreateMesh();
    // A cube of side 2 around the origin; each side has two triangles, wound counterclockwise as
    // seen from outside.
    const F32 corners[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
    const U32 faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                           2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    mesh->Allocate(kMeshPositions, 8, 12);
    MeshIterator it;
    mesh->GetPositionIterator(it);
    std::memcpy(it.GetPointer(), corners, sizeof corners);
    mesh->GetFaceIterator(it);
    std::memcpy(it.GetPointer(), faces, sizeof faces);
    group->SetMesh(0, mesh);
    data->SetMeshGroup(group, m_sceneGraph.Get());
    return Name(kModelPalette, "Box", resource.Get());
  }

  // The material goes into its palette first because the shader refers to it by index.
  U32 AddShader() {
    IFXPtr<IFXMaterialResource> material = Create<IFXMaterialResource>(CID_CIFXMaterialResource);
    material->SetSceneGraph(m_sceneGraph.Get());
    const U32 materialIndex = Name(kMaterialPalette, "Grey", material.Get());
    IFXPtr<IFXShaderLitTexture> shader = Create<IFXShaderLitTexture>(CID_CIFXShaderLitTexture);
    shader->SetSceneGraph(m_sceneGraph.Get());
    shader->SetMaterialID(materialIndex);
    shader->SetChannels(kChannelMaterial);
    return Name(kShaderPalette, "Grey", shader.Get());
  }

  void AddModel(const std::string& name, F32 x, F32 y, F32 z, U32 resourceIndex, U32 shader) {
    IFXPtr<IFXModel> model = Create<IFXModel>(CID_CIFXModel);
    model->SetSceneGraph(m_sceneGraph.Get());
    model->SetParent(m_world.Get());
    Name(kNodePalette, name, model.Get());
    Matrix4x4 placement;
    // Column 3 holds the translation; the rest of the matrix stays as constructed.
    placement.SetColumn(3, {x, y, z});
    model->SetMatrix(&placement);
    model->SetResourceIndex(resourceIndex);
    U32 style = 0;
    IFXPtr<IFXModelResource> resource;
    IFXPtr<IFXStyle> styleObject;
    model->GetStyleIndex(&style);
    Palette(kModelPalette)->GetResourceInterface(resourceIndex, IID_IFXModelResource, resource.Receive());
    // The style belongs to the shared box resource, not to the model, so a different shader per
    // model would not work through this path. If the lookup fails, the shader is left unset and
    // the scene is still built.
    if (IFXSUCCESS(resource->GetStyle(style, styleObject.ReceiveTyped()))) styleObject->SetShaderIndex(0, shader);
  }

  void AddLight(const std::string& name, F32 x, F32 y, F32 z) {
    IFXPtr<IFXLightResource> resource = Create<IFXLightResource>(CID_CIFXLightResource);
    resource->SetSceneGraph(m_sceneGraph.Get());
    resource->SetType(kLightPoint);
    resource->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    const F32 attenuation[3] = {1.0f, 0.01f, 0.0f};
    resource->SetAttenuation(attenuation);
    IFXPtr<IFXLight> light = Create<IFXLight>(CID_CIFXLight);
    light->SetSceneGraph(m_sceneGraph.Get());
    light->SetParent(m_world.Get());
    // The light's resource goes into the light palette and the light itself into the node palette,
    // so both can carry the same name.
    light->SetLightResourceIndex(Name(kLightPalette, name, resource.Get()));
    Matrix4x4 placement;
    placement.SetColumn(3, {x, y, z});
    light->SetMatrix(&placement);
    Name(kNodePalette, name, light.Get());
  }

  IFXPtr<IFXCoreServices> m_services;
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXNode> m_world;
  IFXPtr<IFXView> m_view;
  IFXPtr<IFXRenderLayer> m_layer;
};

// The first frame is timed separately because it includes work done only once; the second is the
// figure to compare between model counts. If the first fails, the second is skipped and the error
// is reported instead of the times.
int RunFrame(U32 models, U32 lights) {
  const auto setUp = std::chrono::steady_clock::now();
  FrameScene scene(models, lights);
  const double made = Seconds(setUp);
  const auto first = std::chrono::steady_clock::now();
  IFXRESULT result = scene.Render();
  const double warm = Seconds(first);
  const auto second = std::chrono::steady_clock::now();
  if (IFXSUCCESS(result)) result = scene.Render();
  const double frame = Seconds(second);
  if (IFXFAILURE(result)) {
    std::printf("frame failed: %08x\n", static_cast<unsigned>(result));
    return 1;
  }
  std::printf("frame %6u models, %u lights: scene %.3f s, first frame %.4f s, next frame %.4f s\n", models, lights,
              made, warm, frame);
  return 0;
}

// Reads digits up to the first other character, so "100k" gives 100 and text without digits gives
// 0.
U64 Number(const char* text) { return std::strtoull(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "build" && argc == 3) return RunBuild(Number(argv[2]));
  if (mode == "rays" && argc == 4) return RunRays(Number(argv[2]), static_cast<U32>(Number(argv[3])));
  if (mode == "brute" && argc == 4) return RunBrute(Number(argv[2]), static_cast<U32>(Number(argv[3])));
  if (mode == "frame" && argc == 4) return RunFrame(static_cast<U32>(Number(argv[2])), static_cast<U32>(Number(argv[3])));
  // Reached when no mode matched both its name and its argument count; only a call without
  // arguments goes on to the full run.
  if (argc != 1) {
    std::printf("usage: %s [build N | rays N R | brute N R | frame M L]\n", argv[0]);
    return 2;
  }
  // With n log n growth the time per triangle should rise by about half from the first size to the
  // last, since log 1000000 / log 10000 = 1.5.
  for (U64 n : {10000ull, 100000ull, 1000000ull}) RunBuild(n);
  RunRays(1000000, 10000);
  RunRays(1000000, 100000);
  // Only 100 rays, as each tests every face. These totals do not compare with the two runs above;
  // for that, give both modes the same N and R.
  RunBrute(1000000, 100);
  for (U32 m : {1000u, 10000u}) RunFrame(m, 8);
  return 0;
}

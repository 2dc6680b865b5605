// The KMZ road on one model of N triangles (a grid in one mesh with
// positions, normals and a texture layer, placed by one model node) with a
// 2048 x 2048 RGB texture.
//
//   KmzWriter_bench kmz <triangles> [split]
//                                        the KMZ writer's steps, each timed:
//                                        the images (decode, bitmap, JPEG,
//                                        deflate), the model's document, the
//                                        saves and the archive; with "split",
//                                        then the model's deflate once more
//                                        alone (not part of the road)
//   KmzWriter_bench assimp <triangles>   the yardstick: Assimp's COLLADA
//                                        export of the same mesh
//
// Each prints the seconds of its phases and its peak memory; the whole
// process is what the benchmark runner times.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "ComponentRegistry.h"
#include "IFXCoreServices.h"
#include "IFXIdentity.h"
#include "IFXLocalImageTools.h"
#include "IFXMarker.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXTextureImage.h"
#include "IFXTextureImageBlocks.h"
#include "IFXTextureManager.h"
#include "IFXTextureObject.h"
#include "KmzArchive.h"
#include "KmzWriter.h"
#include "MeshFactory.h"
#include "ResolutionController.h"
#include "SceneBuilder.h"
#include "TextureImageDesc.h"
#include "UpdateRecordTable.h"
#include "WorkingFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr U32 kTextureSize = 2048;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Linux gives ru_maxrss in KiB. It is the high-water mark of the whole process and does not fall,
// so a step's figure may come from an earlier step.
long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A grid of columns x rows vertices: 2 (columns - 1) (rows - 1) triangles.
struct Grid {
  U32 columns = 0;
  U32 rows = 0;
  U32 Vertices() const { return columns * rows; }
  U32 Triangles() const { return 2 * (columns - 1) * (rows - 1); }
  // Vertices run row by row: with 501 columns, vertex 502 is x = 1, y = 1. The texture coordinates
  // reach 1 at the last column and row, so both counts must be at least 2 for the divisions. The
  // normal is straight up everywhere, although the height waves.
  void Vertex(U32 v, F32* position, F32* normal, F32* uv) const {
    const U32 x = v % columns;
    const U32 y = v / columns;
    position[0] = static_cast<F32>(x) * 0.01f;
    position[1] = static_cast<F32>(y) * 0.01f;
    position[2] = 0.05f * std::sin(static_cast<F32>(x) * 0.1f) * std::cos(static_cast<F32>(y) * 0.07f);
    normal[0] = 0.0f;
    normal[1] = 0.0f;
    normal[2] = 1.0f;
    uv[0] = static_cast<F32>(x) / static_cast<F32>(columns - 1);
    uv[1] = static_cast<F32>(y) / static_cast<F32>(rows - 1);
  }
  // Two faces to a cell, cells row by row. With 501 columns, face 1001 is the second one of cell
  // 500, which is x = 0, y = 1, so a = 501 and the corners are 501, 1003, 1002. Both faces share
  // the diagonal from a to a + columns + 1 and turn the same way.
  void Face(U32 f, U32* corners) const {
    const U32 cell = f / 2;
    const U32 x = cell % (columns - 1);
    const U32 y = cell / (columns - 1);
    const U32 a = y * columns + x;
    if (f % 2 == 0) {
      corners[0] = a, corners[1] = a + 1, corners[2] = a + columns + 1;
    } else {
      corners[0] = a, corners[1] = a + columns + 1, corners[2] = a + columns;
    }
  }
};

Grid GridFor(U32 triangles) {
  Grid grid;
  // 501 columns make 500 cells and so 1000 triangles to a row of cells. 1,000,000 gives 1001 rows
  // of vertices and exactly that many triangles, while 2,500 rounds down to 2000.
  grid.columns = 501;
  grid.rows = triangles / (2 * (grid.columns - 1)) + 1;
  return grid;
}

// Returns 2048 x 2048 x 3 = 12,582,912 bytes, row by row without padding. The generator starts
// from a fixed value, so the image is the same in every run and timings can be compared.
std::vector<U8> MakeTexture() {
  std::vector<U8> pixels(std::size_t{kTextureSize} * kTextureSize * 3);
  U32 state = 1;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    state = state * 1103515245u + 12345u;
    const std::size_t pixel = i / 3;
    const U32 x = static_cast<U32>(pixel % kTextureSize);
    const U32 y = static_cast<U32>(pixel / kTextureSize);
    // Takes the noise, 0 to 15, from the upper bits, as the low bits of such a generator repeat
    // after a few steps. Added to the ramp, it keeps red from compressing as easily as the smooth
    // green and blue.
    pixels[i] = static_cast<U8>((x / 8 + ((state >> 16) & 15)) & 255);
    pixels[i + 1] = static_cast<U8>((y / 8) & 255);
    pixels[i + 2] = static_cast<U8>(((x + y) / 16) & 255);
  }
  return pixels;
}

// Lets a chain of calls report once at its end: it turns the result into a bool and names the
// failed part on stderr.
bool Check(IFXRESULT result, const char* what) {
  if (IFXSUCCESS(result)) return true;
  std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(result));
  return false;
}

// The texture as the builder makes it: set and compressed at once.
bool AddTexture(SceneBuilder& builder) {
  // The result carries the first failure through the whole chain and the later calls are skipped,
  // so one check at the end is enough. The pointers release what they hold when the function
  // returns.
  IFXPtr<IFXLocalImageTools> tools;
  IFXPtr<IFXTextureManager> manager;
  IFXPtr<IFXTextureObject> object;
  IFXPtr<IFXMarker> marker;
  IFXPtr<IFXTextureImage> image;
  IFXPtr<IFXTextureImageBlocks> blocks;
  IFXPtr<IFXCoreServices> weak;
  IFXRESULT result = builder.coreServices->GetImageTools(IID_IFXLocalImageTools, tools.Receive());
  if (IFXSUCCESS(result)) result = tools->Initialize(0, builder.coreServices.Get());
  if (IFXSUCCESS(result)) result = builder.sceneGraph->GetTextureManager(manager.ReceiveTyped());
  if (IFXSUCCESS(result)) result = manager->CreateTextureObject(object.ReceiveTyped());
  if (IFXSUCCESS(result)) result = object.Query(marker);
  if (IFXSUCCESS(result)) result = marker->SetSceneGraph(builder.sceneGraph.Get());
  if (IFXSUCCESS(result)) result = manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped());
  if (IFXSUCCESS(result)) result = image.Query(blocks);
  if (IFXSUCCESS(result)) result = builder.coreServices->GetWeakReference(weak.ReceiveTyped());
  // The image's blocks get the core services before any pixels are set. They are handed a weak
  // reference, not the builder's own pointer.
  if (IFXSUCCESS(result)) result = blocks->Initialize(weak.Get());
  const std::vector<U8> pixels = MakeTexture();
  TextureImageDesc desc;
  desc.width = desc.height = kTextureSize;
  desc.format = 3;
  // Must agree with the width, the height and three bytes per pixel, because SetImage gets only a
  // bare pointer to the data.
  desc.byteSize = static_cast<U32>(pixels.size());
  desc.quality = 100;
  if (IFXSUCCESS(result)) result = image->SetImage(&desc, pixels.data());
  // Comes after SetImage, since there have to be pixels to compress. The cost falls into the scene
  // set-up time and not into the images step.
  if (IFXSUCCESS(result)) result = image->SetCompressed(1);
  U32 index = 0;
  if (IFXSUCCESS(result)) result = builder.texturePalette->AddByText("Ground", &index);
  if (IFXSUCCESS(result)) result = builder.texturePalette->SetResource(index, IFXIdentityOf(object.Get()));
  return Check(result, "the texture");
}

bool AddModel(SceneBuilder& builder, const Grid& grid) {
  // Static, so the factory is still there after this function returns, while its mesh lives on in
  // the model resource.
  static MeshFactory factory(0);
  IFXMesh* mesh = factory.CreateMesh();
  IFXRESULT result = mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), grid.Vertices(),
                                    grid.Triangles());
  MeshIterator positions, normals, uvs, faces;
  mesh->GetPositionIterator(positions);
  mesh->GetNormalIterator(normals);
  mesh->GetTexCoordIterator(uvs, 0);
  mesh->GetFaceIterator(faces);
  for (U32 v = 0; IFXSUCCESS(result) && v < grid.Vertices(); ++v) {
    // The three iterators advance together, one element per vertex, so each vertex's position,
    // normal and texture coordinate share an index. The vertices must be written in Grid's row
    // order, because the faces refer to them by that numbering.
    grid.Vertex(v, positions.NextAs<F32>(), normals.NextAs<F32>(), uvs.NextAs<F32>());
  }
  for (U32 f = 0; IFXSUCCESS(result) && f < grid.Triangles(); ++f) grid.Face(f, faces.NextAs<U32>());

  auto* group = new IFXMeshGroup();
  auto* records = new UpdateRecordTable();
  if (IFXSUCCESS(result)) result = group->Allocate(1);
  if (IFXSUCCESS(result)) result = group->SetMesh(0, mesh);
  if (IFXSUCCESS(result)) result = records->Allocate(1);
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXModelData> data;
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelResource, resource);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelData, data);
  if (IFXSUCCESS(result)) result = resource->SetSceneGraph(builder.sceneGraph.Get());
  ResolutionController* controller = CreateResolutionController();
  // The controller needs the group and the records already allocated. Both then go to the model
  // data, and only the finished data and the controller are set on the resource.
  if (IFXSUCCESS(result)) result = controller->Initialize(group, records);
  if (IFXSUCCESS(result)) result = data->SetUpdateRecordGroup(records);
  if (IFXSUCCESS(result)) result = data->SetMeshGroup(group, builder.sceneGraph.Get());
  if (IFXSUCCESS(result)) result = resource->SetModelData(data.Get(), controller, nullptr);
  U32 index = 0;
  if (IFXSUCCESS(result)) result = builder.modelPalette->AddByText("Grid", &index);
  if (IFXSUCCESS(result)) result = builder.modelPalette->SetResource(index, IFXIdentityOf(resource.Get()));
  NodeDesc desc;
  desc.name = "Terrain";
  desc.parentName = "<NULL>";
  // The node refers to its geometry by palette index, so the entry has to be made first.
  if (IFXSUCCESS(result)) result = builder.AddModel(desc, index);
  return Check(result, "the model");
}

int RunKmz(const Grid& grid, const fs::path& folder, bool split) {
  auto start = std::chrono::steady_clock::now();
  SceneBuilder builder;
  // The builder must outlive every step below, since the steps take its palettes. The || stops at
  // the first part that fails, whose message Check has already printed.
  if (!Check(builder.Initialize(), "Initialize") || !AddTexture(builder) || !AddModel(builder, grid)) return 1;
  std::printf("scene set-up     %8.3f s\n", Since(start));

  const std::string output = (folder / "terrain.kmz").string();
  KmzWriter writer;
  // The table holds the order of the writer's calls, from Begin to Finish, which are both given
  // the same output path. The lambdas capture by reference and do nothing until the loop below
  // runs them.
  struct Step {
    const char* name;
    std::function<IFXRESULT()> run;
  } steps[] = {
      {"begin", [&] { return writer.Begin(output); }},
      {"images", [&] { return writer.WriteImages(builder.texturePalette.Get()); }},
      {"materials", [&] {
         writer.SetMaterialPalette(builder.materialPalette.Get());
         return writer.WriteMaterials(builder.shaderPalette.Get());
       }},
      {"geometries", [&] { return writer.WriteGeometries(builder.modelPalette.Get()); }},
      {"visual scene", [&] { return writer.WriteVisualScene(builder.nodePalette.Get()); }},
      {"finish", [&] { return writer.Finish(output); }},
  };
  for (Step& step : steps) {
    start = std::chrono::steady_clock::now();
    // The step runs inside the check. A failure ends the run at once, so a later step does not
    // work on a half-written archive.
    if (!Check(step.run(), step.name)) return 1;
    std::printf("%-16s %8.3f s   peak %ld MiB\n", step.name, Since(start), PeakKiB() / 1024);
  }
  std::printf("archive          %8.1f MiB\n", static_cast<double>(fs::file_size(output)) / (1 << 20));

  // The finishing step saves the model and deflates it into the archive:
  // the deflate alone, once more.
  const fs::path model = KmzFilesFolder().value_or(fs::path()) / writer.ColladaFileName();
  std::printf("model document   %8.1f MiB\n", static_cast<double>(fs::file_size(model)) / (1 << 20));
  if (!split) return 0;
  start = std::chrono::steady_clock::now();
  KmzArchive archive;
  // Compresses the same document into an archive of its own in the benchmark's folder, so the
  // finished KMZ is not touched. Close is part of the timed work.
  if (!archive.Create(folder / "model-only.zip") || !archive.AddFile("model.dae", model) || !archive.Close()) {
    return 1;
  }
  std::printf("  of which deflate %6.3f s\n", Since(start));
  return 0;
}

int RunAssimp(const Grid& grid, const fs::path& folder) {
  const auto start = std::chrono::steady_clock::now();
  // The scene's destructor frees what hangs from it with delete, so every array and object below
  // must come from new and must not be freed here.
  aiScene scene;
  scene.mRootNode = new aiNode("Terrain");
  scene.mRootNode->mNumMeshes = 1;
  scene.mRootNode->mMeshes = new unsigned[1]{0};
  scene.mNumMaterials = 1;
  // The mesh keeps its default material index of 0, so the scene must hold at least one material.
  scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
  scene.mNumMeshes = 1;
  scene.mMeshes = new aiMesh*[1]{new aiMesh()};
  aiMesh& mesh = *scene.mMeshes[0];
  mesh.mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh.mNumVertices = grid.Vertices();
  mesh.mVertices = new aiVector3D[grid.Vertices()];
  mesh.mNormals = new aiVector3D[grid.Vertices()];
  mesh.mTextureCoords[0] = new aiVector3D[grid.Vertices()];
  // Assimp stores texture coordinates as three numbers; this says that only the first two count.
  mesh.mNumUVComponents[0] = 2;
  for (U32 v = 0; v < grid.Vertices(); ++v) {
    F32 position[3], normal[3], uv[2];
    grid.Vertex(v, position, normal, uv);
    mesh.mVertices[v] = aiVector3D(position[0], position[1], position[2]);
    mesh.mNormals[v] = aiVector3D(normal[0], normal[1], normal[2]);
    mesh.mTextureCoords[0][v] = aiVector3D(uv[0], uv[1], 0);
  }
  mesh.mNumFaces = grid.Triangles();
  mesh.mFaces = new aiFace[grid.Triangles()];
  for (U32 f = 0; f < grid.Triangles(); ++f) {
    mesh.mFaces[f].mNumIndices = 3;
    // Each face owns its index array and deletes it itself, so they cannot share one block. Grid
    // writes the corners straight into it, which works because U32 and unsigned are the same type.
    mesh.mFaces[f].mIndices = new unsigned[3];
    grid.Face(f, mesh.mFaces[f].mIndices);
  }
  std::printf("scene set-up     %8.3f s\n", Since(start));
  const auto exportStart = std::chrono::steady_clock::now();
  Assimp::Exporter exporter;
  // The scene stays ours: the exporter only reads it. Building it was timed apart, so this figure
  // is the export alone.
  if (exporter.Export(&scene, "collada", (folder / "terrain.dae").string()) != AI_SUCCESS) {
    std::fprintf(stderr, "export failed: %s\n", exporter.GetErrorString());
    return 1;
  }
  std::printf("collada export   %8.3f s\n", Since(exportStart));
  std::printf("peak memory      %8ld MiB\n", PeakKiB() / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s kmz|assimp <triangles>\n", argv[0]);
    return 2;
  }
  const Grid grid = GridFor(static_cast<U32>(std::strtoul(argv[2], nullptr, 10)));
  // Prints the sizes really built, which can be below the number asked for because GridFor rounds
  // down to whole rows.
  std::printf("%u triangles, %u vertices\n", grid.Triangles(), grid.Vertices());
  // The process number in the name keeps runs at the same time out of each other's files.
  const fs::path folder = fs::temp_directory_path() / ("kmz-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string mode = argv[1];
  int status = 0;
  if (mode == "kmz") {
    // Any mode other than kmz takes the Assimp road. The peak printed after this call covers the
    // extra deflate too when split was given.
    status = RunKmz(grid, folder, argc > 3 && std::string(argv[3]) == "split");
    std::printf("peak memory      %8ld MiB\n", PeakKiB() / 1024);
    DeleteScratchFolder();
  } else {
    status = RunAssimp(grid, folder);
  }
  // Reached whether the run worked or not, so a failed run does not leave its large files behind.
  fs::remove_all(folder);
  // Comes after the run has returned, when the builder and the writer, both local to it, have been
  // destroyed.
  ComponentRegistry::Shutdown();
  return status;
}

// The KML reader on generated documents: a grid mesh of N triangles without
// normals (the crease pass on, at 60 degrees) and a scene of M nodes, each
// placing a library node (one instance_geometry) by instance_node.
//
//   KmlReader_bench write <folder> <triangles> <nodes>
//       writes <folder>/mesh.kml + mesh.dae and <folder>/nodes.kml + nodes.dae
//   KmlReader_bench read <folder>/mesh.kml   (or nodes.kml)
//       converts it (the scene is not written) and prints the
//       reader's time (reading, lists, normals, author meshes, nodes) with the
//       compile apart. The compile is a stand-in (a model resource of one
//       empty mesh per material) timed on its own.
//   KmlReader_bench assimp <folder>/mesh.dae
//       Assimp's import of the same document, the yardstick.

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXIdentity.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXShaderLitTexture.h"
#include "KMLConverter.h"
#include "ResolutionController.h"
#include "UpdateRecordTable.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// ---------------------------------------------------------------------------
// Documents

const char* kEffects =
    "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"c\"><phong><diffuse><color>0.5 0.5 0.5 1"
    "</color></diffuse></phong></technique></profile_COMMON></effect></library_effects>"
    "<library_materials><material id=\"paint-id\" name=\"paint\"><instance_effect url=\"#fx\"/></material>"
    "</library_materials>";

// What other readers need to know a source's layout by.
std::string Accessor(long long points) {
  // The count here is in points, while the float_array's own count is in numbers: 5 points go with
  // an array of 15. Both documents must give their array the id pos-array for this reference to
  // resolve.
  return "<technique_common><accessor source=\"#pos-array\" count=\"" + std::to_string(points) +
         "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
         "type=\"float\"/></accessor></technique_common>";
}

// The href is the bare name given, so it resolves against the KML file's own folder and the two
// files must stay side by side.
void WriteKml(const fs::path& path, const std::string& dae) {
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<kml><Document><LookAt><latitude>40</latitude><longitude>-105"
                         "</longitude><range>100</range></LookAt><Placemark><Model id=\"m\"><Location><latitude>40"
                         "</latitude><longitude>-105</longitude></Location><Link><href>"
                      << dae << "</href></Link></Model></Placemark></Document></kml>\n";
}

// A grid of columns x rows cells, two triangles each, bumped so that the
// crease pass meets both kinds of neighbours.
void WriteMesh(const fs::path& folder, long long triangles) {
  // The width is fixed and the rows follow from the triangles, 2000 to a row, rounded down but
  // never below one. 1,000,000 gives 500 rows, 5,500 gives 2 rows or 4000 triangles, and 0 still
  // gives one row of 2000.
  const long long columns = 1000, rows = std::max(1LL, triangles / (2 * columns));
  std::ofstream out(folder / "mesh.dae");
  out << "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" << kEffects
      << "<library_geometries><geometry id=\"grid\"><mesh><source id=\"pos\"><float_array id=\"pos-array\" count=\""
      << 3 * (rows + 1) * (columns + 1) << "\">";
  // Large enough for the longest line: six 64-bit numbers of up to 20 characters with their
  // separators come to 126.
  char text[160];
  for (long long r = 0; r <= rows; ++r) {
    for (long long c = 0; c <= columns; ++c) {
      // The height takes one of eleven levels from 0 to 0.5. Along the first row it goes 0, 0.35,
      // 0.15, 0.5, so neighbouring cells tilt by different amounts.
      std::snprintf(text, sizeof text, "%.4f %.4f %.4f\n", c * 0.01, r * 0.01, 0.05 * ((c * 7 + r * 3) % 11));
      out << text;
    }
  }
  out << "</float_array>" << Accessor((rows + 1) * (columns + 1))
      << "</source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles count=\""
      << 2 * rows * columns << "\" material=\"paint\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>";
  for (long long r = 0; r < rows; ++r) {
    for (long long c = 0; c < columns; ++c) {
      // Vertices are numbered row by row, with columns + 1 to a row. The first cell has a = 0, b =
      // 1, d = 1001 and e = 1002, and gives the triangles 0 1 1002 and 0 1002 1001. They share the
      // diagonal a-e and turn the same way.
      const long long a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      std::snprintf(text, sizeof text, "%lld %lld %lld %lld %lld %lld\n", a, b, e, a, e, d);
      out << text;
    }
  }
  // The triangles name only the symbol "paint". This binding leads it to the material paint-id of
  // the shared effects text, so the three names have to change together.
  out << "</p></triangles></mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\">"
         "<node id=\"n\"><instance_geometry url=\"#grid\"><bind_material><technique_common><instance_material "
         "symbol=\"paint\" target=\"#paint-id\"/></technique_common></bind_material></instance_geometry></node>"
         "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
  WriteKml(folder / "mesh.kml", "mesh.dae");
}

// The geometry is tiny, five points and three triangles, and is stated once in the library. The
// document therefore grows with the number of placements and hardly at all with the geometry.
void WriteNodes(const fs::path& folder, long long nodes) {
  std::ofstream out(folder / "nodes.dae");
  out << "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" << kEffects
      << "<library_geometries><geometry id=\"box\"><mesh><source id=\"pos\"><float_array id=\"pos-array\" count=\"15\">"
         "0 0 0 1 0 0 1 1 0 0 1 0 0 0 1</float_array>"
      << Accessor(5)
      << "</source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
         "<triangles count=\"3\" material=\"paint\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2 0 2 3 0 1 4"
         "</p></triangles></mesh></geometry></library_geometries><library_nodes><node id=\"part\"><instance_geometry "
         "url=\"#box\"><bind_material><technique_common><instance_material symbol=\"paint\" target=\"#paint-id\"/>"
         "</technique_common></bind_material></instance_geometry></node></library_nodes><library_visual_scenes>"
         "<visual_scene id=\"s\">\n";
  for (long long i = 0; i < nodes; ++i) {
    // Places 200 nodes to a row, 2 units apart both ways. Node 450 has column 50 and row 2, so it
    // is moved by 100 and 4. COLLADA writes matrices row by row, which puts the translation at the
    // end of each of the first three rows.
    out << "<node id=\"n" << i << "\"><matrix>1 0 0 " << (i % 200) * 2 << " 0 1 0 " << (i / 200) * 2
        << " 0 0 1 0 0 0 0 1</matrix><instance_node url=\"#part\"/></node>\n";
  }
  out << "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
  WriteKml(folder / "nodes.kml", "nodes.dae");
}

// ---------------------------------------------------------------------------
// The converter, with stand-ins where the engine's parts are missing

// A model resource of `meshes` empty meshes: what node binding needs of a
// compiled one.
IFXRESULT MakeResource(IFXSceneGraph* sceneGraph, U32 meshes, IFXPtr<IFXModelResource>& resource) {
  // Each step runs only if the ones before it succeeded, so result holds the first failure. A
  // failure in the set-up prints a message and ends the program. Only a failure of SetModelData
  // itself reaches the caller.
  auto* group = new IFXMeshGroup;
  auto* records = new UpdateRecordTable;
  ResolutionController* controller = CreateResolutionController();
  IFXPtr<IFXModelData> data;
  IFXRESULT result = group->Allocate(meshes);
  for (U32 i = 0; i < meshes && IFXSUCCESS(result); ++i) {
    auto* mesh = new IFXMesh;
    // Room for three vertices and one face, with normals and one texture layer. Nothing is written
    // into them, since only the resource's structure is wanted.
    result = mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), 3, 1);
    if (IFXSUCCESS(result)) result = group->SetMesh(i, mesh);
  }
  if (IFXSUCCESS(result)) result = records->Allocate(meshes);
  // The group and the records must both be allocated, for the same number of meshes, before the
  // controller is initialised with them. The same two objects then go into the model data, and the
  // controller joins them in the resource.
  if (IFXSUCCESS(result)) result = controller->Initialize(group, records);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelResource, resource);
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXModelData, data);
  if (IFXSUCCESS(result)) result = resource->SetSceneGraph(sceneGraph);
  if (IFXSUCCESS(result)) result = data->SetUpdateRecordGroup(records);
  if (IFXSUCCESS(result)) result = data->SetMeshGroup(group, sceneGraph);
  if (IFXSUCCESS(result)) return resource->SetModelData(data.Get(), controller, nullptr);
  std::fprintf(stderr, "stand-in resource: 0x%08X\n", static_cast<unsigned>(result));
  std::exit(1);
}

class BenchConverter final : public KMLConverter {
 public:
  // Time spent in CompileGeometry, summed over its calls. Read subtracts it from the whole run to
  // get the reader's own share.
  Clock::duration compile{};
  unsigned long long faces = 0;

 protected:
  // Makes the shader, puts it into the shader palette under its name, and links it to a material
  // of the same name by index. The palette entry has to exist before the resource can be set on
  // it, and the material before its ID can be given to the shader.
  IFXRESULT MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                       IFXPtr<IFXMaterialResource>* material) override {
    IFXPtr<IFXShaderLitTexture> made;
    U32 entry = 0, materialIndex = 0;
    IFXRESULT result = IFXCreateComponent(CID_CIFXShaderLitTexture, made);
    if (IFXSUCCESS(result)) result = made->SetSceneGraph(builder.sceneGraph.Get());
    if (IFXSUCCESS(result)) result = builder.shaderPalette->AddByText(name.c_str(), &entry);
    if (IFXSUCCESS(result)) result = builder.shaderPalette->SetResource(entry, IFXIdentityOf(made.Get()));
    if (IFXSUCCESS(result)) result = builder.AddMaterial(name, &materialIndex, material);
    if (IFXSUCCESS(result)) result = made->SetMaterialID(materialIndex);
    if (IFXSUCCESS(result)) result = made->SetChannels(kChannelMaterial);
    // The comma keeps both assignments under the one condition, so index and shader are written
    // only when every step worked. The material pointer has no such guard, because AddMaterial was
    // given it directly.
    if (IFXSUCCESS(result)) *index = entry, *shader = made;
    return result;
  }
  // Takes the place of the real compile and puts a one-mesh resource into the model palette. It
  // has no early return, so its time is added on failure too.
  IFXRESULT CompileGeometry(const std::string& name, IFXAuthorMeshGroup* group, U32* index) override {
    const Clock::time_point start = Clock::now();
    // Adopt takes over the reference that GetMesh hands out, so it is released at the end of the
    // call. Only the group's first mesh is counted in faces.
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    faces += mesh->GetFaceCount();
    IFXPtr<IFXModelResource> resource;
    U32 entry = 0;
    IFXRESULT result = MakeResource(builder.sceneGraph.Get(), 1, resource);
    if (IFXSUCCESS(result)) result = builder.modelPalette->AddByText(name.c_str(), &entry);
    if (IFXSUCCESS(result)) result = builder.modelPalette->SetResource(entry, IFXIdentityOf(resource.Get()));
    if (IFXSUCCESS(result) && index) *index = entry;
    compile += Clock::now() - start;
    return result;
  }
  // Reports success without writing, so the run ends normally and no output time enters the
  // measurement.
  IFXRESULT WriteScene(const std::string& /*output*/) override { return IFX_SUCCESS; }
};

// Returns the process's exit code: 0 when the conversion succeeded, otherwise 1. The figures are
// printed in both cases.
int Read(const fs::path& kml) {
  Clock::duration total{};
  IFXRESULT result = IFX_SUCCESS;
  unsigned long long faces = 0, models = 0;
  {
    BenchConverter converter;
    converter.creaseAngle = 60.0f;
    const Clock::time_point start = Clock::now();
    result = converter.Run(kml.string(), (kml.parent_path() / "out.kmz").string());
    // Taken while the converter is still alive, so tearing down the scene is not timed. A total of
    // 2.5 s with 0.1 s in compile prints as 2.4 s for the reader.
    total = Clock::now() - start;
    faces = converter.faces;
    U32 count = 0;
    // The palette can be missing when the run stopped early, and then the node count stays 0.
    if (converter.builder.nodePalette) converter.builder.nodePalette->GetEntryCount(&count);
    models = count;
    std::fprintf(stderr, "reader %.3f s, compile stand-in %.3f s apart, %llu faces, %llu nodes, result 0x%08X\n",
                 Seconds(total - converter.compile), Seconds(converter.compile), faces, models,
                 static_cast<unsigned>(result));
  }
  return IFXSUCCESS(result) ? 0 : 1;
}

int ImportWithAssimp(const fs::path& dae) {
  Assimp::Importer importer;
  // With flags of 0 Assimp does no post-processing, such as making normals or joining vertices.
  // The scene belongs to the importer, which must therefore stay alive while it is counted.
  const aiScene* scene = importer.ReadFile(dae.string(), 0);
  if (!scene) {
    std::fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
    return 1;
  }
  unsigned long long faces = 0;
  // Counts each mesh once, however many nodes place it.
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
  unsigned long long nodes = 0;
  // Walks the tree with its own stack, so a deep hierarchy cannot exhaust the call stack. The root
  // is counted as a node too.
  std::vector<const aiNode*> pending{scene->mRootNode};
  while (!pending.empty()) {
    const aiNode* node = pending.back();
    pending.pop_back();
    ++nodes;
    for (unsigned i = 0; i < node->mNumChildren; ++i) pending.push_back(node->mChildren[i]);
  }
  std::fprintf(stderr, "assimp: %llu faces in %u meshes, %llu nodes\n", faces, scene->mNumMeshes, nodes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Each mode needs its exact number of arguments; anything else prints the usage and returns 2. A
  // count that is not a number reads as 0, which gives the smallest mesh and a scene without
  // placed nodes.
  if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
    const fs::path folder = argv[2];
    fs::create_directories(folder);
    WriteMesh(folder, std::atoll(argv[3]));
    WriteNodes(folder, std::atoll(argv[4]));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "assimp") == 0) return ImportWithAssimp(argv[2]);
  std::fprintf(stderr, "usage: KmlReader_bench write <folder> <triangles> <nodes> | read <kml> | assimp <dae>\n");
  return 2;
}

/*
 * Compiles author mesh groups into render models and checks each model against a reference that
 * does not come from the model itself. GeomCompiler slips a recording author into the compiler,
 * and CheckModel replays the recorded progression beside the model's own resolution changes. The
 * resolver that comes with a model leads from render vertices back to the caller's meshes, which
 * the skeleton tests use to work out the bone weights they expect. Factory overrides, the
 * recording target and the skeleton log are global, so the fixtures set them before compiling and
 * clear them again.
 */
#include "CIFXAuthorGeomCompiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "AuthorMeshConversion.h"
#include "CIFXMRMAuthor.h"
#include "CIFXModifier.h"
#include "CreateUpdateRecordGroup.h"
#include "CompileTestKit.h"
#include "ComponentRegistry.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorVertexResolver.h"
#include "IFXCoreServices.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "MeshAdjacency.h"
#include "ProblemLineCatcher.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "SkeletonStubs.h"

namespace {

IFXPtr<IFXModelData> DataOf(IFXModelResource& model) {
  return IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(model.GetDataSource()));
}

// The group comes back as a plain pointer that nobody here releases, so the model has to stay
// alive while it is in use.
IFXMeshGroup* MeshesOf(IFXModelResource& model) {
  IFXMeshGroup* group = nullptr;
  DataOf(model)->GetMeshGroup(&group);
  return group;
}

// The progressive-mesh author the compiler runs, keeping a copy of what its
// last generation handed back: the author's tie-breaking moves on with every
// run in the process, so only the compile's own run can serve as reference.
Progressive* gLastAuthored = nullptr;

// Forwards to a real author and copies each successful result on its way out, so the compiler sees
// no difference.
class RecordingAuthor final : public IFXComponent<RecordingAuthor, IFXMRMAuthor> {
 public:
  // Makes the real author directly from its class. Asking the registry for CID_CIFXMRMAuthor would
  // reach the override, which is this class, and construct recorders without end.
  RecordingAuthor() { IFXMakeComponent<CIFXMRMAuthor>(IID_IFXMRMAuthor, m_real.Receive()); }
  IFXRESULT Abort() override { return m_real->Abort(); }
  IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) override {
    const IFXRESULT made = m_real->Generate(mesh, params, result);
    if (IFXSUCCESS(made) && gLastAuthored != nullptr && result != nullptr && *result != nullptr) {
      // Copied before the result goes back, since the caller may give it to ReleaseResult long
      // before a test reads the recording. The mesh becomes an author mesh group and the header
      // its update records, the two things CheckModel needs to replay the progression.
      ConvertMRMMeshToAuthorMeshGroup((*result)->mesh, gLastAuthored->group, 0);
      CreateUpdateRecordGroup((*result)->header, gLastAuthored->records);
    }
    return made;
  }
  IFXRESULT ReleaseResult(MRMResult* result) override { return m_real->ReleaseResult(result); }
  static IFXRESULT Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<RecordingAuthor>(iid, out); }

 private:
  IFXPtr<IFXMRMAuthor> m_real;
};

struct GeomCompiler {
  IFXPtr<IFXSceneGraph> sceneGraph;
  IFXPtr<IFXAuthorGeomCompiler> compiler;
  Progressive authored;
  // A bare scene graph unless one is given (the real skeleton modifier needs
  // one whose core services are up).
  explicit GeomCompiler(IFXSceneGraph* given = nullptr) {
    if (given != nullptr) sceneGraph = IFXPtr<IFXSceneGraph>(given);
    else EXPECT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, sceneGraph), IFX_SUCCESS);
    EXPECT_EQ(IFXCreateComponent(CID_CIFXAuthorGeomCompiler, compiler), IFX_SUCCESS);
    // The compiler makes its author inside Initialize. The override has to be in place by then and
    // can go right after, and the compiler keeps the recorder it was given.
    EXPECT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXMRMAuthor, RecordingAuthor::Factory), IFX_SUCCESS);
    EXPECT_EQ(compiler->Initialize(sceneGraph.Get()), IFX_SUCCESS);
    ComponentRegistry::SetFactoryOverride(CID_CIFXMRMAuthor, nullptr);
    // There is one recording target for the process, so the newest GeomCompiler receives the
    // recordings. A second compile overwrites those of the first.
    gLastAuthored = &authored;
  }
  // The target points into this object and must not outlive it.
  ~GeomCompiler() { gLastAuthored = nullptr; }
  struct Out {
    IFXRESULT result = IFX_E_GENERAL;
    IFXPtr<IFXModelResource> model;
    IFXPtr<IFXAuthorVertexResolver> resolver;
  };
  Out Compile(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrm = nullptr, const GeomCompileParams* geom = nullptr,
              IFXAuthorBones* bones = nullptr) {
    Out out;
    // Both start as null and are adopted whatever the result, so a test can see whether a failed
    // compile handed something out.
    IFXModelResource* model = nullptr;
    IFXAuthorVertexResolver* resolver = nullptr;
    out.result = compiler->Compile(group, mrm, geom, bones, &model, &resolver);
    out.model = IFXPtr<IFXModelResource>::Adopt(model);
    out.resolver = IFXPtr<IFXAuthorVertexResolver>::Adopt(resolver);
    return out;
  }
};

// ---------------------------------------------------------------------------
// What it refuses.

using Spoil = void (*)(MeshShape&, AuthorMeshDesc&);

IFXPtr<IFXAuthorMeshGroup> SpoiltGroup(Spoil spoil) {
  // The cube's shape and its descriptor are handed to spoil before any mesh exists, so a case can
  // change either the counts or the contents.
  MeshShape shape = CubeShape();
  AuthorMeshDesc desc;
  desc.positionCount = 8;
  desc.normalCount = 6;
  desc.faceCount = 12;
  desc.TexCoordLayerCount() = 1;
  desc.TexCoordCount(0) = 4;
  spoil(shape, desc);
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  if (!mesh) return nullptr;
  // Limited by the descriptor and by the cube's own size. With normalCount set to 0, for example,
  // no normal is copied, although the faces still refer to six of them.
  for (U32 i = 0; i < desc.positionCount && i < 8; ++i) std::memcpy(mesh->GetPosition(i), &shape.positions[3 * i], 12);
  for (U32 i = 0; i < desc.normalCount && i < 6; ++i) std::memcpy(mesh->GetNormal(i), &shape.normals[3 * i], 12);
  for (U32 f = 0; f < desc.faceCount && f < 12; ++f) WriteFace(*mesh, f, shape.faces[f]);
  return NewGroup({mesh.Get()});
}

TEST(CIFXAuthorGeomCompiler, RefusesGroupsItCannotCompile) {
  constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN();
  constexpr F32 kInf = std::numeric_limits<F32>::infinity();
  struct Case {
    const char* what;
    Spoil spoil;
  };
  // The first seven cases change the descriptor and the others the contents. Position 8, normal 6
  // and texture coordinate 4 are each the first index past the end, as the cube has 8, 6 and 4 of
  // them.
  const Case cases[] = {
      {"no normals", [](MeshShape&, AuthorMeshDesc& d) { d.normalCount = 0; }},
      {"a colour layer", [](MeshShape&, AuthorMeshDesc& d) { d.colorLayerCount = 1, d.colorCounts[0] = 1; }},
      {"two texture layers", [](MeshShape&, AuthorMeshDesc& d) { d.texCoordLayerCount = 2, d.texCoordCounts[1] = 4; }},
      {"quads", [](MeshShape&, AuthorMeshDesc& d) { d.cornersPerFace = 4; }},
      {"corner data", [](MeshShape&, AuthorMeshDesc& d) { d.cornerDataCount = 1, d.cornerDataSize = 4; }},
      {"face data", [](MeshShape&, AuthorMeshDesc& d) { d.faceDataCount = 1, d.faceDataSize = 4; }},
      {"no face", [](MeshShape&, AuthorMeshDesc& d) { d.faceCount = 0; }},
      {"position 8", [](MeshShape& s, AuthorMeshDesc&) { s.faces[3].position[1] = 8; }},
      {"normal 6", [](MeshShape& s, AuthorMeshDesc&) { s.faces[3].normal[2] = 6; }},
      {"texture 4", [](MeshShape& s, AuthorMeshDesc&) { s.faces[7].texCoord[0] = 4; }},
      {"material 1024", [](MeshShape& s, AuthorMeshDesc&) { s.faces[11].material = 1024; }},
      {"NaN position", [](MeshShape& s, AuthorMeshDesc&) { s.positions[13] = kNaN; }},
      {"infinite position", [](MeshShape& s, AuthorMeshDesc&) { s.positions[0] = -kInf; }},
      {"NaN normal", [](MeshShape& s, AuthorMeshDesc&) { s.normals[4] = kNaN; }},
  };
  // One compiler takes all the cases in turn, so the cube that compiles at the end also shows that
  // a refusal leaves it usable.
  GeomCompiler geom;
  for (const Case& c : cases) {
    IFXPtr<IFXAuthorMeshGroup> group = SpoiltGroup(c.spoil);
    ASSERT_TRUE(group) << c.what;
    GeomCompiler::Out out = geom.Compile(group.Get());
    EXPECT_EQ(out.result, IFX_E_NOT_SUPPORTED) << c.what;
    EXPECT_FALSE(out.model) << c.what;
    EXPECT_FALSE(out.resolver) << c.what;
  }
  IFXPtr<IFXAuthorMeshGroup> none = NewGroup({});
  EXPECT_EQ(geom.Compile(none.Get()).result, IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXAuthorMeshGroup> emptySlot = NewGroup({});
  // Gives the group one slot and puts no mesh in it, which is refused just like a group without
  // slots.
  emptySlot->Allocate(1);
  EXPECT_EQ(geom.Compile(emptySlot.Get()).result, IFX_E_NOT_SUPPORTED);

  // The cube itself compiles.
  IFXPtr<IFXAuthorMeshGroup> cube = SpoiltGroup([](MeshShape&, AuthorMeshDesc&) {});
  EXPECT_EQ(geom.Compile(cube.Get()).result, IFX_SUCCESS);
  EXPECT_EQ(geom.Compile(nullptr).result, IFX_E_NULL_ARGUMENT);
  IFXModelResource* model = nullptr;
  EXPECT_EQ(geom.compiler->CompileModel(cube.Get(), nullptr, nullptr, nullptr, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(geom.compiler->Initialize(nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<IFXAuthorGeomCompiler> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorGeomCompiler, fresh), IFX_SUCCESS);
  // Without Initialize the compiler has no scene graph. The call fails as not set up even though
  // its arguments are good.
  EXPECT_EQ(fresh->CompileModel(cube.Get(), nullptr, nullptr, nullptr, &model), IFX_E_NOT_SET_UP);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(fresh->Abort(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(fresh->SetMeshFactory(nullptr), IFX_E_NULL_ARGUMENT);
}

// A value that is not finite is refused before anything is made, with a line
// naming the mesh and the value.
TEST(CIFXAuthorGeomCompiler, RefusesValuesThatAreNotFiniteWithALine) {
  const Spoil none = [](MeshShape&, AuthorMeshDesc&) {};
  IFXPtr<IFXAuthorMeshGroup> cubes[2] = {SpoiltGroup(none), SpoiltGroup(none)};
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({IFXPtr<IFXAuthorMesh>::Adopt(cubes[0]->GetMesh(0)).Get(),
                                               IFXPtr<IFXAuthorMesh>::Adopt(cubes[1]->GetMesh(0)).Get()});
  ASSERT_TRUE(group);
  IFXPtr<IFXAuthorMesh> second = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(1));
  GeomCompiler geom;
  // Kept so that the same mesh can be restored at the end and shown to compile once the bad value
  // is gone.
  const F32 kept = second->GetTexCoord(3, 0)[1];
  for (F32 bad : {std::numeric_limits<F32>::quiet_NaN(), -std::numeric_limits<F32>::infinity()}) {
    // This is the last of the four texture coordinates in the second mesh, so the check has to go
    // through every mesh to its end to find it.
    second->GetTexCoord(3, 0)[1] = bad;
    // A new catcher for each value, so the count of one line below covers this compile alone.
    ProblemLineCatcher lines;
    const GeomCompiler::Out out = geom.Compile(group.Get());
    ASSERT_EQ(lines.Lines().size(), 1u);
    const std::string& said = lines.Lines()[0];
    EXPECT_EQ(out.result, IFX_E_NOT_SUPPORTED);
    EXPECT_FALSE(out.model);
    // Searching backwards from position 0 can match only at the start, so the line has to begin
    // with the mesh number.
    EXPECT_EQ(said.rfind("mesh 1 ", 0), 0u) << said;
    EXPECT_NE(said.find("texture coordinate 3 is not finite"), std::string::npos) << said;
  }
  second->GetTexCoord(3, 0)[1] = kept;
  EXPECT_EQ(geom.Compile(group.Get()).result, IFX_SUCCESS);
}

// ---------------------------------------------------------------------------
// What it makes.

// Per render vertex its author vertex as the resolver names it (the smallest
// when several stand behind it), numbered across the caller's meshes.
void FillAuthorOf(ProgressiveFixture& fixture, IFXAuthorVertexResolver& resolver, IFXAuthorMeshGroup& group) {
  // Holds the number of positions before each mesh. Meshes with 8 and 16 positions give {0, 8,
  // 24}, so position 2 of the second one is number 10. This is the order in which MergeMeshes
  // appends them.
  std::vector<U32> offsets{0};
  for (U32 a = 0; a < group.GetMeshCount(); ++a) {
    IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(a));
    offsets.push_back(offsets.back() + mesh->GetPositionCount());
  }
  fixture.authorOf.assign(fixture.meshes->GetNumMeshes(), {});
  for (U32 m = 0; m < fixture.meshes->GetNumMeshes(); ++m) {
    // Uses the largest vertex count and not the current one, so the table also covers vertices
    // that are not in use at the present resolution.
    const U32 count = fixture.meshes->GetMesh(m)->GetMaxNumVertices();
    // Larger than any real number here, so the first author vertex found replaces it in the
    // minimum below.
    fixture.authorOf[m].assign(count, 0xFFFFFFFFu);
    for (U32 v = 0; v < count; ++v) {
      ASSERT_GT(resolver.GetAuthorVertexCount(m, v), 0u) << m << " " << v;
      for (U32 k = 0; k < resolver.GetAuthorVertexCount(m, v); ++k) {
        U32 a = 0, w = 0;
        ASSERT_EQ(resolver.GetAuthorVertex(m, v, k, &a, &w), IFX_SUCCESS);
        fixture.authorOf[m][v] = std::min(fixture.authorOf[m][v], offsets[a] + w);
      }
    }
  }
}

// The compiled model against the author's own progression of the same group,
// at every resolution, with the adjacency's rings checked on the way.
void CheckModel(IFXAuthorMeshGroup* group, GeomCompiler::Out& out, U32 expectedMeshes, Progressive& author) {
  ASSERT_EQ(out.result, IFX_SUCCESS);
  ASSERT_TRUE(out.model && out.resolver);
  IFXMeshGroup* meshes = MeshesOf(*out.model);
  ASSERT_NE(meshes, nullptr);
  EXPECT_EQ(meshes->GetNumMeshes(), expectedMeshes);

  IFXPtr<IFXStyle> style;
  ASSERT_EQ(out.model->GetStyle(0, style.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXPalette> palette;
  ASSERT_EQ(out.model->GetStylePalette(palette.ReceiveTyped()), IFX_SUCCESS);
  KitString name;
  ASSERT_EQ(palette->GetName(0, &name), IFX_SUCCESS);
  EXPECT_STREQ(name.CStr(), "default");
  for (U32 m = 0; m < expectedMeshes; ++m) {
    // Starts at a value that no mesh should have, so a call that succeeds without writing the
    // index is noticed.
    U32 shader = 99;
    EXPECT_EQ(style->GetShaderIndex(m, &shader), IFX_SUCCESS);
    EXPECT_EQ(shader, 0u);
  }

  ResolutionController* controller = nullptr;
  ASSERT_EQ(out.model->GetResolutionController(&controller), IFX_SUCCESS);
  ResolutionUpdateBuilder* builder = nullptr;
  ASSERT_EQ(out.model->GetUpdateBuilder(&builder), IFX_SUCCESS);
  const U32 top = controller->GetMaxResolution();
  // A model comes out of the compiler at full resolution.
  EXPECT_EQ(controller->GetResolution(), top);
  MeshAdjacency* adjacency = meshes->GetMeshAdjacency();
  ASSERT_NE(adjacency, nullptr);

  ASSERT_TRUE(author.group);
  IFXPtr<IFXAuthorMesh> authored = IFXPtr<IFXAuthorMesh>::Adopt(author.group->GetMesh(0));
  // Resolutions count the positions in use, so the top one equals the position count of the
  // author's finished mesh. The recorded update records can therefore be driven with the same
  // number r.
  ASSERT_EQ(top, authored->GetPositionCount());

  ProgressiveFixture fixture;
  fixture.meshes = meshes;
  FillAuthorOf(fixture, *out.resolver, *group);
  // The cosine of 135 degrees, about -0.7071. It is the bound for the comparisons below the top
  // resolution, less a little for rounding, while the top itself is held to 0.999.
  const F32 creaseCos = static_cast<F32>(std::cos(135.0 * 0.017453292519444445));
  // Counts down to 0 inclusive with an unsigned number: the test looks at r before the decrement.
  // A top of 8 gives the nine resolutions 8 to 0.
  for (U32 r = top + 1; r-- > 0;) {
    // Three things have to reach r before anything is compared: the controller moves the render
    // meshes, the builder moves the adjacency, and the records move the author's copy.
    controller->SetResolution(r);
    builder->SetResolution(r);
    author.records->ApplyToMeshes(author.group.Get(), r);
    ASSERT_EQ(CompareTriangles(AuthorTriangles(*author.group), RenderTriangles(*meshes),
                               r == top ? 0.999f : creaseCos - 1e-6f),
              "")
        << "resolution " << r << " of " << top;
    ASSERT_EQ(CheckRings(fixture, *adjacency), "") << "resolution " << r;
  }
  // The resolution factor reaches both ends.
  EXPECT_EQ(out.model->SetResolutionFactor(1.0f), IFX_SUCCESS);
  // The loop ended at resolution 0, so the author's copy has to climb back to the top to match
  // factor 1.
  author.records->ApplyToMeshes(author.group.Get(), top);
  EXPECT_EQ(CompareTriangles(AuthorTriangles(*author.group), RenderTriangles(*meshes), 0.999f), "");
  // The model data brings the adjacency to the resolution when handing it out.
  MeshAdjacency* synced = nullptr;
  ASSERT_EQ(DataOf(*out.model)->GetMeshAdjacency(&synced), IFX_SUCCESS);
  ASSERT_EQ(synced, adjacency);
  EXPECT_EQ(CheckRings(fixture, *adjacency), "");
  EXPECT_EQ(out.model->SetResolutionFactor(0.0f), IFX_SUCCESS);
  author.records->ApplyToMeshes(author.group.Get(), 0);
  EXPECT_EQ(CompareTriangles(AuthorTriangles(*author.group), RenderTriangles(*meshes), creaseCos - 1e-6f), "");
  // Goes back to full resolution, so that the checks callers make after this function see the
  // complete model.
  EXPECT_EQ(out.model->SetResolutionFactor(1.0f), IFX_SUCCESS);
}

TEST(CIFXAuthorGeomCompiler, CompilesACube) {
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({cube.Get()});
  GeomCompiler::Out out = geom.Compile(group.Get());
  // The cube uses a single material, hence one render mesh.
  CheckModel(group.Get(), out, 1, geom.authored);
  // Every author vertex of the cube reaches its three sides' vertices.
  for (U32 v = 0; v < 8; ++v) EXPECT_EQ(out.resolver->GetMeshVertexCount(0, v), 3u) << v;
}

TEST(CIFXAuthorGeomCompiler, MergesAGroupAndResolvesEveryMesh) {
  GeomCompiler geom;
  MeshShape left = GridShape(4, 3, nullptr, true);
  MeshShape right = GridShape(3, 3, nullptr, false);
  for (U32 i = 0; i < right.positions.size(); i += 3) right.positions[i] += 4.0f;  // shares the seam at x = 4
  // The second mesh gets a material of its own. Render meshes follow materials, so two are
  // expected, although the author meshes are merged on the way.
  for (TestFace& face : right.faces) face.material = 1;
  IFXPtr<IFXAuthorMesh> a = BuildMesh(left), b = BuildMesh(right);
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({a.Get(), b.Get()});
  GeomCompiler::Out out = geom.Compile(group.Get());
  CheckModel(group.Get(), out, 2, geom.authored);
  // The 1 is the index of the caller's second mesh and not of a render mesh. That mesh has 16
  // positions, and each must reach a render vertex even after the merge has renumbered it.
  for (U32 v = 0; v < 16; ++v) EXPECT_GT(out.resolver->GetMeshVertexCount(1, v), 0u) << v;
  // The first index past the second mesh answers 0 and does not run on into other vertices.
  EXPECT_EQ(out.resolver->GetMeshVertexCount(1, 16), 0u);
}

// Repeats 2, 3, 0, 0 over the cells, so id 1 is skipped while a higher id is in use.
U32 WithoutMaterial1(U32 cell) { return cell % 4 == 0 ? 2 : (cell % 4 == 1 ? 3 : 0); }

TEST(CIFXAuthorGeomCompiler, KeepsAMeshForEveryMaterialIdUsedOrNot) {
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(8, 6, WithoutMaterial1, true));
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({grid.Get()});
  GeomCompiler::Out out = geom.Compile(group.Get());
  // The highest id is 3, which makes four meshes for ids 0 to 3.
  CheckModel(group.Get(), out, 4, geom.authored);
  // The unused id keeps an empty mesh. Without it the meshes of ids 2 and 3 would move down, and a
  // mesh's index would no longer be its material id.
  EXPECT_EQ(MeshesOf(*out.model)->GetMesh(1)->GetNumFaces(), 0u);
}

TEST(CIFXAuthorGeomCompiler, KeepsTheMeshOfAMaterialTheAuthorDrops) {
  GeomCompiler geom;
  MeshShape shape = GridShape(6, 6, nullptr, false);
  // A sliver of material 1 with no area, which the author drops.
  shape.faces.push_back(TestFace{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, 1});
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(shape);
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({grid.Get()});
  GeomCompiler::Out out = geom.Compile(group.Get());
  // Two meshes are expected because the input names ids 0 and 1. Counting the materials left after
  // the author has run would give one.
  CheckModel(group.Get(), out, 2, geom.authored);
  EXPECT_EQ(MeshesOf(*out.model)->GetMesh(1)->GetNumFaces(), 0u);
}

TEST(CIFXAuthorGeomCompiler, WithoutAdjacencyStillControlsTheResolution) {
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({cube.Get()});
  // The leading 0 turns the adjacency off. The angle keeps the 135 degrees that CheckModel works
  // with.
  const GeomCompileParams params{0, 135.0f};
  GeomCompiler::Out out = geom.Compile(group.Get(), nullptr, &params);
  ASSERT_EQ(out.result, IFX_SUCCESS);
  EXPECT_EQ(MeshesOf(*out.model)->GetMeshAdjacency(), nullptr);
  ResolutionController* controller = nullptr;
  EXPECT_EQ(out.model->GetResolutionController(&controller), IFX_SUCCESS);
  ResolutionUpdateBuilder* builder = nullptr;
  // The builder's work is to keep the adjacency at the current resolution, so without an adjacency
  // there is none to hand out. The controller above does not depend on it.
  EXPECT_EQ(out.model->GetUpdateBuilder(&builder), IFX_E_NOT_SET_UP);
  // The model data keeps no vertex map: the compiler frees its own.
  PairListTableArray* map = reinterpret_cast<PairListTableArray*>(1);
  // The pointer starts as a made-up value that is not null, so the null checked next must have
  // been written by this call.
  EXPECT_EQ(DataOf(*out.model)->GetVertexMap(&map), IFX_SUCCESS);
  EXPECT_EQ(map, nullptr);
}

// The progress callback is a plain function pointer and cannot capture anything, so it finds the
// compiler to abort through this global.
IFXAuthorGeomCompiler* gAborting = nullptr;

TEST(CIFXAuthorGeomCompiler, AbortFromTheProgressCallbackCancels) {
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(6, 6, nullptr, true));
  MRMAuthorParams params;
  // Added to the default flags and not assigned, so the other defaults stay in force.
  params.flags |= MRMAuthorParams::kProgressCallback | MRMAuthorParams::kCallbackPeriod;
  params.callbackPeriod = 1;
  params.progressCallback = [](I32) {
    if (gAborting != nullptr) gAborting->Abort();
  };
  // Set just for the first compile. The second one uses the same params and callback, but then
  // finds null here and runs to its end.
  gAborting = geom.compiler.Get();
  GeomCompiler::Out out = geom.Compile(NewGroup({grid.Get()}).Get(), &params);
  gAborting = nullptr;
  // Abort is called from inside Compile, while the author is still generating, and the compile has
  // to end with the cancelled code and not with a plain failure.
  EXPECT_EQ(out.result, IFX_E_CANCELLED);
  // The next compile starts afresh.
  EXPECT_EQ(geom.Compile(NewGroup({grid.Get()}).Get(), &params).result, IFX_SUCCESS);
}

// ---------------------------------------------------------------------------
// Mends.

// A mesh compiler that stops without a result.
class StoppingMeshCompiler final : public IFXComponent<StoppingMeshCompiler, IFXMeshCompiler> {
 public:
  IFXRESULT Compile(IFXAuthorMeshGroup*, MeshFactory*, IFXMeshGroup**, U32, const MeshAttributes*,
                    PairListTableArray**) override {
    // Leaves the output pointers untouched. A caller that let 2 pass as success would go on
    // without any meshes.
    return 2;
  }
  IFXRESULT CompileWithUpdates(F32, U32, IFXAuthorMeshGroup*, IFXAuthorUpdateRecordGroup*, MeshFactory*,
                               IFXMeshGroup**, UpdateRecordTable*, PairListTableArray**) override {
    return 2;
  }
  static IFXRESULT Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<StoppingMeshCompiler>(iid, out); }
};

TEST(CIFXAuthorGeomCompiler, AStepStoppingWithTwoIsAFailure) {
  // Has to come before the GeomCompiler, whose constructor runs Initialize. The stopping compiler
  // is picked up there, and the override is removed as soon as it is done.
  ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXMeshCompiler, StoppingMeshCompiler::Factory), IFX_SUCCESS);
  GeomCompiler geom;
  ComponentRegistry::SetFactoryOverride(CID_CIFXMeshCompiler, nullptr);
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  GeomCompiler::Out out = geom.Compile(NewGroup({cube.Get()}).Get());
  // The 2 is turned into a real failure code and not passed on, so callers that test for failure
  // notice it.
  EXPECT_EQ(out.result, IFX_E_GENERAL);
  EXPECT_FALSE(out.model);
  EXPECT_FALSE(out.resolver);
}

// With normals recomputed the author hands back one normal per position: every
// corner, at every resolution, carries its own position's normal.
TEST(CIFXAuthorGeomCompiler, RecomputedNormalsFollowTheirPositions) {
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(7, 6, nullptr, true));
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({grid.Get()});
  MRMAuthorParams params;
  // Mode 0 with a crease angle of 75 degrees makes the author compute normals afresh and ignore
  // those of the grid.
  params.SetModeAndCreaseAngle(0, 75.0f);
  GeomCompiler::Out out = geom.Compile(group.Get(), &params);
  ASSERT_EQ(out.result, IFX_SUCCESS);

  Progressive& author = geom.authored;
  IFXPtr<IFXAuthorMesh> authored = IFXPtr<IFXAuthorMesh>::Adopt(author.group->GetMesh(0));
  // With one normal for each position, a position's index is also the index of its normal. The
  // lookup below depends on that.
  ASSERT_EQ(authored->GetNormalCount(), authored->GetPositionCount());
  // Finds a position's index from its exact coordinates. This works because the compiled vertices
  // carry the author's floats unchanged and the positions of a grid are all different.
  std::map<std::vector<F32>, U32> positionOf;
  for (U32 p = 0; p < authored->GetPositionCount(); ++p) {
    const F32* at = authored->GetPosition(p);
    positionOf[{at[0], at[1], at[2]}] = p;
  }
  ResolutionController* controller = nullptr;
  ASSERT_EQ(out.model->GetResolutionController(&controller), IFX_SUCCESS);
  IFXMeshGroup* meshes = MeshesOf(*out.model);
  U32 checked = 0;
  for (U32 r = controller->GetMaxResolution() + 1; r-- > 0;) {
    // Moving the controller is enough here, as the adjacency is not looked at.
    controller->SetResolution(r);
    for (const Triangle& t : RenderTriangles(*meshes)) {
      for (const TriangleCorner& c : t.corner) {
        const auto found = positionOf.find({c.position[0], c.position[1], c.position[2]});
        ASSERT_NE(found, positionOf.end());
        const F32* expected = authored->GetNormal(found->second);
        // Compares the 12 bytes of the three floats with no tolerance: the normal has to be a copy
        // of the author's and not one worked out again.
        ASSERT_EQ(std::memcmp(expected, c.normal, 12), 0) << "resolution " << r;
        ++checked;
      }
    }
  }
  // Without this the test would also pass if no resolution had a triangle.
  EXPECT_GT(checked, 0u);
}

// ---------------------------------------------------------------------------
// Skeletons, with a stand-in for the skeleton modifier.

struct SkeletonLog {
  // The indices given to SetBoneInfo, in the order of the calls.
  std::vector<U32> bones;
  std::vector<std::vector<U32>> totals;  // per call: mesh, vertices, total
  struct Weights {
    U32 mesh, vertex;
    std::vector<U32> bones;
    std::vector<F32> weights;
  };
  std::vector<Weights> weights;
  // Kept for comparing addresses only; the log holds no reference to it.
  IFXBaseInterface* dataSource = nullptr;
};
// The compiler creates the skeleton through the registry, so a test never holds the object and
// reads its calls from here.
SkeletonLog* gLog = nullptr;

// Writes down what the compiler sends and accepts it. The calls that read back answer with an
// error or a count of 0, since nothing is stored.
class FakeSkeleton final : public IFXComponent<FakeSkeleton, fakes::SkeletonModifierStub, fakes::SkeletonStub> {
 public:
  using Answered = IFXInterfaceList<IFXSkeletonModifier, IFXModifier, IFXMarker, IFXSkeleton>;
  IFXRESULT SetDataSource(IFXBaseInterface* source) override {
    gLog->dataSource = source;
    // Still handed to the base class after logging, so the modifier works as a normal member of
    // the model's chain.
    return CIFXModifier<IFXSkeletonModifier>::SetDataSource(source);
  }
  IFXRESULT SetBoneInfo(U32 index, const AuthorBone*) override {
    gLog->bones.push_back(index);
    return IFX_SUCCESS;
  }
  IFXRESULT GetBoneInfo(U32, AuthorBone*) override { return IFX_E_OUT_OF_RANGE; }
  IFXRESULT SetTotalBoneWeightCount(U32 mesh, U32 vertices, U32 total) override {
    gLog->totals.push_back({mesh, vertices, total});
    return IFX_SUCCESS;
  }
  IFXRESULT GetTotalBoneWeightCount(U32, U32*) override { return IFX_E_OUT_OF_RANGE; }
  IFXRESULT SetVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones, const F32* weights) override {
    // Copies both arrays, because the pointers belong to the caller and need not stay valid after
    // the call.
    gLog->weights.push_back({mesh, vertex, {bones, bones + count}, {weights, weights + count}});
    return IFX_SUCCESS;
  }
  IFXRESULT GetVertexWeightCount(U32, U32, U32* count) override {
    *count = 0;
    return IFX_SUCCESS;
  }
  IFXRESULT GetVertexWeights(U32, U32, U32, U32*, F32*) override { return IFX_E_NOT_FOUND; }
  static IFXRESULT Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<FakeSkeleton>(iid, out); }
};

// Declared before the GeomCompiler in each test that uses it. The override is then in place for
// the whole compile, and the log outlives the compiler and its model.
struct ScopedSkeleton {
  SkeletonLog log;
  ScopedSkeleton() {
    gLog = &log;
    EXPECT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXSkeletonModifier, FakeSkeleton::Factory), IFX_SUCCESS);
  }
  ~ScopedSkeleton() {
    ComponentRegistry::SetFactoryOverride(CID_CIFXSkeletonModifier, nullptr);
    gLog = nullptr;
  }
};

IFXPtr<IFXAuthorBones> TwoBones() {
  IFXPtr<IFXAuthorBones> bones;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXAuthorBones, bones), IFX_SUCCESS);
  bones->SetBoneCount(2);
  // Bone 0 keeps the default parent -1 and becomes the root, with bone 1 below it. The parent
  // differs from the default, so a test can tell whether the bone really arrived.
  bones->GetBone(1)->parent = 0;
  return bones;
}

// A grid whose positions carry weights: position p has p % 14 entries
// (bone e, weight (p + e) / 100), so some have more than ten.
IFXPtr<IFXAuthorMesh> WeightedGrid(bool withWeights) {
  MeshShape shape = GridShape(5, 4, nullptr, true);
  AuthorMeshDesc desc;
  desc.positionCount = static_cast<U32>(shape.positions.size() / 3);
  desc.normalCount = desc.positionCount;
  desc.faceCount = static_cast<U32>(shape.faces.size());
  desc.TexCoordLayerCount() = 1;
  desc.TexCoordCount(0) = desc.positionCount;
  // Set in both variants. Without weights the mesh still has room for them but no position has an
  // entry, which differs from a mesh that cannot hold weights.
  desc.HasBoneWeights() = 1;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  for (U32 i = 0; i < desc.positionCount; ++i) {
    std::memcpy(mesh->GetPosition(i), &shape.positions[3 * i], 12);
    std::memcpy(mesh->GetNormal(i), &shape.normals[3 * i], 12);
    std::memcpy(mesh->GetTexCoord(i, 0), &shape.texCoords[2 * i], 8);
    if (!withWeights) continue;
    mesh->SetWeightCount(i, i % 14);
    // Position 12 gets 12 entries, from bone 0 with 0.12 to bone 11 with 0.23. Position 14 starts
    // over with none, so the grid also has positions without weights.
    for (U32 e = 0; e < i % 14; ++e) mesh->SetWeight(i, e, static_cast<I32>(e), static_cast<F32>(i + e) / 100.0f);
  }
  for (U32 f = 0; f < desc.faceCount; ++f) WriteFace(*mesh, f, shape.faces[f]);
  return mesh;
}

TEST(CIFXAuthorGeomCompiler, WithoutWeightsEveryTotalIsZero) {
  ScopedSkeleton skeleton;
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> mesh = WeightedGrid(false);
  IFXPtr<IFXAuthorBones> bones = TwoBones();
  GeomCompiler::Out out = geom.Compile(NewGroup({mesh.Get()}).Get(), nullptr, nullptr, bones.Get());
  ASSERT_EQ(out.result, IFX_SUCCESS);
  EXPECT_EQ(skeleton.log.bones, (std::vector<U32>{0, 1}));
  ASSERT_EQ(skeleton.log.totals.size(), 1u);
  // The one render mesh is still reported, but with 0 vertices and a total of 0. When there are
  // weights, the vertex count is that of the whole mesh.
  EXPECT_EQ(skeleton.log.totals[0], (std::vector<U32>{0, 0, 0}));
  EXPECT_TRUE(skeleton.log.weights.empty());
  EXPECT_EQ(skeleton.log.dataSource, DataOf(*out.model).Get());
  // The skeleton has to be linked into the chain right behind the model, not just created and
  // filled.
  IFXPtr<IFXModifier> next = IFXPtr<IFXModifier>::Adopt(out.model->GetNextModifier());
  IFXPtr<IFXSkeleton> appended;
  ASSERT_TRUE(next);
  EXPECT_EQ(next->QueryInterface(IID_IFXSkeleton, appended.Receive()), IFX_SUCCESS);
}

TEST(CIFXAuthorGeomCompiler, EveryWeightReachesItsRenderVerticesInOrder) {
  ScopedSkeleton skeleton;
  GeomCompiler geom;
  IFXPtr<IFXAuthorMesh> mesh = WeightedGrid(true);
  IFXPtr<IFXAuthorBones> bones = TwoBones();
  GeomCompiler::Out out = geom.Compile(NewGroup({mesh.Get()}).Get(), nullptr, nullptr, bones.Get());
  ASSERT_EQ(out.result, IFX_SUCCESS);
  IFXMeshGroup* meshes = MeshesOf(*out.model);
  ASSERT_EQ(skeleton.log.totals.size(), 1u);
  // Expected per render vertex: the weights of the author vertices behind it.
  U32 total = 0, lastVertex = 0, calls = 0, beyondTen = 0;
  size_t call = 0;
  for (U32 v = 0; v < meshes->GetMesh(0)->GetNumVertices(); ++v) {
    std::vector<U32> bonesOf;
    std::vector<F32> weightsOf;
    // Several author vertices can stand behind one render vertex. Their entries are joined in the
    // resolver's order, and the compiler has to use the same order for the lists to match.
    for (U32 k = 0; k < out.resolver->GetAuthorVertexCount(0, v); ++k) {
      U32 a = 0, w = 0;
      out.resolver->GetAuthorVertex(0, v, k, &a, &w);
      // Follows the rule of WeightedGrid: author vertex 15 has 15 % 14 = 1 entry, bone 0 with
      // weight 0.15.
      for (U32 e = 0; e < w % 14; ++e) {
        bonesOf.push_back(e);
        weightsOf.push_back(static_cast<F32>(w + e) / 100.0f);
      }
    }
    total += static_cast<U32>(bonesOf.size());
    // A vertex without weights gets no SetVertexWeights call, so the position in the log advances
    // separately from v.
    if (bonesOf.empty()) continue;
    ASSERT_LT(call, skeleton.log.weights.size());
    const SkeletonLog::Weights& got = skeleton.log.weights[call++];
    EXPECT_EQ(got.mesh, 0u);
    EXPECT_EQ(got.vertex, v);
    EXPECT_TRUE(calls == 0 || got.vertex > lastVertex);
    EXPECT_EQ(got.bones, bonesOf);
    EXPECT_EQ(got.weights, weightsOf);
    lastVertex = got.vertex;
    ++calls;
    // Counts vertices with more than ten entries. The check after the loop makes sure that some
    // exist, so a limit of ten would be caught by the comparisons above.
    if (bonesOf.size() > 10) ++beyondTen;
  }
  // Every logged call has been matched, so the compiler sent none beyond those expected.
  EXPECT_EQ(call, skeleton.log.weights.size());
  EXPECT_GT(beyondTen, 0u);
  // The middle number is the mesh's full vertex count, including vertices without weights. The
  // total is the sum of all entries.
  EXPECT_EQ(skeleton.log.totals[0], (std::vector<U32>{0, meshes->GetMesh(0)->GetNumVertices(), total}));
}

// With the real skeleton modifier: the bones and every render vertex's
// weights read back from the chain's skeleton.
TEST(CIFXAuthorGeomCompiler, ASkinnedCompileReadsBackFromTheSkeleton) {
  IFXPtr<IFXCoreServices> services;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServices, services), IFX_SUCCESS);
  // Has to come before the scene graph is fetched: the real modifier needs one whose services are
  // running. The services are declared first and so are released after the compiler and the model.
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  IFXPtr<IFXSceneGraph> sceneGraph;
  ASSERT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_SUCCESS);
  GeomCompiler geom(sceneGraph.Get());
  IFXPtr<IFXAuthorMesh> mesh = WeightedGrid(true);
  IFXPtr<IFXAuthorBones> bones = TwoBones();
  GeomCompiler::Out out = geom.Compile(NewGroup({mesh.Get()}).Get(), nullptr, nullptr, bones.Get());
  ASSERT_EQ(out.result, IFX_SUCCESS);
  IFXPtr<IFXModifier> next = IFXPtr<IFXModifier>::Adopt(out.model->GetNextModifier());
  ASSERT_TRUE(next);
  IFXPtr<IFXSkeleton> skeleton;
  ASSERT_EQ(next->QueryInterface(IID_IFXSkeleton, skeleton.Receive()), IFX_SUCCESS);
  AuthorBone bone;
  ASSERT_EQ(skeleton->GetBoneInfo(1, &bone), IFX_SUCCESS);
  // A new AuthorBone has parent -1, so the 0 must have come through the skeleton.
  EXPECT_EQ(bone.parent, 0);
  IFXMeshGroup* meshes = MeshesOf(*out.model);
  U32 weighted = 0;
  for (U32 v = 0; v < meshes->GetMesh(0)->GetNumVertices(); ++v) {
    std::vector<U32> expected;
    for (U32 k = 0; k < out.resolver->GetAuthorVertexCount(0, v); ++k) {
      U32 a = 0, w = 0;
      out.resolver->GetAuthorVertex(0, v, k, &a, &w);
      for (U32 e = 0; e < w % 14; ++e) expected.push_back(e);
    }
    U32 count = 0;
    // The skeleton takes the vertex first and then the mesh, the reverse of the resolver's order
    // above.
    ASSERT_EQ(skeleton->GetVertexWeightCount(v, 0, &count), IFX_SUCCESS);
    ASSERT_EQ(count, expected.size()) << v;
    // A vertex without weights has nothing to fetch, and the arrays below would be empty.
    if (count == 0) continue;
    std::vector<U32> got(count);
    std::vector<F32> values(count);
    ASSERT_EQ(skeleton->GetVertexWeights(v, 0, count, got.data(), values.data()), IFX_SUCCESS);
    EXPECT_EQ(got, expected) << v;
    ++weighted;
  }
  // Makes sure that the comparison in the loop ran for at least one vertex.
  EXPECT_GT(weighted, 0u);
}

}  // namespace

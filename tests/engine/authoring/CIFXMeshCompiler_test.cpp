/*
 * Compiles small hand-built meshes and checks the vertices, faces, update table and vertex map
 * that come back. Three routes are exercised: author mesh plus update records, the author's raw
 * result read in place, and the plain compile without resolution changes. Helpers run one compile
 * and return its outputs in an owning struct, so a test only builds input and reads results. The
 * replay checks go further: they drive the compiled meshes and their adjacency through each
 * resolution, next to the author's own mesh, and compare triangles at every stop.
 */
#include "CIFXMeshCompiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AuthorMeshConversion.h"
#include "CompileTestKit.h"
#include "CreateUpdateRecordGroup.h"
#include "IFXComponent.h"
#include "IFXMRMAuthor.h"
#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "MeshAdjacency.h"
#include "MeshFactory.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "Pi.h"
#include "PlainMeshCompile.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

// Lets unique_ptr free a mesh group through DestroyMeshGroup instead of a plain delete.
struct GroupDeleter {
  void operator()(IFXMeshGroup* group) const { DestroyMeshGroup(group); }
};

// One compile's outputs, freed with the test.
struct Compiled {
  // Starts as a failure code, so a result that no compile has written cannot pass for success.
  IFXRESULT result = IFX_E_GENERAL;
  std::unique_ptr<IFXMeshGroup, GroupDeleter> meshes;
  // The caller supplies this table and the progressive compiles fill it, while meshes and map are
  // handed back by the compiler as new objects. After a plain compile it is still the empty table
  // made here.
  std::unique_ptr<UpdateRecordTable> updates = std::make_unique<UpdateRecordTable>();
  std::unique_ptr<PairListTableArray> map;
};

MeshFactory gFactory(0);

Compiled CompileProgressive(IFXAuthorMeshGroup* group, IFXAuthorUpdateRecordGroup* records, F32 crease = 135.0f,
                            U32 minimum = 0) {
  IFXPtr<IFXMeshCompiler> compiler;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so cannot
  // be used in a function that returns one.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMeshCompiler, compiler), IFX_SUCCESS);
  Compiled out;
  // The out pointers start null, so a compile that fails before writing them leaves the owning
  // pointers empty. The refusal tests read that null as "nothing handed out".
  IFXMeshGroup* meshes = nullptr;
  PairListTableArray* map = nullptr;
  out.result =
      compiler->CompileWithUpdates(crease, minimum, group, records, &gFactory, &meshes, out.updates.get(), &map);
  // Ownership is taken whatever the result code says, since a failing compile can still hand out
  // meshes, as the plain compile does for an unresolved index.
  out.meshes.reset(meshes);
  out.map.reset(map);
  return out;
}

// The plain route takes the minimum mesh count after the mesh output, not before the input as
// CompileWithUpdates does. It never touches the update table in the returned struct.
Compiled CompilePlain(IFXAuthorMeshGroup* group, U32 minimum, const MeshAttributes* requested = nullptr) {
  IFXPtr<IFXMeshCompiler> compiler;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMeshCompiler, compiler), IFX_SUCCESS);
  Compiled out;
  IFXMeshGroup* meshes = nullptr;
  PairListTableArray* map = nullptr;
  out.result = compiler->Compile(group, &gFactory, &meshes, minimum, requested, &map);
  out.meshes.reset(meshes);
  out.map.reset(map);
  return out;
}

// A mesh and a progression that adds one position per step and everything
// else in the last step.
struct Flat {
  // Declaration order matters: members are initialised in this order, and the group is built from
  // the mesh.
  IFXPtr<IFXAuthorMesh> mesh;
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  explicit Flat(const MeshShape& shape) : mesh(BuildMesh(shape)), group(NewGroup({mesh.Get()})) {
    records = BuildRecords(AllAtLastStep(shape));
  }
};

// Sums over the meshes of all materials, so a position used by two materials counts once or more
// in each of them.
U32 TotalVertices(IFXMeshGroup& group) {
  U32 total = 0;
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) total += group.GetMesh(m)->GetNumVertices();
  return total;
}

// Yields only 0 and 2, which leaves material 1 as the unused id in the middle. Of the six cells in
// a 3 by 2 grid, cells 0 and 3 get material 2: two cells of two triangles make 4 faces, and the
// other four cells make 8.
U32 CellMaterial02(U32 cell) { return cell % 3 == 0 ? 2 : 0; }

TEST(CIFXMeshCompiler, OneMeshPerMaterialIdUnusedIdsEmpty) {
  Flat flat(GridShape(3, 2, CellMaterial02, false));
  for (U32 minimum : {0u, 5u}) {
    Compiled out = CompileProgressive(flat.group.Get(), flat.records.Get(), 135.0f, minimum);
    ASSERT_EQ(out.result, IFX_SUCCESS);
    // The highest id is 2, so three meshes are needed. A minimum of 0 does not lower that, and a
    // minimum of 5 adds two empty meshes at the end.
    const U32 expected = minimum > 3 ? minimum : 3;
    ASSERT_EQ(out.meshes->GetNumMeshes(), expected);
    EXPECT_EQ(out.updates->GetMeshCount(), expected);
    for (U32 m = 0; m < expected; ++m) EXPECT_EQ(out.meshes->GetMaterialIndex(m), m);
    EXPECT_EQ(out.meshes->GetMesh(0)->GetNumFaces(), 8u);
    EXPECT_EQ(out.meshes->GetMesh(1)->GetNumFaces(), 0u);
    EXPECT_EQ(out.meshes->GetMesh(1)->GetNumVertices(), 0u);
    EXPECT_EQ(out.meshes->GetMesh(2)->GetNumFaces(), 4u);
    EXPECT_EQ(out.updates->GetMeshUpdates(1)->GetChangeCount(), 0u);
    // A 3 by 2 grid has 4 times 3 = 12 positions, and each step adds one.
    EXPECT_EQ(out.updates->GetHighestResolution(), 12u);
    EXPECT_EQ(out.updates->GetResolutionCount(), 12u);
    EXPECT_EQ(CompareTriangles(AuthorTriangles(*flat.group), RenderTriangles(*out.meshes), 0.999f), "");
  }
}

// Two faces meet at positions 0 and 2 with normals `degrees` apart.
MeshShape TwoNormals(F32 degrees) {
  // The second normal, (0, sin a, cos a), has unit length and lies exactly a away from the first,
  // (0, 0, 1), so the angle under test is the argument itself.
  const F32 a = degrees * kPi / 180.0f;
  MeshShape shape;
  shape.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0};
  shape.normals = {0, 0, 1, 0, std::sin(a), std::cos(a)};
  shape.faces = {TestFace{{0, 1, 2}, {0, 0, 0}, {}, 0}, TestFace{{0, 2, 3}, {1, 1, 1}, {}, 0}};
  return shape;
}

TEST(CIFXMeshCompiler, NormalsShareAVertexWithinTheSharingLimit) {
  struct Case {
    F32 degrees;
    U32 vertices;
  };
  // At 1 degree the two normals are merged and four positions give four vertices. At 5 degrees
  // positions 0 and 2 each split in two, giving 4 + 2 = 6. The crease angle is 135 in both runs,
  // so the sharing limit is a separate and much smaller one.
  for (const Case& c : {Case{1.0f, 4}, Case{5.0f, 6}}) {
    Flat flat(TwoNormals(c.degrees));
    Compiled out = CompileProgressive(flat.group.Get(), flat.records.Get());
    ASSERT_EQ(out.result, IFX_SUCCESS);
    EXPECT_EQ(TotalVertices(*out.meshes), c.vertices) << c.degrees;
  }
}

// Position 2 below the last step carries normal 0, from it on normal 1,
// `degrees` away; face 1, added in the last step, uses normal 1 there.
struct BelowAnUpdate {
  IFXPtr<IFXAuthorMesh> mesh;
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  explicit BelowAnUpdate(F32 degrees) {
    const F32 a = degrees * kPi / 180.0f;
    MeshShape shape;
    shape.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    shape.normals = {0, 0, 1, 0, std::sin(a), std::cos(a)};
    // The faces describe the finished mesh, so corner 2 of face 0 already carries normal 1. The
    // update below is what takes it back to normal 0 under the last step.
    shape.faces = {TestFace{{0, 1, 2}, {0, 0, 1}, {}, 0}, TestFace{{1, 3, 2}, {0, 0, 1}, {}, 0}};
    mesh = BuildMesh(shape);
    group = NewGroup({mesh.Get()});
    AuthorUpdateEntry update;
    update.face = 0;
    update.corner = 2;
    update.kind = 2;
    update.oldIndex = 0;
    update.newIndex = 1;
    // The first two steps only bring in positions and yield no change in the compiled table. Steps
    // 2 and 3 add one face each, which gives the two changes with thresholds 2 and 3 that the test
    // expects.
    records = BuildRecords({StepPlan{}, StepPlan{}, StepPlan{1, 1, 0, {}}, StepPlan{1, 1, 0, {update}}});
  }
};

TEST(CIFXMeshCompiler, StatesBelowAnUpdateReuseAVertexWithinTheCreaseAngle) {
  struct Case {
    F32 degrees;
    F32 crease;
    bool reused;
  };
  // The last two rows hold crease angles outside 0 to 180 to the behaviour of 180. A bare cosine
  // would not do that: cos 200 is about -0.94 and cos -5 about 0.996, both above cos 170, about
  // -0.985, so the vertex would be refused.
  const Case cases[] = {{90, 135, true}, {90, 45, false}, {170, 135, false}, {170, 180, true},
                        {170, 200, true}, {170, -5, true}};
  for (const Case& c : cases) {
    BelowAnUpdate made(c.degrees);
    Compiled out = CompileProgressive(made.group.Get(), made.records.Get(), c.crease);
    ASSERT_EQ(out.result, IFX_SUCCESS);
    const MeshUpdates& updates = *out.updates->GetMeshUpdates(0);
    // Must stop the test on failure, since changes[1] is read further down.
    ASSERT_EQ(updates.GetChangeCount(), 2u);
    EXPECT_EQ(out.updates->GetThresholds(0)[0], 2u);
    EXPECT_EQ(out.updates->GetThresholds(0)[1], 3u);
    const ResolutionChange* changes = updates.GetChanges();
    EXPECT_EQ(changes[0].vertexCount, 3u);
    EXPECT_EQ(changes[0].faceCount, 1u);
    EXPECT_EQ(changes[1].faceCount, 1u);
    if (c.reused) {
      // Face 0 keeps the vertex with normal 1 even below the last step. Four positions then need
      // four vertices, the last change adds only position 3's vertex, and no face has to be
      // redirected.
      EXPECT_EQ(TotalVertices(*out.meshes), 4u) << c.degrees << " " << c.crease;
      EXPECT_EQ(changes[1].vertexCount, 1u);
      EXPECT_EQ(changes[1].updateCount, 0u);
      EXPECT_EQ(updates.GetFaceUpdateCount(), 0u);
    } else {
      // Position 2 needs two vertices: 2 with normal 0 for the lower state and 4 with normal 1 for
      // the full one. The last change adds vertices 3 and 4, and the face update switches corner 2
      // of face 0 to vertex 4 going up and back to 2 going down.
      EXPECT_EQ(TotalVertices(*out.meshes), 5u) << c.degrees << " " << c.crease;
      EXPECT_EQ(changes[1].vertexCount, 2u);
      ASSERT_EQ(updates.GetFaceUpdateCount(), 1u);
      const FaceUpdate& update = updates.GetFaceUpdates()[0];
      EXPECT_EQ(update.face, 0u);
      EXPECT_EQ(update.corner, 2u);
      EXPECT_EQ(update.upVertex, 4u);
      EXPECT_EQ(update.downVertex, 2u);
    }
  }
}

TEST(CIFXMeshCompiler, VertexMapHasARowPerPositionUnusedOnesEmpty) {
  MeshShape shape = CubeShape();
  shape.positions.insert(shape.positions.end(), {5, 5, 5});  // used by no face
  Flat flat(shape);
  Compiled out = CompileProgressive(flat.group.Get(), flat.records.Get());
  ASSERT_EQ(out.result, IFX_SUCCESS);
  ASSERT_EQ(out.map->GetCount(), 1u);
  const PairListTable& table = *out.map->GetTable(0);
  // Eight cube corners plus the extra position. Rows are numbered by author position, so the
  // unused one keeps row 8 with no entries and the rows before it do not shift.
  ASSERT_EQ(table.GetRowCount(), 9u);
  EXPECT_EQ(table.GetFillCount(8), 0u);
  IFXMesh* mesh = out.meshes->GetMesh(0);
  EXPECT_EQ(mesh->GetNumVertices(), 24u);  // three sides meet at every corner
  MeshIterator positions;
  mesh->GetPositionIterator(positions);
  for (U32 p = 0; p < 8; ++p) {
    ASSERT_EQ(table.GetFillCount(p), 3u);
    for (U32 k = 0; k < 3; ++k) {
      // In a pair, a is the mesh and b the vertex within it. The cube has a single material, so a
      // is 0 throughout.
      const WordPair& pair = table.GetRow(p)[k];
      EXPECT_EQ(pair.a, 0u);
      const F32* at = reinterpret_cast<const F32*>(static_cast<U8*>(positions.GetPointer()) +
                                                   positions.GetStride() * pair.b);
      // Compares the 12 bytes of three floats exactly, since compiling may renumber a position but
      // must not alter its coordinates.
      EXPECT_EQ(std::memcmp(at, &shape.positions[3 * p], 12), 0);
    }
  }
}

TEST(CIFXMeshCompiler, RefusesWhatItCannotCompile) {
  Flat flat(CubeShape());
  IFXPtr<IFXMeshCompiler> compiler;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMeshCompiler, compiler), IFX_SUCCESS);
  UpdateRecordTable updates;
  IFXMeshGroup* meshes = nullptr;
  EXPECT_EQ(compiler->CompileWithUpdates(135, 0, nullptr, flat.records.Get(), &gFactory, &meshes, &updates, nullptr),
            IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(compiler->CompileWithUpdates(135, 0, flat.group.Get(), nullptr, &gFactory, &meshes, &updates, nullptr),
            IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(compiler->CompileWithUpdates(135, 0, flat.group.Get(), flat.records.Get(), nullptr, &meshes, &updates,
                                         nullptr),
            IFX_E_NULL_ARGUMENT);
  // A refused call must leave the caller's pointer as it was.
  EXPECT_EQ(meshes, nullptr);

  struct Case {
    const char* what;
    void (*spoil)(MeshShape&, std::vector<StepPlan>&);
    IFXRESULT expected;
  };
  // Each entry spoils one thing in an otherwise valid cube. Clearing the faces also sets the last
  // step's face count to 0, so the two still agree and the lack of faces is the only reason left
  // to refuse. Position 8 is one past the cube's last, 7. In the last entry the steps add 2 of the
  // 12 faces.
  const Case cases[] = {
      {"a step too few", [](MeshShape&, std::vector<StepPlan>& s) { s.erase(s.begin()); }, IFX_E_GENERAL},
      {"no face", [](MeshShape& m, std::vector<StepPlan>& s) { m.faces.clear(), s.back().faces = 0; }, IFX_E_GENERAL},
      {"material 1024", [](MeshShape& m, std::vector<StepPlan>&) { m.faces[3].material = 1024; }, IFX_E_OUT_OF_RANGE},
      {"position 8", [](MeshShape& m, std::vector<StepPlan>&) { m.faces[1].position[2] = 8; }, IFX_E_OUT_OF_RANGE},
      {"normal 6", [](MeshShape& m, std::vector<StepPlan>&) { m.faces[1].normal[0] = 6; }, IFX_E_OUT_OF_RANGE},
      {"texture 4", [](MeshShape& m, std::vector<StepPlan>&) { m.faces[5].texCoord[1] = 4; }, IFX_E_OUT_OF_RANGE},
      {"faces never added", [](MeshShape&, std::vector<StepPlan>& s) { s.back().faces = 2; }, IFX_E_GENERAL},
  };
  for (const Case& c : cases) {
    MeshShape shape = CubeShape();
    std::vector<StepPlan> steps = AllAtLastStep(shape);
    c.spoil(shape, steps);
    IFXPtr<IFXAuthorMesh> mesh = BuildMesh(shape);
    IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
    // The temporary records object lives until the end of this full expression, so the raw pointer
    // stays valid for the whole compile.
    Compiled out = CompileProgressive(group.Get(), BuildRecords(steps).Get());
    EXPECT_EQ(out.result, c.expected) << c.what;
    EXPECT_EQ(out.map, nullptr) << c.what;
  }
}

// The compiled meshes replay the author's progression at every resolution;
// the adjacency's rings stay right all the way.
void CheckReplay(IFXAuthorMeshGroup* input, F32 crease) {
  Progressive author = RunAuthor(input);
  ASSERT_TRUE(author.group && author.records);
  Compiled out = CompileProgressive(author.group.Get(), author.records.Get(), crease);
  ASSERT_EQ(out.result, IFX_SUCCESS);
  EXPECT_TRUE(out.updates->HasStrictThresholds());
  const U32 top = out.updates->GetHighestResolution();
  IFXPtr<IFXAuthorMesh> authored = IFXPtr<IFXAuthorMesh>::Adopt(author.group->GetMesh(0));
  // One resolution step per position, so the resolution number is also the count of positions
  // present.
  ASSERT_EQ(top, authored->GetPositionCount());

  // The controller, adjacency and builder are all set up while the meshes are still at full
  // resolution, before the first SetResolution. The adjacency also needs the vertex map, which
  // ties together the vertices of one position.
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(out.meshes.get(), out.updates.get()), IFX_SUCCESS);
  auto adjacency = std::make_unique<MeshAdjacency>();
  ASSERT_EQ(adjacency->Allocate(out.meshes.get()), IFX_SUCCESS);
  ASSERT_EQ(NeighborBuilder::Build(adjacency.get(), out.meshes.get(), out.map.get()), IFX_SUCCESS);
  // Keeps a plain pointer for the checks below, because release() empties the unique_ptr when the
  // adjacency goes to the mesh group.
  MeshAdjacency* rings = adjacency.get();
  out.meshes->SetMeshAdjacency(adjacency.release());
  ResolutionUpdateBuilder builder;
  ASSERT_EQ(builder.Build(out.meshes.get(), &controller, rings, out.updates.get(), out.map.get()), IFX_SUCCESS);

  ProgressiveFixture fixture;
  fixture.meshes = out.meshes.get();
  fixture.authorOf.resize(out.meshes->GetNumMeshes());
  for (U32 m = 0; m < out.meshes->GetNumMeshes(); ++m) {
    // Sized by the maximum vertex count, not the current one, which changes with the resolution.
    fixture.authorOf[m].resize(out.meshes->GetMesh(m)->GetMaxNumVertices());
  }
  const PairListTable& table = *out.map->GetTable(0);
  for (U32 p = 0; p < table.GetRowCount(); ++p) {
    // Inverts the vertex map: from position to (mesh, vertex) pairs into from (mesh, vertex) to
    // position.
    for (U32 k = 0; k < table.GetFillCount(p); ++k) fixture.authorOf[table.GetRow(p)[k].a][table.GetRow(p)[k].b] = p;
  }

  // The limit on normals below full resolution, where a corner may borrow a vertex whose normal
  // differs by up to the crease angle. For 135 degrees it is about -0.707, for 20 about 0.940. At
  // the top no borrowing is allowed for, and 0.999 permits only about 2.6 degrees.
  const F32 creaseCos = static_cast<F32>(std::cos(crease * 0.017453292519444445));
  // Counts down from top to 0 inclusive. Testing before the decrement keeps the unsigned counter
  // from wrapping inside the body.
  for (U32 r = top + 1; r-- > 0;) {
    controller.SetResolution(r);
    builder.SetResolution(r);
    author.records->ApplyToMeshes(author.group.Get(), r);
    ASSERT_EQ(CompareTriangles(AuthorTriangles(*author.group), RenderTriangles(*out.meshes),
                               r == top ? 0.999f : creaseCos - 1e-6f),
              "")
        << "resolution " << r << " of " << top;
    ASSERT_EQ(CheckRings(fixture, *rings), "") << "resolution " << r;
  }
  // One jump from 0 back to the top, so the refining direction is checked as well, across many
  // changes at once.
  controller.SetResolution(top);
  builder.SetResolution(top);
  author.records->ApplyToMeshes(author.group.Get(), top);
  EXPECT_EQ(CompareTriangles(AuthorTriangles(*author.group), RenderTriangles(*out.meshes), 0.999f), "");
  EXPECT_EQ(CheckRings(fixture, *rings), "");
}

// Gives runs of five cells the same material: cells 0 to 4 get 0, 5 to 9 get 1, 10 to 14 get 2,
// and cell 15 starts again at 0.
U32 CellMaterial3(U32 cell) { return (cell / 5) % 3; }

TEST(CIFXMeshCompiler, ReplaysTheAuthorsProgressionAtEveryResolution) {
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  CheckReplay(NewGroup({cube.Get()}).Get(), 135.0f);
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(9, 7, CellMaterial3, true));
  CheckReplay(NewGroup({grid.Get()}).Get(), 135.0f);
  // The tighter crease angle lets fewer corners borrow a vertex and holds the lower resolutions to
  // closer normals.
  CheckReplay(NewGroup({grid.Get()}).Get(), 20.0f);
}

// ---------------------------------------------------------------------------
// The author's result compiled in place.

// Everything a compile hands out, as words: meshes (counts, attributes,
// vertex bytes, faces), update table and vertex map.
std::vector<U32> Dump(const Compiled& out) {
  std::vector<U32> words;
  auto add = [&](const void* data, U64 bytes) {
    const U8* at = static_cast<const U8*>(data);
    // Copies whole words only; a tail shorter than four bytes would be left out. memcpy avoids any
    // demand on the alignment of the source.
    for (U64 k = 0; k + 4 <= bytes; k += 4) {
      U32 word;
      std::memcpy(&word, at + k, 4);
      words.push_back(word);
    }
  };
  for (U32 m = 0; m < out.meshes->GetNumMeshes(); ++m) {
    IFXMesh& mesh = *out.meshes->GetMesh(m);
    MeshAttributes attributes = 0;
    MeshIterator vertices, faces;
    mesh.GetPositionIterator(vertices);
    mesh.GetFaceIterator(faces);
    // Counts go in ahead of the data they describe, so two outputs that split the same words
    // differently do not compare equal.
    words.insert(words.end(), {mesh.GetNumVertices(), mesh.GetNumFaces(), mesh.GetAttributes(attributes)});
    // Dumps whole vertices, not just positions: it starts at the position pointer and covers the
    // full stride, which relies on the position coming first in each vertex.
    add(vertices.GetPointer(), U64{vertices.GetStride()} * mesh.GetNumVertices());
    add(faces.GetPointer(), 12 * U64{mesh.GetNumFaces()});
    const MeshUpdates& updates = *out.updates->GetMeshUpdates(m);
    words.insert(words.end(), {updates.GetChangeCount(), updates.GetFaceUpdateCount()});
    add(updates.GetChanges(), sizeof(ResolutionChange) * U64{updates.GetChangeCount()});
    add(updates.GetThresholds(), 4 * U64{updates.GetChangeCount()});
    add(updates.GetFaceUpdates(), sizeof(FaceUpdate) * U64{updates.GetFaceUpdateCount()});
  }
  words.insert(words.end(), {out.updates->GetHighestResolution(), out.updates->GetResolutionCount()});
  const PairListTable& map = *out.map->GetTable(0);
  for (U32 row = 0; row < map.GetRowCount(); ++row) {
    words.push_back(map.GetFillCount(row));
    add(map.GetRow(row), sizeof(WordPair) * U64{map.GetFillCount(row)});
  }
  return words;
}

// An author that hands its work to the real one and counts the results
// released; it frees no updates early.
class CountingAuthor final : public IFXComponent<CountingAuthor, IFXMRMAuthor> {
 public:
  // The returned pointer does not own the object. It is valid only as long as held keeps its
  // reference.
  static CountingAuthor* Make(IFXPtr<IFXMRMAuthor>& held) {
    EXPECT_EQ(IFXMakeComponent<CountingAuthor>(IID_IFXMRMAuthor, held.Receive()), IFX_SUCCESS);
    return static_cast<CountingAuthor*>(held.Get());
  }

  CountingAuthor() { IFXCreateComponent(CID_CIFXMRMAuthor, m_author); }
  IFXRESULT Abort() override { return m_author->Abort(); }
  IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) override {
    return m_author->Generate(mesh, params, result);
  }
  IFXRESULT ReleaseResult(MRMResult* result) override {
    ++released;
    return m_author->ReleaseResult(result);
  }
  U32 released = 0;

 private:
  IFXPtr<IFXMRMAuthor> m_author;
};

Compiled CompileResult(IFXMRMAuthor& author, MRMResult* result, F32 crease) {
  IFXPtr<IFXMeshCompiler> compiler;
  IFXPtr<IFXAuthorResultCompiler> inPlace;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMeshCompiler, compiler), IFX_SUCCESS);
  // The in-place compile is a second interface of the same compiler component, reached by a query
  // and not by creating another object.
  EXPECT_EQ(IFXQuery(compiler.Get(), inPlace), IFX_SUCCESS);
  Compiled out;
  IFXMeshGroup* meshes = nullptr;
  PairListTableArray* map = nullptr;
  out.result =
      inPlace->CompileAuthorResult(crease, 0, &author, result, &gFactory, &meshes, out.updates.get(), &map);
  out.meshes.reset(meshes);
  out.map.reset(map);
  return out;
}

// Read in place, the author's result compiles to what its author mesh and
// record group compile to, and is released once.
TEST(CIFXMeshCompiler, TheAuthorsResultCompilesInPlaceAsConverted) {
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(12, 9, CellMaterial3, true));
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  for (IFXAuthorMesh* input : {grid.Get(), cube.Get()}) {
    for (bool early : {true, false}) {
      MRMMesh* mesh = nullptr;
      ASSERT_EQ(ConvertAuthorMeshToMRMMesh(NewGroup({input}).Get(), &mesh), IFX_SUCCESS);
      IFXPtr<IFXMRMAuthor> held;
      CountingAuthor* counting = CountingAuthor::Make(held);
      IFXPtr<IFXMRMAuthor> real;
      ASSERT_EQ(IFXCreateComponent(CID_CIFXMRMAuthor, real), IFX_SUCCESS);
      // The counting author lets the test see the release. The real one is run as well, because
      // the compile may then free updates early, and the output must not depend on that.
      IFXMRMAuthor& author = early ? *real : static_cast<IFXMRMAuthor&>(*counting);
      MRMResult* result = nullptr;
      MRMAuthorParams defaults;
      ASSERT_EQ(author.Generate(mesh, &defaults, &result), IFX_SUCCESS);
      IFXPtr<IFXAuthorMeshGroup> group;
      IFXPtr<IFXAuthorUpdateRecordGroup> records;
      // The conversions have to run before the in-place compile, which releases the result they
      // read from.
      ASSERT_EQ(ConvertMRMMeshToAuthorMeshGroup(result->mesh, group, 0), IFX_SUCCESS);
      ASSERT_EQ(CreateUpdateRecordGroup(result->header, records), IFX_SUCCESS);
      const Compiled converted = CompileProgressive(group.Get(), records.Get(), 75.0f);
      ASSERT_EQ(converted.result, IFX_SUCCESS);
      const Compiled inPlace = CompileResult(author, result, 75.0f);
      ASSERT_EQ(inPlace.result, IFX_SUCCESS);
      // Word-for-word equality is stricter than comparing triangles, since it also pins down the
      // numbering of vertices and the order of changes and updates.
      EXPECT_EQ(Dump(inPlace), Dump(converted));
      if (!early) {
        EXPECT_EQ(counting->released, 1u);
      }
      DestroyMRMMesh(mesh, false);
    }
  }
}

TEST(CIFXMeshCompiler, TheAuthorsResultRefusedInPlace) {
  IFXPtr<IFXMRMAuthor> held;
  CountingAuthor* author = CountingAuthor::Make(held);
  IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(4, 3, nullptr, true));
  MRMMesh* mesh = nullptr;
  ASSERT_EQ(ConvertAuthorMeshToMRMMesh(NewGroup({grid.Get()}).Get(), &mesh), IFX_SUCCESS);
  MRMResult* result = nullptr;
  const MRMAuthorParams recomputed = [] {
    MRMAuthorParams params;
    params.SetModeAndCreaseAngle(0, 75.0f);
    return params;
  }();
  ASSERT_EQ(author->Generate(mesh, &recomputed, &result), IFX_SUCCESS);
  // One normal per position: left to the conversions, and not released.
  EXPECT_EQ(CompileResult(*author, result, 75.0f).result, IFX_E_NOT_SUPPORTED);
  // The result has to outlive this refusal, as the steps below go on using it.
  EXPECT_EQ(author->released, 0u);
  EXPECT_EQ(CompileResult(*author, nullptr, 75.0f).result, IFX_E_NULL_ARGUMENT);
  // A result without records is released all the same.
  result->mesh->flags &= ~MRMMesh::kNormalPerPosition;
  // With the flag cleared, the result gets past the not-supported refusal above, so the null
  // header is what stops it now.
  result->header = nullptr;
  EXPECT_EQ(CompileResult(*author, result, 75.0f).result, IFX_E_NULL_ARGUMENT);
  // The count covers all three calls, so neither of the first two released anything. The result
  // must not be touched after this point.
  EXPECT_EQ(author->released, 1u);
  DestroyMRMMesh(mesh, false);
}

// The compile without resolution changes.
TEST(CIFXMeshCompilerPlain, NumbersVerticesPerMaterialByPositionNewestFirst) {
  MeshShape shape = CubeShape();
  shape.faces[0].material = 2;  // material 1 unused
  IFXPtr<IFXAuthorMesh> mesh = BuildMesh(shape);
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  Compiled out = CompilePlain(group.Get(), 1);
  ASSERT_EQ(out.result, IFX_SUCCESS);
  // The minimum asked for is 1, but material 2 is in use, so meshes 0 to 2 exist.
  ASSERT_EQ(out.meshes->GetNumMeshes(), 3u);
  EXPECT_EQ(out.meshes->GetMesh(1)->GetNumFaces(), 0u);
  EXPECT_EQ(out.meshes->GetMesh(1)->GetNumVertices(), 0u);
  EXPECT_EQ(out.meshes->GetMesh(2)->GetNumFaces(), 1u);
  EXPECT_EQ(out.meshes->GetMesh(0)->GetNumVertices(), 23u);  // (4, side 0) only in face 0
  // Position 0 is met by sides 0, 2 and 4 (normals 0, 2, 4) in that order:
  // the newest combination comes first.
  const PairListTable& table = *out.map->GetTable(0);
  ASSERT_EQ(table.GetFillCount(0), 4u);  // three in mesh 0, one in mesh 2
  std::vector<std::pair<U32, U32>> row;
  for (U32 k = 0; k < 4; ++k) row.push_back({table.GetRow(0)[k].a, table.GetRow(0)[k].b});
  // Vertices 0, 1 and 2 of mesh 0 belong to normals 4, 2 and 0, the reverse of the order in which
  // they were met. Side 0 is split between two materials, so it appears once more as vertex 0 of
  // mesh 2.
  EXPECT_EQ(row, (std::vector<std::pair<U32, U32>>{{0, 0}, {0, 1}, {0, 2}, {2, 0}}));
  IFXMesh* mesh0 = out.meshes->GetMesh(0);
  MeshIterator normals;
  mesh0->GetNormalIterator(normals);
  const F32* first = static_cast<const F32*>(normals.GetPointer());
  EXPECT_EQ(first[2], -1.0f);  // normal 4, the newest
  EXPECT_EQ(CompareTriangles(AuthorTriangles(*group), RenderTriangles(*out.meshes), 0.999f), "");
}

TEST(CIFXMeshCompilerPlain, Codes) {
  MeshShape shape = CubeShape();
  IFXPtr<IFXAuthorMesh> mesh = BuildMesh(shape);
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  // A minimum of 0 is refused here, whereas the progressive compile accepts it.
  EXPECT_EQ(CompilePlain(group.Get(), 0).result, IFX_E_GENERAL);
  EXPECT_EQ(CompilePlain(nullptr, 1).result, IFX_E_NULL_ARGUMENT);

  shape.faces[4].material = 1024;
  IFXPtr<IFXAuthorMesh> far = BuildMesh(shape);
  // The same material id is reported as IFX_E_OUT_OF_RANGE by the progressive compile, so callers
  // cannot share one check for both routes.
  EXPECT_EQ(CompilePlain(NewGroup({far.Get()}).Get(), 1).result, IFX_E_MESH_INDEX_RANGE);

  shape = CubeShape();
  shape.faces[4].texCoord[1] = 0xFFFFFFFFu;
  IFXPtr<IFXAuthorMesh> unresolved = BuildMesh(shape);
  Compiled out = CompilePlain(NewGroup({unresolved.Get()}).Get(), 1);
  EXPECT_EQ(out.result, IFX_E_MESH_UNRESOLVED);
  // Unlike the other errors, this one still comes with meshes, and the caller has to free them.
  ASSERT_NE(out.meshes, nullptr);
  EXPECT_EQ(out.meshes->GetMesh(0)->GetNumFaces(), 12u);  // the rest is written
  EXPECT_EQ(out.meshes->GetMesh(0)->GetNumVertices(), 24u);  // (1, side 2) only in face 4
}

TEST(CIFXMeshCompilerPlain, PacksColoursOneBytePerChannel) {
  const F32 color[4] = {1.0f, 0.5f, 0.25f, 0.0f};
  // Channel 0 lands in the lowest byte and channel 3 in the highest. Values are scaled by 255 and
  // cut off, not rounded, so 0.5 gives 127.
  EXPECT_EQ(PackColor(color), 0x003F7FFFu);  // 255, 127 (127.5), 63 (63.75), 0
  const F32 odd[4] = {0.999f, 2.0f, -1.0f, 0.0039f};
  EXPECT_EQ(PackColor(odd), 0x0000FFFEu);  // 254 (254.7), held 255, held 0, 0 (0.99)

  AuthorMeshDesc desc;
  desc.positionCount = 3;
  desc.faceCount = 1;
  desc.normalCount = 1;
  desc.colorLayerCount = 1;
  desc.colorCounts[0] = 1;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  std::memcpy(mesh->GetColor(0, 0), color, 16);
  // Only the coordinates and indices that differ from 0 are written, so the test relies on
  // NewAuthorMesh returning zeroed arrays. Every corner then uses colour 0, the only one there is.
  mesh->GetPosition(1)[0] = 1.0f;
  mesh->GetPosition(2)[1] = 1.0f;
  AuthorFaceRef face;
  mesh->GetFace(0, &face);
  face.PositionIndex(1) = 1;
  face.PositionIndex(2) = 2;
  const MeshAttributes requested = kMeshDiffuse;
  Compiled out = CompilePlain(NewGroup({mesh.Get()}).Get(), 1, &requested);
  ASSERT_EQ(out.result, IFX_SUCCESS);
  MeshIterator diffuse;
  out.meshes->GetMesh(0)->GetDiffuseIterator(diffuse);
  for (U32 v = 0; v < 3; ++v) {
    U32 word = 0;
    // Steps by the iterator's stride, as the colour is one field inside a larger vertex.
    std::memcpy(&word, static_cast<U8*>(diffuse.GetPointer()) + diffuse.GetStride() * v, 4);
    EXPECT_EQ(word, 0x003F7FFFu);
  }
}

}  // namespace

// The coded payload of progressive-geometry chunks against field sequences
// worked out by hand: each (context, value) written through a fresh bit
// stream, the bytes compared.

#include <gtest/gtest.h>

#include <cmath>

#include "BlockFields.h"
#include "ClodChange.h"
#include "ClodFaces.h"
#include "ClodTestKit.h"
#include "ClodVertices.h"
#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXMesh.h"
#include "IFXModifierEncoder.h"
#include "MeshAdjacency.h"

namespace clod_payload_test {

namespace {

using namespace clod_test;

// The fields of one vertex record whose corner code is 4 (nothing touched).
void FirstVertex(FieldList& f, U32 positionSigns, std::initializer_list<U32> position, U32 normalSigns, U32 a,
                 U32 angleContext, U32 b, U32 uvSigns, U32 du, U32 dv) {
  f.CU8(6, 4).CU8(7, positionSigns);
  for (U32 m : position) f.CU32(8, m);
  f.CU8(10, 4).CU8(11, normalSigns).CU32(12, a).CU32(angleContext, b);
  f.CU8(14, 4).CU8(16, uvSigns).CU32(17, du).CU32(17, dv);
  f.CU32(18, 0);
}

TEST(ClodPayload, TheTwoTrianglesByHand) {
  auto model = MakeModel({TwoTriangles()}, 2, false);
  IFXPtr<IFXModifierEncoder> encoder;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXModifierEncoder, encoder), IFX_SUCCESS);
  const KitString name("P");
  ASSERT_EQ(encoder->Initialize(model->Head(), &name), IFX_SUCCESS);
  encoder->SetQuality(1000);
  IFXPtr<IFXEncoder> blocks;
  ASSERT_EQ(encoder.Query(blocks), IFX_SUCCESS);
  IFXPtr<IFXDataBlock> block;
  for (IFXRESULT result = IFX_SUCCESS; result != IFX_W_LAST_BLOCK;) {
    result = blocks->GetNextBlock(block.ReceiveTyped());
    ASSERT_TRUE(IFXSUCCESS(result));
  }
  const writer_test::DrainedBlock chunk = writer_test::Describe(*block);
  ASSERT_EQ(chunk.type, 0xFFFFFF49u);

  constexpr U32 kOne = 262144;  // 1.0 in position quanta of 2^-18
  constexpr U32 kFlat = 1025;   // the angle context of a normal along its prediction
  FieldList f;
  f.Text("P").Word(2);
  // Step 1: three vertices and face 0, nothing to predict from.
  f.CU32(1, 3).CU32(3, 0).CU32(2, 1).CU32(4, 0);
  FirstVertex(f, 1, {kOne, 0, 0}, 0, 16384, kFlat, 0, 0, 0, 0);
  FirstVertex(f, 0, {kOne, 0, 0}, 0, 16384, kFlat, 0, 1, 4096, 8192);
  // Normal (0, 1, 0): a = 0, b = trunc(pi/2 x 512 + 0.5); the context
  // 1025 + trunc(pi/2 x 16384 + 0.5) codes it raw. v = 0.5 + 2^-15 is half a
  // quantum from its prediction and rounds up.
  FirstVertex(f, 0, {0, kOne, 0}, 0, 0, 1025 + 25736, 804, 0, 0, 1);
  f.CU8(25, 1).CU32(26, 0).CU8(25, 1).CU32(26, 1).CU8(25, 1).CU32(26, 2);
  // Step 2: vertex 3 and face 1 (1, 0, 3); D is empty, so the old corners
  // are sent as they are.
  f.CU32(1, 1).CU32(3, 0).CU32(2, 1).CU32(4, 0);
  FirstVertex(f, 2, {0, kOne, 0}, 0, 16384, kFlat, 0, 2, 4096, 8192);
  f.CU8(25, 0).Word(1).CU8(25, 0).Word(0).CU8(25, 1).CU32(26, 0);
  f.Word(0);
  EXPECT_EQ(chunk.payload, f.Bytes());

  // The vertices hold what a reader rebuilds.
  MeshIterator it;
  IFXMesh& mesh = *model->group->GetMesh(0);
  mesh.GetNormalIterator(it);
  const F32* normal = reinterpret_cast<const F32*>(static_cast<U8*>(it.GetPointer()) + 2 * it.GetStride());
  const F64 angle = 804.0 / 512.0;
  EXPECT_NEAR(normal[0], std::cos(angle), 1e-6);
  EXPECT_NEAR(normal[1], 1.0, 1e-6);
  EXPECT_EQ(normal[2], 0.0f);
  mesh.GetTexCoordIterator(it, 0);
  const F32* uv = reinterpret_cast<const F32*>(static_cast<U8*>(it.GetPointer()) + 2 * it.GetStride());
  EXPECT_EQ(uv[1], 0.5f + 1.0f / 16384.0f);
}

// A positions-only mesh: f0 = (0, 1, 2), f1 = (2, 1, 3), f2 = (4, 5, 6),
// then new faces f3 = (10, 4, 2) and f4 = (0, 11, 5); vertices 10 and 11 are
// the change's.
struct HandChangeFixture {
  MeshFactory factory{0};
  IFXMeshGroup group;
  MeshUpdates updates;
  ClodMeshCursor cursor;
  clod::Quanta quanta{{0.5f, 1.0f, 1.0f, 1.0f, 1.0f / 16384.0f}, {2.0f, 1.0f, 1.0f, 1.0f, 16384.0f}};
  IFXPtr<IFXBitStream> stream;
  std::unique_ptr<ClodMeshView> view;

  explicit HandChangeFixture(U32 extraFaces = 0) {
    group.Allocate(1);
    IFXMesh* mesh = factory.CreateMesh();
    mesh->Allocate(kMeshPositions, 12, 5 + extraFaces);
    const F32 positions[12][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}, {9, 9, 9}, {9, 8, 9},
                                  {8, 9, 9}, {7, 7, 7}, {7, 7, 6}, {7, 6, 7}, {1, 1, 0}, {0.25f, -0.25f, 0}};
    const U32 faces[5][3] = {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}, {10, 4, 2}, {0, 11, 5}};
    MeshIterator it;
    mesh->GetPositionIterator(it);
    for (const auto& p : positions) std::memcpy(it.NextAs<F32>(), p, 12);
    mesh->GetFaceIterator(it);
    std::memcpy(it.GetPointer(), faces, sizeof faces);
    group.SetMesh(0, mesh);
    view = std::make_unique<ClodMeshView>(*mesh);
    updates.Allocate(1, 3);
    const FaceUpdate list[3] = {{1, 2, 10, 3}, {0, 0, 4, 9}, {1, 0, 11, 1}};
    std::memcpy(updates.GetFaceUpdates(), list, sizeof list);
    cursor.updates = &updates;
    cursor.vertexCount = 10;
    cursor.faceCount = 3;
    IFXCreateComponent(CID_CIFXBitStream, stream);
  }

  clod::ClodChange Change(std::initializer_list<U32> faces) {
    clod::ClodChange change;
    change.view = view.get();
    change.faces.Assign(faces);
    change.firstNewVertex = 10;
    change.newVertices = 2;
    change.firstNewFace = 3;
    change.quanta = &quanta;
    return change;
  }

  std::vector<U8> Bytes() {
    stream->Align();
    IFXPtr<IFXDataBlock> block;
    stream->GetDataBlock(block.ReceiveTyped());
    return writer_test::Describe(*block).payload;
  }

  AdjacencyFaceRecord& Record(U32 face) { return *group.GetMeshAdjacency()->GetFaceRecord(0, face); }
  void Link(U32 face, U32 corner, U32 mesh, U32 target, U32 targetCorner) {
    Record(face).neighborMesh[corner] = mesh;
    Record(face).neighborFace[corner] = target;
    Record(face).cornerFlags[corner] = static_cast<U8>(targetCorner);
  }
};

// Equal distances keep the first candidate (lower place in D, then lower
// corner); half a quantum rounds up; bone weights follow the skeleton.
TEST(ClodPayload, VertexPredictionTiesRoundingAndWeights) {
  HandChangeFixture fixture;
  clod::ClodChange change = fixture.Change({0, 1});
  IFXPtr<IFXModifier> link = MakeSkeleton({{}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                           {{7, 1.0f}},
                                           {{1, 0.5f}, {4, 0.3f}, {2, 0.2f}}});
  IFXPtr<IFXSkeleton> skeleton;
  ASSERT_EQ(link.Query(skeleton), IFX_SUCCESS);
  change.skeleton = skeleton.Get();
  BlockFields fields(*fixture.stream);
  ASSERT_EQ(clod::WriteVertex(fields, change, 10), IFX_SUCCESS);
  ASSERT_EQ(clod::WriteVertex(fields, change, 11), IFX_SUCCESS);
  FieldList expected;
  // (1, 1, 0) is as far from vertices 0, 1 and 2: corner 0 of D[0] wins.
  expected.CU8(6, 0).CU32(5, 0).CU8(7, 0).CU32(8, 2).CU32(8, 2).CU32(8, 0);
  expected.CU32(18, 1).CU32(19, 7);
  // (0.25, -0.25, 0) is half a quantum from vertex 0 on x and y.
  expected.CU8(6, 0).CU32(5, 0).CU8(7, 2).CU32(8, 1).CU32(8, 1).CU32(8, 0);
  expected.CU32(18, 3).CU32(19, 1).CU32(19, 4).CU32(20, 4915).CU32(19, 2).CU32(20, 3276);
  EXPECT_EQ(fixture.Bytes(), expected.Bytes());
  const F32* moved = fixture.view->Position(11);
  EXPECT_EQ(moved[0], 0.5f);
  EXPECT_EQ(moved[1], -0.5f);
  EXPECT_EQ(moved[2], 0.0f);
}

TEST(ClodPayload, FaceUpdatesAndNewFacesWithoutAdjacency) {
  HandChangeFixture fixture;
  const clod::ClodChange change = fixture.Change({0, 1});
  BlockFields fields(*fixture.stream);
  ASSERT_EQ(clod::WriteFaceUpdates(fields, change, fixture.cursor, 3), IFX_SUCCESS);
  ASSERT_EQ(clod::WriteNewFaces(fields, change, fixture.cursor, 2), IFX_SUCCESS);
  EXPECT_EQ(fixture.cursor.faceUpdateCursor, 3u);
  EXPECT_EQ(fixture.cursor.faceCount, 5u);
  FieldList expected;
  // Up vertex the first new one (N = 1), down vertex at corner 2.
  expected.CU32(21, 1).CU8(22, 2).CU32(23, 1).CU8(24, 2);
  // An older up vertex (N = 0, then the vertex); a down vertex on no corner.
  expected.CU32(21, 0).CU8(22, 0).CU32(23, 0).Word(4).CU8(24, 3).Word(9);
  expected.CU32(21, 1).CU8(22, 0).CU32(23, 2).CU8(24, 1);
  // f3 (10, 4, 2): the first new vertex; 3 = corner 2 of D[1] is closest
  // below 4; 2 is corner 2 of D[0] and corner 0 of D[1]: the first stays.
  expected.CU8(25, 1).CU32(26, 0).CU8(25, 4).CU32(27, 1).CU32(28, 1).CU8(25, 4).CU32(27, 0).CU32(28, 0);
  // f4 (0, 11, 5).
  expected.CU8(25, 2).CU32(27, 0).CU32(28, 0).CU8(25, 1).CU32(26, 1).CU8(25, 4).CU32(27, 1).CU32(28, 2);
  EXPECT_EQ(fixture.Bytes(), expected.Bytes());
}

TEST(ClodPayload, NeighbourReferences) {
  HandChangeFixture fixture;
  auto* adjacency = new MeshAdjacency();
  ASSERT_EQ(adjacency->Allocate(&fixture.group), IFX_SUCCESS);
  fixture.group.SetMeshAdjacency(adjacency);
  for (U32 face = 0; face < 5; ++face) {
    for (U32 k = 0; k < 3; ++k) fixture.Link(face, k, 0, face, k);  // every edge alone
  }
  fixture.Link(0, 0, 0, 1000, 0);  // a link outside the adjacency ends a walk
  fixture.Link(0, 1, 0, 2, 0);     // f0 and f2 share an edge
  fixture.Link(2, 0, 0, 0, 1);
  fixture.Link(3, 0, 0, 1, 0);  // f1: reached at step 0 from its own place in D
  fixture.Link(3, 1, 0, 2, 1);  // f2: one step from corner 1 of D[0]
  fixture.Link(3, 2, 0, 5, 2);  // not sent yet
  fixture.Record(3).faceFlags = 0x03;
  fixture.Record(3).cornerFlags[1] |= 0x04;
  fixture.Link(4, 0, 1, 2, 0);  // another mesh: no walk reaches it
  fixture.Link(4, 1, 0, 3, 0);  // f3, sent but out of reach
  fixture.Link(4, 2, 0, 1, 2);
  fixture.Record(4).faceFlags = 0x44;

  clod::ClodChange change = fixture.Change({0, 1});
  change.adjacency = adjacency;
  fixture.cursor.faceUpdateCursor = 3;  // no updates in this change
  BlockFields fields(*fixture.stream);
  ASSERT_EQ(clod::WriteNewFaces(fields, change, fixture.cursor, 2), IFX_SUCCESS);
  FieldList expected;
  expected.CU8(25, 1).CU32(26, 0).CU8(25, 4).CU32(27, 1).CU32(28, 1).CU8(25, 4).CU32(27, 0).CU32(28, 0);
  expected.CU8(29, 0x03).CU8(30, 0).CU8(30, 0x05).CU8(30, 2);
  expected.CU8(31, 0).CU32(34, 1).CU32(35, 0);
  expected.CU8(31, 1).CU32(34, 0).CU32(35, 1);
  expected.CU8(31, 5).CU32(32, 0).CU32(33, 2);
  expected.CU8(25, 2).CU32(27, 0).CU32(28, 0).CU8(25, 1).CU32(26, 1).CU8(25, 4).CU32(27, 1).CU32(28, 2);
  expected.CU8(29, 0x44).CU8(30, 0).CU8(30, 0).CU8(30, 2);
  expected.CU8(31, 7).CU32(32, 1).CU32(36, 1);  // D[1] is nearest below face 2
  expected.CU8(31, 7).CU32(32, 0).CU32(36, 2);
  expected.CU8(31, 0).CU32(34, 1).CU32(35, 0);
  EXPECT_EQ(fixture.Bytes(), expected.Bytes());
}

// Past 250 entries of D the place of the nearest face does not fit the
// neighbour code: code 4 with the face in the static context of the face
// count.
TEST(ClodPayload, ALongFaceListFallsBackToCode4) {
  HandChangeFixture fixture(300);
  auto* adjacency = new MeshAdjacency();
  ASSERT_EQ(adjacency->Allocate(&fixture.group), IFX_SUCCESS);
  fixture.group.SetMeshAdjacency(adjacency);
  for (U32 face = 0; face < 305; ++face) {
    for (U32 k = 0; k < 3; ++k) fixture.Link(face, k, 0, face, k);
  }
  std::vector<U32> list;
  for (U32 face = 0; face < 260; ++face) list.push_back(face);
  clod::ClodChange change = fixture.Change({});
  change.faces.Assign(list.data(), list.size());
  change.adjacency = adjacency;
  change.firstNewVertex = 0;  // every corner is a new vertex
  fixture.cursor.faceCount = 299;
  fixture.Link(299, 0, 0, 280, 0);
  fixture.Link(299, 1, 0, 255, 0);
  BlockFields fields(*fixture.stream);
  ASSERT_EQ(clod::WriteNewFaces(fields, change, fixture.cursor, 1), IFX_SUCCESS);
  FieldList expected;
  expected.CU8(25, 1).CU32(26, 0).CU8(25, 1).CU32(26, 0).CU8(25, 1).CU32(26, 0);  // face 299 is zeroed
  expected.CU8(29, 0).CU8(30, 0).CU8(30, 0).CU8(30, 2);
  expected.CU8(31, 4).CU32(32, 0).CU32(299 + 1024, 280);
  expected.CU8(31, 0).CU32(34, 255).CU32(35, 0);  // on the list: found by the walk
  expected.CU8(31, 5).CU32(32, 0).CU32(33, 0);    // the face itself, not sent yet
  EXPECT_EQ(fixture.Bytes(), expected.Bytes());
}

}  // namespace

}  // namespace clod_payload_test

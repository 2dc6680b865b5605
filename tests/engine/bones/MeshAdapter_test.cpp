/*
 * Checks that a MeshAdapter gives access only to what its selected mesh holds. A test sets a mesh
 * group, selects a mesh by index and then reads or writes vertices, normals, texture coordinates
 * and faces through the adapter. Bad indices and absent attributes must give null pointers or
 * error codes.
 */
#include "MeshAdapter.h"

#include <gtest/gtest.h>

#include "BonesTestKit.h"
#include "IFXMesh.h"
#include "MeshFactory.h"

namespace {

TEST(MeshAdapterTest, SelectsOnlyMeshesTheGroupHas) {
  auto group = MakeGroup({Row(3), Row(4)});
  // Each mesh has two texts, chosen by the first argument; the second is the mesh index, so both
  // belong to mesh 1.
  group->GetMeshText(0, 1)->Assign("first name");
  group->GetMeshText(1, 1)->Assign("second name");
  MeshAdapter adapter;
  EXPECT_EQ(adapter.SelectMesh(0), IFX_E_OUT_OF_RANGE);
  adapter.SetMeshGroup(group.get());
  EXPECT_EQ(adapter.GetMeshCount(), 2u);
  EXPECT_EQ(adapter.GetCurrentMesh(), MeshAdapter::kNoMesh);
  EXPECT_EQ(adapter.GetVertexCount(), 0u);
  EXPECT_EQ(adapter.GetPosition(0), nullptr);
  EXPECT_EQ(adapter.SelectMesh(1), IFX_SUCCESS);
  EXPECT_STREQ(adapter.GetMeshName().GetNarrow(), "first name");
  EXPECT_STREQ(adapter.GetMeshName2().GetNarrow(), "second name");
  EXPECT_EQ(adapter.GetMaxVertexCount(), 4u);
  EXPECT_EQ(adapter.GetMaxFaceCount(), 1u);
  // A failed selection also drops the earlier one: mesh 1 was current and kNoMesh follows.
  EXPECT_EQ(adapter.SelectMesh(2), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(adapter.GetCurrentMesh(), MeshAdapter::kNoMesh);
  EXPECT_STREQ(adapter.GetMeshName().GetNarrow(), "");

  // An empty slot cannot be selected either.
  IFXMeshGroup holey;
  // Index 0 lies within the two slots, so the error comes from the absent mesh and not from the
  // bound.
  holey.Allocate(2);
  adapter.SetMeshGroup(&holey);
  EXPECT_EQ(adapter.SelectMesh(0), IFX_E_OUT_OF_RANGE);
}

TEST(MeshAdapterTest, AddressesStayInsideTheMeshAndItsAttributes) {
  auto group = MakeGroup({Row(3)}, false);
  MeshAdapter adapter;
  adapter.SetMeshGroup(group.get());
  ASSERT_EQ(adapter.SelectMesh(0), IFX_SUCCESS);
  // Positions only: a normal would lie over the next vertex's position.
  EXPECT_EQ(adapter.GetNormal(0), nullptr);
  EXPECT_EQ(adapter.GetTexCoord(0), nullptr);
  adapter.SetNormal(2, {9, 9, 9});
  EXPECT_EQ(adapter.ReadNormal(2), Vector3{});
  EXPECT_EQ(adapter.GetPosition(3), nullptr);
  adapter.SetPosition(3, {9, 9, 9});
  adapter.SetPosition(2, {7, 8, 9});
  EXPECT_EQ(adapter.ReadPosition(2), (Vector3{7, 8, 9}));
  EXPECT_EQ(adapter.ReadPosition(1), (Vector3{1, 0, 0}));
  EXPECT_NE(adapter.GetFace(0), nullptr);
  EXPECT_EQ(adapter.GetFace(1), nullptr);

  adapter.SetVertexCount(2);
  EXPECT_EQ(adapter.GetVertexCount(), 2u);
  // The limit is the allocated 3, not the lowered count of 2, so a reduced count can be raised
  // again.
  adapter.SetVertexCount(1000);
  EXPECT_EQ(adapter.GetVertexCount(), 3u);  // never past the allocation
  const VertexWriter writer = adapter.GetVertexWriter();
  // Three 4-byte floats for the position and nothing else.
  EXPECT_EQ(writer.stride, 12u);
  EXPECT_EQ(writer.vertexCount, 3u);
  EXPECT_TRUE(writer.hasPositions);
  EXPECT_FALSE(writer.hasNormals);
  EXPECT_EQ(writer.current, writer.vertices);

  auto textured = std::make_unique<IFXMeshGroup>();
  textured->Allocate(1);
  // Being static, the factory outlives the group; as a plain local declared after it, it would be
  // destroyed first.
  static MeshFactory factory(0);
  IFXMesh* mesh = factory.CreateMesh();
  mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(1), 2, 0);
  textured->SetMesh(0, mesh);
  adapter.SetMeshGroup(textured.get());
  adapter.SelectMesh(0);
  adapter.SetTexCoord(1, 0.25f, 0.75f);
  adapter.SetNormal(1, {0, 1, 0});
  EXPECT_EQ(adapter.GetTexCoord(1)[1], 0.75f);
  EXPECT_EQ(adapter.ReadNormal(1), (Vector3{0, 1, 0}));
  // The mesh was allocated with no faces, so even face 0 has no address.
  EXPECT_EQ(adapter.GetFace(0), nullptr);
}

}  // namespace

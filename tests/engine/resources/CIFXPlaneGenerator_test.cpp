#include "CIFXPlaneGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "CIFXModelData.h"
#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXSceneGraph.h"
#include "TestAllocators.h"

namespace cifx_plane_generator_test {

namespace {

using Floats = std::vector<F32>;
using Faces = std::vector<std::array<U32, 3>>;

IFXPtr<IFXModelData> DataOf(IFXModifier& modifier) {
  return IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(modifier.GetDataSource()));
}

IFXMeshGroup* GroupOf(IFXModelData& data) {
  IFXMeshGroup* group = nullptr;
  EXPECT_EQ(data.GetMeshGroup(&group), IFX_SUCCESS);
  return group;
}

// Three floats per allocated vertex of an attribute, or two for a layer.
Floats Read(IFXMesh& mesh, const MeshIterator& iterator, U32 width) {
  Floats values;
  const U8* at = static_cast<const U8*>(iterator.GetPointer());
  for (U32 v = 0; v < mesh.GetMaxNumVertices(); ++v, at += iterator.GetStride()) {
    F32 value[3];
    std::memcpy(value, at, width * sizeof(F32));
    values.insert(values.end(), value, value + width);
  }
  return values;
}

Floats Positions(IFXMesh& mesh) {
  MeshIterator it;
  mesh.GetPositionIterator(it);
  return Read(mesh, it, 3);
}

Floats Normals(IFXMesh& mesh) {
  MeshIterator it;
  mesh.GetNormalIterator(it);
  return Read(mesh, it, 3);
}

Floats Coordinates(IFXMesh& mesh) {
  MeshIterator it;
  mesh.GetTexCoordIterator(it, 0);
  return Read(mesh, it, 2);
}

Faces FacesOf(IFXMesh& mesh) {
  Faces faces(mesh.GetMaxNumFaces());
  MeshIterator it;
  mesh.GetFaceIterator(it);
  for (auto& face : faces) std::memcpy(face.data(), it.Next(), sizeof face);
  return faces;
}

class PlaneGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_plane = Make<IFXPlaneGenerator>(CID_CIFXPlaneGenerator);
    ASSERT_EQ(m_plane.Query(m_generator), IFX_SUCCESS);
  }
  CIFXPlaneGenerator& Plane() { return *static_cast<CIFXPlaneGenerator*>(m_plane.Get()); }

  IFXPtr<IFXSceneGraph> m_sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);  // its mesh factory
  IFXPtr<IFXPlaneGenerator> m_plane;
  IFXPtr<IFXGenerator> m_generator;
};

TEST_F(PlaneGeneratorTest, ANewGeneratorHasThePlaneDefaultsAndNoData) {
  EXPECT_EQ(m_plane->GetWidth(), 1.0f);
  EXPECT_EQ(m_plane->GetLength(), 1.0f);
  EXPECT_EQ(m_plane->GetWidthVertices(), 2u);
  EXPECT_EQ(m_plane->GetLengthVertices(), 2u);
  U32 facing = 9;
  ASSERT_EQ(m_generator->GetFacing(&facing), IFX_SUCCESS);
  EXPECT_EQ(facing, 2u);
  EXPECT_EQ(m_generator->GetFacing(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_generator->GetOrientation(), 0u);
  EXPECT_EQ(Plane().IsDirty(), 1u);
  EXPECT_EQ(m_plane->GetDataSource(), nullptr);
  // One object behind every interface it answers.
  for (const IFXIID* iid : {&IID_IFXBaseInterface, &IID_IFXModifier, &IID_IFXMarker, &IID_IFXGenerator}) {
    IFXPtr<IFXBaseInterface> answered;
    EXPECT_EQ(m_plane->QueryInterface(*iid, answered.Receive()), IFX_SUCCESS);
  }
}

// Both sides of a 2 x 2 grid: the outside (normals towards -z) first.
TEST_F(PlaneGeneratorTest, TheDefaultPlaneHasTwoSidesOutsideFirst) {
  ASSERT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(Plane().IsDirty(), 0u);
  IFXPtr<IFXModelData> data = DataOf(*m_plane);
  ASSERT_TRUE(data);
  IFXModifier* owner = nullptr;
  ASSERT_EQ(data->GetOwner(&owner), IFX_SUCCESS);
  EXPECT_EQ(owner, static_cast<IFXModifier*>(m_plane.Get()));
  IFXMeshGroup* group = GroupOf(*data);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetNumMeshes(), 2u);
  EXPECT_EQ(data->GetChangeFlags(), 0xFFFFFFFFu);  // 107 ORed into the initial word

  IFXMesh& outside = *group->GetMesh(0);
  IFXMesh& inside = *group->GetMesh(1);
  for (IFXMesh* mesh : {&outside, &inside}) {
    MeshAttributes attributes = 0;
    EXPECT_EQ(mesh->GetAttributes(attributes), 0x13u);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumFaces(), 2u);
    // Column by column along the width, row by row along the length.
    EXPECT_EQ(Positions(*mesh), (Floats{0.5f, -0.5f, 0, -0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}));
  }
  EXPECT_EQ(Normals(outside), (Floats{0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}));
  EXPECT_EQ(Normals(inside), (Floats{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(FacesOf(outside), (Faces{{3, 0, 1}, {2, 0, 3}}));
  EXPECT_EQ(FacesOf(inside), (Faces{{3, 1, 0}, {2, 3, 0}}));
  EXPECT_EQ(Coordinates(outside), (Floats{0.0001f, 0.0001f, 0.9999f, 0.0001f, 0.0001f, 0.9999f, 0.9999f, 0.9999f}));
  EXPECT_EQ(Coordinates(inside), (Floats{0.9999f, 0.0001f, 0.0001f, 0.0001f, 0.9999f, 0.9999f, 0.0001f, 0.9999f}));
}

// A 3 x 4 grid of 1.5 x 3: every position, the coordinates' steps and the
// face order of the grid's quads.
TEST_F(PlaneGeneratorTest, ALargerGridStepsAcrossTheWidthAndAlongTheLength) {
  ASSERT_EQ(m_plane->SetWidth(1.5f), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetLength(3.0f), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetWidthVertices(3), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetLengthVertices(4), IFX_SUCCESS);
  ASSERT_EQ(m_generator->SetFacing(0), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  IFXMeshGroup* group = GroupOf(*DataOf(*m_plane));
  ASSERT_EQ(group->GetNumMeshes(), 1u);
  IFXMesh& mesh = *group->GetMesh(0);
  ASSERT_EQ(mesh.GetNumVertices(), 12u);
  ASSERT_EQ(mesh.GetNumFaces(), 12u);
  const Floats positions = Positions(mesh);
  const F32 x[4] = {1.5f, 0.5f, -0.5f, -1.5f};
  const F32 y[3] = {-0.75f, 0.0f, 0.75f};
  for (U32 i = 0; i < 3; ++i) {
    for (U32 j = 0; j < 4; ++j) {
      EXPECT_EQ(positions[3 * (4 * i + j)], x[j]) << i << "," << j;
      EXPECT_EQ(positions[3 * (4 * i + j) + 1], y[i]) << i << "," << j;
    }
  }
  const Floats uv = Coordinates(mesh);
  EXPECT_FLOAT_EQ(uv[2 * 1], 0.0001f + 1.0f / 3.0f);  // u grows along the length
  EXPECT_FLOAT_EQ(uv[2 * 4 + 1], 0.5001f);          // v grows across the width
  EXPECT_EQ(uv[2 * 11], 0.9999f);
  EXPECT_EQ(uv[2 * 11 + 1], 0.9999f);
  const Faces faces = FacesOf(mesh);
  EXPECT_EQ(faces[0], (std::array<U32, 3>{5, 0, 1}));  // i = 1, j = 1: a 0, b 1, d 4, e 5
  EXPECT_EQ(faces[1], (std::array<U32, 3>{4, 0, 5}));
  EXPECT_EQ(faces[11], (std::array<U32, 3>{10, 6, 11}));  // i = 2, j = 3: a 6, b 7, d 10, e 11
}

// A changed parameter marks the model data at once and rebuilds at the next
// data-source request or update; an unchanged one does nothing.
TEST_F(PlaneGeneratorTest, ChangedParametersRebuildLazily) {
  ASSERT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  IFXPtr<IFXModelData> data = DataOf(*m_plane);
  ASSERT_EQ(data->SetChangeFlags(0), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetWidth(1.0f), IFX_SUCCESS);
  EXPECT_EQ(Plane().IsDirty(), 0u);
  EXPECT_EQ(data->GetChangeFlags(), 0u);

  ASSERT_EQ(m_plane->SetWidth(2.0f), IFX_SUCCESS);
  EXPECT_EQ(Plane().IsDirty(), 1u);
  EXPECT_EQ(data->GetChangeFlags(), 1u);
  EXPECT_EQ(GroupOf(*data)->GetMesh(0)->GetMaxNumVertices(), 4u);  // not yet rebuilt

  ASSERT_EQ(m_generator->SetFacing(0), IFX_SUCCESS);
  ASSERT_EQ(m_plane->SetLengthVertices(3), IFX_SUCCESS);
  EXPECT_EQ(DataOf(*m_plane).Get(), data.Get());  // the request rebuilt
  EXPECT_EQ(Plane().IsDirty(), 0u);
  EXPECT_EQ(data->GetChangeFlags(), 1u | 107u);
  ASSERT_EQ(GroupOf(*data)->GetNumMeshes(), 1u);
  EXPECT_EQ(GroupOf(*data)->GetMesh(0)->GetNumVertices(), 6u);

  // Orientation is stored without a rebuild.
  ASSERT_EQ(m_generator->SetOrientation(2), IFX_SUCCESS);
  EXPECT_EQ(m_generator->GetOrientation(), 2u);
  EXPECT_EQ(Plane().IsDirty(), 0u);
  ASSERT_EQ(m_generator->SetFacing(0), IFX_SUCCESS);  // the same facing still rebuilds
  EXPECT_EQ(Plane().IsDirty(), 1u);
  ASSERT_EQ(m_plane->Update(nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(Plane().IsDirty(), 0u);
  EXPECT_EQ(data->GetChangeFlags(), 0u);  // the last link of the chain clears them
  EXPECT_EQ(Normals(*GroupOf(*data)->GetMesh(0))[2], 1.0f);  // turned by orientation 2
}

// A failed build frees what it made, leaves the model data's group and the
// rebuild pending, and is reported by SetSceneGraph and Update; the data
// source is still handed out.
TEST_F(PlaneGeneratorTest, AFailedBuildKeepsTheLastGroupAndIsReported) {
  ASSERT_EQ(m_plane->SetWidthVertices(1), IFX_SUCCESS);
  EXPECT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_E_OUT_OF_RANGE);
  IFXPtr<IFXModelData> data = DataOf(*m_plane);
  ASSERT_TRUE(data);
  EXPECT_EQ(GroupOf(*data), nullptr);
  EXPECT_EQ(Plane().IsDirty(), 1u);

  ASSERT_EQ(m_plane->SetWidthVertices(2), IFX_SUCCESS);
  ASSERT_EQ(m_plane->Update(nullptr, nullptr), IFX_SUCCESS);
  IFXMeshGroup* group = GroupOf(*data);
  ASSERT_NE(group, nullptr);

  ASSERT_EQ(m_plane->SetLengthVertices(1), IFX_SUCCESS);
  EXPECT_EQ(m_plane->Update(nullptr, nullptr), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(DataOf(*m_plane).Get(), data.Get());
  EXPECT_EQ(GroupOf(*data), group);
  EXPECT_EQ(Plane().IsDirty(), 1u);
  EXPECT_EQ(group->GetMesh(1)->GetNumVertices(), 4u);  // still readable

  // Out of memory while either side's buffers are made (two per side): what
  // was made goes.
  ASSERT_EQ(m_plane->SetLengthVertices(2), IFX_SUCCESS);
  for (long successes = 0; successes < 4; ++successes) {
    FailingAllocations failing(successes);
    EXPECT_EQ(m_plane->Update(nullptr, nullptr), IFX_E_NO_MEMORY) << successes;
  }
  EXPECT_EQ(GroupOf(*data), group);
  EXPECT_EQ(m_plane->Update(nullptr, nullptr), IFX_SUCCESS);
}

// Sizes beyond 32 bits are refused before anything is allocated.
TEST_F(PlaneGeneratorTest, GridsPastThirtyTwoBitCountsAreRefused) {
  ASSERT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  const struct {
    U32 across, along;
  } cases[] = {
      {65536, 65537},  // 2^32 + 2^16 vertices
      {65535, 65535},  // vertices fit, 2 x 65534^2 faces do not
      {0xFFFFFFFFu, 2},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(m_plane->SetWidthVertices(c.across), IFX_SUCCESS);
    ASSERT_EQ(m_plane->SetLengthVertices(c.along), IFX_SUCCESS);
    FailingAllocations none(0);
    EXPECT_EQ(m_plane->Update(nullptr, nullptr), IFX_E_OUT_OF_RANGE) << c.across << " x " << c.along;
    EXPECT_EQ(FailingAllocations::Requests(), 0);
  }
}

// The model data alone owns the group: the generator's teardown leaves it
// to whoever still holds the model data, and each rebuild's new group
// replaces (and frees) the old one there, once.
TEST_F(PlaneGeneratorTest, TheModelDataAloneOwnsTheGeneratedGroup) {
  ASSERT_EQ(m_plane->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(m_generator->SetFacing(static_cast<U8>(i % 2)), IFX_SUCCESS);
    ASSERT_EQ(m_plane->Update(nullptr, nullptr), IFX_SUCCESS);
  }
  IFXPtr<IFXModelData> data = DataOf(*m_plane);
  IFXMeshGroup* group = GroupOf(*data);
  m_generator.Reset();
  m_plane.Reset();
  EXPECT_EQ(GroupOf(*data), group);
  EXPECT_EQ(Positions(*group->GetMesh(0)).size(), 12u);
  IFXModifier* owner = m_plane.Get();  // replaced by the answer
  ASSERT_EQ(data->GetOwner(&owner), IFX_SUCCESS);
  EXPECT_EQ(owner, nullptr);
}

}  // namespace

}  // namespace cifx_plane_generator_test

#include "CIFXCylinderGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CIFXPrimitiveGenerator.h"
#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXSceneGraph.h"
#include "MeshFactory.h"
#include "PrimitiveShape.h"
#include "TestAllocators.h"

namespace {

Vector3 PositionOf(IFXMesh& mesh, U32 vertex) {
  MeshIterator it;
  mesh.GetPositionIterator(it);
  F32 xyz[3];
  std::memcpy(xyz, static_cast<U8*>(it.GetPointer()) + static_cast<U64>(vertex) * it.GetStride(), sizeof xyz);
  return Vector3{xyz[0], xyz[1], xyz[2]};
}

Vector3 NormalOf(IFXMesh& mesh, U32 vertex) {
  MeshIterator it;
  mesh.GetNormalIterator(it);
  F32 xyz[3];
  std::memcpy(xyz, static_cast<U8*>(it.GetPointer()) + static_cast<U64>(vertex) * it.GetStride(), sizeof xyz);
  return Vector3{xyz[0], xyz[1], xyz[2]};
}

struct GroupDeleter {
  void operator()(IFXMeshGroup* group) const { DestroyMeshGroup(group); }
};
using OwnedGroup = std::unique_ptr<IFXMeshGroup, GroupDeleter>;

// A shape built straight through the primitive generator; the caller owns
// the group it leaves.
struct DirectBuild {
  MeshFactory factory{0};
  PrimitiveShape shape;
  IFXPtr<IFXPrimitiveGenerator> builder = Make<IFXPrimitiveGenerator>(CID_CIFXPrimitiveGenerator);

  explicit DirectBuild(PrimitiveKind kind) {
    shape.kind = kind;
    shape.meshFactory = &factory;
  }
  IFXRESULT Generate(OwnedGroup& out) {
    shape.meshGroup = nullptr;
    const IFXRESULT result = builder->Generate(&shape);
    out.reset(IFXSUCCESS(result) ? shape.meshGroup : nullptr);
    return result;
  }
};

class CylinderGeneratorTest : public ::testing::Test {
 protected:
  IFXPtr<IFXSceneGraph> m_sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  IFXPtr<IFXCylinderGenerator> m_cylinder = Make<IFXCylinderGenerator>(CID_CIFXCylinderGenerator);

  IFXMeshGroup* Group() {
    IFXPtr<IFXModelData> data =
        IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(m_cylinder->GetDataSource()));
    IFXMeshGroup* group = nullptr;
    if (data) data->GetMeshGroup(&group);
    return group;
  }
};

TEST_F(CylinderGeneratorTest, ANewCylinderHasItsDefaults) {
  EXPECT_EQ(m_cylinder->GetTopRadius(), 25.0f);
  EXPECT_EQ(m_cylinder->GetBottomRadius(), 25.0f);
  EXPECT_EQ(m_cylinder->GetHeight(), 50.0f);
  EXPECT_EQ(m_cylinder->GetStartAngle(), 0.0f);
  EXPECT_FLOAT_EQ(m_cylinder->GetEndAngle(), 360.0f);
  EXPECT_EQ(m_cylinder->GetTopCap(), 1u);
  EXPECT_EQ(m_cylinder->GetBottomCap(), 1u);
  EXPECT_EQ(m_cylinder->GetHeightSegments(), 2u);
  EXPECT_EQ(m_cylinder->GetAroundSegments(), 20u);
  IFXPtr<IFXGenerator> generator;
  ASSERT_EQ(m_cylinder.Query(generator), IFX_SUCCESS);
  U32 facing = 9;
  ASSERT_EQ(generator->GetFacing(&facing), IFX_SUCCESS);
  EXPECT_EQ(facing, 0u);
}

// Twenty segments around are swept in 22 steps (23 rings); the side has
// 2 m n faces, each cap (centre on the axis) m.
TEST_F(CylinderGeneratorTest, TheDefaultCylinderIsASideAndTwoCaps) {
  ASSERT_EQ(m_cylinder->SetAroundSegments(20), IFX_SUCCESS);
  EXPECT_EQ(m_cylinder->GetAroundSegments(), 20u);
  ASSERT_EQ(m_cylinder->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  IFXMeshGroup* group = Group();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetNumMeshes(), 3u);
  const struct {
    U32 vertices, faces;
  } expected[] = {{23 * 3, 2 * 22 * 2}, {23 * 2, 22}, {23 * 2, 22}};
  for (U32 i = 0; i < 3; ++i) {
    EXPECT_EQ(group->GetMesh(i)->GetNumVertices(), expected[i].vertices) << i;
    EXPECT_EQ(group->GetMesh(i)->GetNumFaces(), expected[i].faces) << i;
  }
  // Orientation 0 lays the axis along y: the top ring sits at y = 25.
  IFXMesh& side = *group->GetMesh(0);
  EXPECT_FLOAT_EQ(PositionOf(side, 0).y, 25.0f);
  EXPECT_FLOAT_EQ(PositionOf(side, 2).y, -25.0f);
  IFXMesh& top = *group->GetMesh(1);
  EXPECT_EQ(PositionOf(top, 0).x, 0.0f);  // the cap's centre
  EXPECT_EQ(PositionOf(top, 0).z, 0.0f);
  EXPECT_FLOAT_EQ(NormalOf(top, 0).y, 1.0f);
  EXPECT_FLOAT_EQ(NormalOf(*group->GetMesh(2), 0).y, -1.0f);
}

// With a top radius of 0 the side's first point lies on the axis: m faces
// fewer, the same n + 1 points per ring; the top cap keeps a rim of 0.0001.
TEST_F(CylinderGeneratorTest, AZeroTopRadiusClosesTheSideAndKeepsATinyCap) {
  ASSERT_EQ(m_cylinder->SetTopRadius(0.0f), IFX_SUCCESS);
  ASSERT_EQ(m_cylinder->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  IFXMeshGroup* group = Group();
  ASSERT_EQ(group->GetNumMeshes(), 3u);
  EXPECT_EQ(group->GetMesh(0)->GetNumVertices(), 23u * 3u);
  EXPECT_EQ(group->GetMesh(0)->GetNumFaces(), 2u * 22u * 2u - 22u);
  IFXMesh& top = *group->GetMesh(1);
  const Vector3 rim = PositionOf(top, 1);  // ring 0 at angle 0: (0, r, h/2) -> (-r sin, -r cos) -> axis along y
  EXPECT_FLOAT_EQ(rim.x * rim.x + rim.z * rim.z, 0.0001f * 0.0001f);
}

TEST_F(CylinderGeneratorTest, AnglesOutsideTheCircleOrOutOfOrderAreRefused) {
  ASSERT_EQ(m_cylinder->SetStartAngle(90.0f), IFX_SUCCESS);
  ASSERT_EQ(m_cylinder->SetEndAngle(180.0f), IFX_SUCCESS);
  const struct {
    bool start;
    F32 degrees;
  } refused[] = {{true, -1.0f}, {true, 361.0f}, {true, 200.0f}, {false, -1.0f}, {false, 361.0f}, {false, 45.0f}};
  for (const auto& c : refused) {
    EXPECT_EQ(c.start ? m_cylinder->SetStartAngle(c.degrees) : m_cylinder->SetEndAngle(c.degrees),
              IFX_E_OUT_OF_RANGE)
        << c.start << " " << c.degrees;
    EXPECT_FLOAT_EQ(m_cylinder->GetStartAngle(), 90.0f);
    EXPECT_FLOAT_EQ(m_cylinder->GetEndAngle(), 180.0f);
  }
  EXPECT_EQ(m_cylinder->SetStartAngle(180.0f), IFX_SUCCESS);  // equal to the end
  EXPECT_EQ(m_cylinder->SetEndAngle(360.0f), IFX_SUCCESS);
}

TEST_F(CylinderGeneratorTest, SegmentCountsAreRefusedAtZeroAndWherePlusTwoWouldWrap) {
  EXPECT_EQ(m_cylinder->SetHeightSegments(0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_cylinder->SetAroundSegments(0), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_cylinder->SetAroundSegments(0xFFFFFFFEu), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_cylinder->GetHeightSegments(), 2u);
  EXPECT_EQ(m_cylinder->GetAroundSegments(), 20u);
  ASSERT_EQ(m_cylinder->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  // Accepted, but too many rings to count in 32 bits: the build is refused
  // before anything is allocated.
  ASSERT_EQ(m_cylinder->SetAroundSegments(0xFFFFFFFDu), IFX_SUCCESS);
  EXPECT_EQ(m_cylinder->GetAroundSegments(), 0xFFFFFFFDu);
  {
    FailingAllocations none(0);
    EXPECT_EQ(m_cylinder->Update(nullptr, nullptr), IFX_E_OUT_OF_RANGE);
    EXPECT_EQ(FailingAllocations::Requests(), 0);
  }
  // (m + 1)(n + 1) fits, 2 m n does not.
  ASSERT_EQ(m_cylinder->SetAroundSegments(65534 - 2), IFX_SUCCESS);
  ASSERT_EQ(m_cylinder->SetHeightSegments(65534), IFX_SUCCESS);
  FailingAllocations none(0);
  EXPECT_EQ(m_cylinder->Update(nullptr, nullptr), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(FailingAllocations::Requests(), 0);
}

// Caps off leave the side alone; facing 2 gives the outside parts, then the
// inside ones, each with its own winding.
TEST(PrimitiveGenerator, CylinderPartsFollowTheCapsAndTheFacing) {
  DirectBuild build(kPrimitiveCylinder);
  build.shape.sweepSteps = 4;
  build.shape.profileSegments = 1;
  build.shape.topCap = 0;
  build.shape.facing = kFacingBoth;
  OwnedGroup group;
  ASSERT_EQ(build.Generate(group), IFX_SUCCESS);
  ASSERT_EQ(group->GetNumMeshes(), 4u);  // outside side and bottom, inside side and bottom
  U32 corners[2][3];
  for (U32 side = 0; side < 2; ++side) {
    MeshIterator faces;
    group->GetMesh(2 * side)->GetFaceIterator(faces);
    std::memcpy(corners[side], faces.GetPointer(), sizeof corners[side]);
  }
  // Ring 1's first point q = 2, ring 0's p = 0: {q, p+1, p} outside, {q, p, p+1} inside.
  EXPECT_EQ((std::vector<U32>(corners[0], corners[0] + 3)), (std::vector<U32>{2, 1, 0}));
  EXPECT_EQ((std::vector<U32>(corners[1], corners[1] + 3)), (std::vector<U32>{2, 0, 1}));
  for (IFXMesh* part : {group->GetMesh(0), group->GetMesh(2)}) EXPECT_EQ(part->GetNumVertices(), 5u * 2u);
}

// The orientation code turns every position and normal; codes above 3 turn
// as 0. A plane vertex (0.5, -0.5, 0) with normal (0, 0, -1) and a cylinder's
// top-ring point (0, -r, h/2) after its first ring's turn.
TEST(PrimitiveGenerator, TheOrientationTableTurnsPositionsAndNormals) {
  struct Case {
    U32 orientation;
    Vector3 planePosition, planeNormal;
    Vector3 cylinderPosition;  // from (0, -1, 1)
  };
  const Case cases[] = {
      {0, {0.5f, -0.5f, 0}, {0, 0, -1}, {0, 1, 1}},  {1, {0.5f, -0.5f, 0}, {0, 0, -1}, {0, 1, 1}},
      {2, {-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 1, -1}}, {3, {-0.5f, 0, -0.5f}, {0, -1, 0}, {0, -1, 1}},
      {7, {0.5f, -0.5f, 0}, {0, 0, -1}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    DirectBuild plane(kPrimitivePlane);
    plane.shape.facing = kFacingOutside;
    plane.shape.orientation = c.orientation;
    OwnedGroup group;
    ASSERT_EQ(plane.Generate(group), IFX_SUCCESS);
    EXPECT_EQ(PositionOf(*group->GetMesh(0), 0), c.planePosition);
    EXPECT_EQ(NormalOf(*group->GetMesh(0), 0), c.planeNormal);

    DirectBuild cylinder(kPrimitiveCylinder);
    cylinder.shape.topRadius = cylinder.shape.bottomRadius = 1.0f;
    cylinder.shape.height = 2.0f;
    cylinder.shape.sweepSteps = 4;
    cylinder.shape.orientation = c.orientation;
    ASSERT_EQ(cylinder.Generate(group), IFX_SUCCESS);
    // Ring 0 at angle 0 turns (0, 1, 1) into (0, -1, 1) before the orientation.
    EXPECT_EQ(PositionOf(*group->GetMesh(0), 0), c.cylinderPosition);
  }
}

TEST(PrimitiveGenerator, BuildsNeedAShapeAndAMeshFactory) {
  IFXPtr<IFXPrimitiveGenerator> builder = Make<IFXPrimitiveGenerator>(CID_CIFXPrimitiveGenerator);
  EXPECT_EQ(builder->Generate(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(builder->GenerateParts(nullptr), IFX_E_NULL_ARGUMENT);
  for (PrimitiveKind kind : {kPrimitivePlane, kPrimitiveCylinder}) {
    PrimitiveShape shape;
    shape.kind = kind;
    EXPECT_EQ(builder->Generate(&shape), IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(shape.meshGroup, nullptr);
  }
  DirectBuild build(kPrimitivePlane);
  build.shape.kind = 3;  // no builder of that kind
  OwnedGroup group;
  EXPECT_EQ(build.Generate(group), IFX_E_NOT_SUPPORTED);
}

}  // namespace

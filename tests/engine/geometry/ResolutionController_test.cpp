/*
 * Checks that a controller moves the meshes of a group between resolutions by applying or undoing
 * recorded changes. The group controller turns a resolution into a position, which is the number
 * of changes in force, and the mesh controller steps to that position, editing the counts and the
 * face corners in place. A small hand-made mesh with four changes lets the expected values be
 * followed by eye. Other cases switch groups or ask for moves that must be refused without
 * changing the mesh.
 */
#include "ResolutionController.h"

#include <gtest/gtest.h>

#include <vector>

#include "MeshTestKit.h"
#include "ProgressiveFixture.h"
#include "TestAllocators.h"
#include "UpdateRecordTable.h"

namespace {

// One change as a test writes it. The number of updates has to equal the third count, because
// FillRecords copies both without comparing them.
struct Change {
  ResolutionChange counts;
  U32 threshold;
  std::vector<FaceUpdate> updates;
};

// Packs the updates of all changes into one flat array in change order, so a change finds its own
// by adding up the update counts before it. ASSERT_EQ leaves only this function when it fails; the
// caller runs on.
void FillRecords(UpdateRecordTable& records, U32 mesh, const std::vector<Change>& changes) {
  U32 updates = 0;
  for (const Change& c : changes) updates += static_cast<U32>(c.updates.size());
  ASSERT_EQ(records.AllocateMesh(mesh, static_cast<U32>(changes.size()), updates), IFX_SUCCESS);
  MeshUpdates& target = *records.GetMeshUpdates(mesh);
  U32 next = 0;
  for (U32 k = 0; k < changes.size(); ++k) {
    target.GetChanges()[k] = changes[k].counts;
    records.GetThresholds(mesh)[k] = changes[k].threshold;
    for (const FaceUpdate& u : changes[k].updates) target.GetFaceUpdates()[next++] = u;
  }
}

// One mesh of 6 vertices and 5 faces whose changes have the thresholds
// 0, 0, 1, 3 (highest resolution 4), shown at full resolution.
struct ThresholdMesh {
  IFXMeshGroup group;
  UpdateRecordTable records;

  ThresholdMesh() {
    FillGroup(group, {{std::vector<F32>(18, 0.0f), {0, 4, 3, 4, 2, 3, 1, 5, 2, 3, 4, 1, 5, 4, 3}}});
    records.Allocate(1);
    records.SetHighestResolution(4);
    records.SetResolutionCount(4);
    // An update reads face, corner, vertex after stepping up, vertex after stepping down. {2, 1,
    // 5, 0} puts 5 at corner 1 of face 2 on the way up, giving 1 5 2, and 0 on the way down,
    // giving 1 0 2. The counts add up to 3+1+1+1 = 6 vertices and 1+1+2+1 = 5 faces, the full
    // mesh.
    FillRecords(records, 0,
                {{{3, 1, 0}, 0, {}},
                 {{1, 1, 1}, 0, {{0, 2, 3, 2}}},
                 {{1, 2, 2}, 1, {{1, 0, 4, 1}, {0, 1, 4, 1}}},
                 {{1, 1, 1}, 3, {{2, 1, 5, 0}}}});
  }
  IFXMesh& Mesh() { return *group.GetMesh(0); }
  // Copies all 15 corner words, five faces of three, whatever the current face count is, so faces
  // beyond the count can be compared too.
  std::vector<U32> Faces() {
    MeshIterator it;
    Mesh().GetFaceIterator(it);
    const U32* words = static_cast<const U32*>(it.GetPointer());
    return std::vector<U32>(words, words + 15);
  }
};

const std::vector<U32> kFullFaces = {0, 4, 3, 4, 2, 3, 1, 5, 2, 3, 4, 1, 5, 4, 3};
const std::vector<U32> kLowestFaces = {0, 1, 2, 1, 2, 3, 1, 0, 2, 3, 4, 1, 5, 4, 3};

TEST(ResolutionControllerTest, ThresholdsDecideWhichChangesApply) {
  ThresholdMesh m;
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(&m.group, &m.records), IFX_SUCCESS);
  EXPECT_EQ(controller.GetResolution(), 4u);
  EXPECT_EQ(controller.GetMaxResolution(), 4u);
  MeshResolutionController& mesh = *controller.GetMeshController(0);
  EXPECT_EQ(mesh.GetPosition(), 4u);
  EXPECT_EQ(mesh.GetFaceUpdatePosition(), 4u);

  EXPECT_EQ(controller.SetResolution(0), 0u);  // all four undone
  EXPECT_EQ(m.Faces(), kLowestFaces);
  EXPECT_EQ(m.Mesh().GetNumVertices(), 0u);
  EXPECT_EQ(m.Mesh().GetNumFaces(), 0u);

  struct Step {
    U32 resolution, position, vertices, faces;
  };
  // A change is in force when its threshold is below the resolution. Resolution 1 takes both
  // changes of threshold 0, giving 3 + 1 = 4 vertices and 1 + 1 = 2 faces. Resolution 3 looks like
  // 2 because no change has threshold 2.
  for (const Step& s : {Step{1, 2, 4, 2}, Step{2, 3, 5, 4}, Step{3, 3, 5, 4}, Step{4, 4, 6, 5}}) {
    SCOPED_TRACE(s.resolution);
    EXPECT_EQ(controller.SetResolution(s.resolution), s.resolution);
    EXPECT_EQ(mesh.GetPosition(), s.position);
    EXPECT_EQ(m.Mesh().GetNumVertices(), s.vertices);
    EXPECT_EQ(m.Mesh().GetNumFaces(), s.faces);
  }
  EXPECT_EQ(m.Faces(), kFullFaces);

  EXPECT_EQ(controller.SetResolution(1), 1u);
  EXPECT_EQ(m.Faces(), std::vector<U32>({0, 1, 3, 1, 2, 3, 1, 0, 2, 3, 4, 1, 5, 4, 3}));
  EXPECT_EQ(mesh.GetFaceUpdatePosition(), 1u);
  EXPECT_EQ(controller.SetResolution(99), 4u);  // stops at the highest
  EXPECT_EQ(m.Faces(), kFullFaces);
}

TEST(ResolutionControllerTest, StartingAtTheLowest) {
  ThresholdMesh m;
  // Starting at the lowest means position 0, so the counts are zeroed to agree with it. Resolution
  // 2 then adds 1 + 1 + 2 = 4 faces.
  m.Mesh().SetNumVertices(0);
  m.Mesh().SetNumFaces(0);
  ResolutionController controller;
  ASSERT_EQ(controller.InitializeAtLowest(&m.group, &m.records), IFX_SUCCESS);
  EXPECT_EQ(controller.GetResolution(), 0u);
  EXPECT_EQ(controller.GetMeshController(0)->GetPosition(), 0u);
  EXPECT_EQ(controller.SetResolution(2), 2u);
  EXPECT_EQ(m.Mesh().GetNumFaces(), 4u);
}

TEST(ResolutionControllerTest, RevertGoesBackAndForth) {
  auto fixture = MakeGridFixture(3, 3, 1, 2);
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(fixture->group.get(), fixture->records.get()), IFX_SUCCESS);
  controller.SetResolution(3);
  controller.SetResolution(5);
  EXPECT_EQ(controller.Revert(), 3u);
  EXPECT_EQ(controller.GetResolution(), 3u);
  EXPECT_EQ(controller.Revert(), 5u);
}

TEST(ResolutionControllerTest, RecordsMustMatchTheGroup) {
  IFXMeshGroup group;
  FillGroup(group, {{}, {}, {}});
  UpdateRecordTable records;
  records.Allocate(2);
  ResolutionController controller;
  EXPECT_EQ(controller.Initialize(&group, &records), IFX_E_GENERAL);
  EXPECT_EQ(controller.InitializeAtLowest(&group, &records), IFX_E_GENERAL);
  EXPECT_EQ(controller.Initialize(nullptr, &records), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(controller.Initialize(&group, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(controller.GetMeshController(0), nullptr);
}

TEST(ResolutionControllerTest, UseMeshGroupStartsAgainOnAnotherGroup) {
  ThresholdMesh first;
  ThresholdMesh second;
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(&first.group, &first.records), IFX_SUCCESS);
  controller.SetResolution(1);
  IFXMeshGroup* out = nullptr;
  // The group already in use keeps its resolution of 1, whereas another group starts at the
  // highest. Both fixtures are built alike, so the records of the first also fit the second.
  ASSERT_EQ(controller.UseMeshGroup(&first.group, &out), IFX_SUCCESS);
  EXPECT_EQ(out, &first.group);
  EXPECT_EQ(controller.GetResolution(), 1u);
  ASSERT_EQ(controller.UseMeshGroup(&second.group, &out), IFX_SUCCESS);
  EXPECT_EQ(out, &second.group);
  EXPECT_EQ(controller.GetResolution(), 4u);
  EXPECT_EQ(controller.UseMeshGroup(&second.group, nullptr), IFX_E_NULL_ARGUMENT);

  MeshResolutionController& mesh = *controller.GetMeshController(0);
  controller.SetResolution(2);
  IFXMesh* meshOut = nullptr;
  ASSERT_EQ(mesh.UseMesh(&second.Mesh(), &meshOut), IFX_SUCCESS);
  EXPECT_EQ(mesh.GetPosition(), 3u);
  ASSERT_EQ(mesh.UseMesh(&first.Mesh(), &meshOut), IFX_SUCCESS);  // another mesh: back to the top
  EXPECT_EQ(meshOut, &second.Mesh());
  EXPECT_EQ(mesh.GetPosition(), 4u);
}

TEST(ResolutionControllerTest, MeshControllerStepsByPosition) {
  ThresholdMesh m;
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(&m.group, &m.records), IFX_SUCCESS);
  MeshResolutionController& mesh = *controller.GetMeshController(0);
  EXPECT_EQ(mesh.GetChangeCount(), 4u);
  EXPECT_EQ(mesh.GetMeshUpdates(), m.records.GetMeshUpdates(0));
  EXPECT_EQ(mesh.SetPosition(1), 1u);
  EXPECT_EQ(m.Mesh().GetNumVertices(), 3u);
  EXPECT_EQ(m.Mesh().GetNumFaces(), 1u);
  EXPECT_EQ(mesh.SetPosition(3), 3u);
  EXPECT_EQ(mesh.SetPosition(9), 3u);  // past the changes: refused
  // From position 3 of 4, two up would reach 5 and four down would pass 0. A refused move changes
  // neither position nor counts.
  EXPECT_EQ(mesh.StepUp(2), IFX_E_GENERAL);
  EXPECT_EQ(mesh.StepDown(4), IFX_E_GENERAL);
  EXPECT_EQ(mesh.GetPosition(), 3u);
  EXPECT_EQ(m.Mesh().GetNumFaces(), 4u);
}

TEST(ResolutionControllerTest, RecordsThatDoNotFitTheMeshAreRefused) {
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"a face past the allocated faces", {{0, 0, 1}, 0, {{5, 0, 1, 0}}}},
      {"a corner above 2", {{0, 0, 1}, 0, {{0, 3, 1, 0}}}},
      {"more vertices than allocated", {{7, 0, 0}, 0, {}}},
      {"more faces than allocated", {{0, 6, 0}, 0, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThresholdMesh m;
    m.Mesh().SetNumVertices(0);
    m.Mesh().SetNumFaces(0);
    // Replaces the four changes with the one under test. With 6 vertices and 5 faces allocated,
    // face index 5, 7 vertices and 6 faces are each one too many.
    FillRecords(m.records, 0, {c.change});
    ResolutionController controller;
    ASSERT_EQ(controller.InitializeAtLowest(&m.group, &m.records), IFX_SUCCESS);
    const std::vector<U32> before = m.Faces();
    EXPECT_EQ(controller.GetMeshController(0)->StepUp(1), IFX_E_GENERAL);
    // The group's resolution moves even when a mesh refuses its step, so the refusal shows only in
    // the position.
    EXPECT_EQ(controller.SetResolution(4), 4u);  // the mesh stays where it was
    EXPECT_EQ(controller.GetMeshController(0)->GetPosition(), 0u);
    EXPECT_EQ(m.Faces(), before);
    EXPECT_EQ(m.Mesh().GetNumVertices(), 0u);
    EXPECT_EQ(m.Mesh().GetNumFaces(), 0u);
  }
  // Stepping down below zero: counts lowered behind the controller's back.
  ThresholdMesh m;
  ResolutionController controller;
  ASSERT_EQ(controller.Initialize(&m.group, &m.records), IFX_SUCCESS);
  // Undoing the last change takes 1 face and leaves 1, too few for the 2 that the change before it
  // takes back. The corners must stay as they were, although the last change has an update to
  // undo.
  m.Mesh().SetNumFaces(2);
  EXPECT_EQ(controller.GetMeshController(0)->StepDown(4), IFX_E_GENERAL);
  EXPECT_EQ(m.Faces(), kFullFaces);
}

TEST(ResolutionControllerTest, CreateAndDestroy) {
  ResolutionController* controller = CreateResolutionController();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetResolution(), 0u);
  EXPECT_EQ(controller->SetResolution(3), 0u);  // nothing to step
  DestroyResolutionController(controller);
  DestroyResolutionController(nullptr);
  ThresholdMesh m;
  ResolutionController failing;
  FailingAllocations none(0);
  EXPECT_EQ(failing.Initialize(&m.group, &m.records), IFX_E_NO_MEMORY);
}

}  // namespace

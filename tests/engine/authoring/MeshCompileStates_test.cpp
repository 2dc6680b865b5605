#include "MeshCompileStates.h"

#include <gtest/gtest.h>

#include <vector>

#include "CompileTestKit.h"

namespace {

// The states the literal way: for every entry step the mesh down to r, read
// the corner (faces added by the step itself are read by raising the face
// count over them for the look), step back up.
std::vector<CornerState> LiteralStates(IFXAuthorUpdateRecordGroup& records, IFXAuthorMeshGroup& group,
                                       IFXAuthorMesh& mesh, U32 r) {
  std::vector<CornerState> states;
  const AuthorResolutionRecord& record = *records.GetResolutionRecord(r);
  const U32 above = mesh.GetFaceCount();
  for (U32 i = 0; i < record.updateCount; ++i) {
    const AuthorUpdateEntry& entry = record.updates[i];
    if (entry.face >= above || entry.corner > 2) continue;
    records.ApplyToMeshes(&group, r);
    const U32 below = mesh.GetFaceCount();
    mesh.SetFaceCount(above);
    CornerState state;
    EXPECT_EQ(ReadCornerState(mesh, entry.face, entry.corner, state), IFX_SUCCESS);
    states.push_back(state);
    mesh.SetFaceCount(below);
    records.ApplyToMeshes(&group, r + 1);
  }
  return states;
}

void CompareAllSteps(IFXAuthorMeshGroup& group, IFXAuthorUpdateRecordGroup& records) {
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(0));
  StepStateCollector collector;
  U32 compared = 0;
  for (U32 r = records.GetResolutionCount(); r-- > 0;) {
    const std::vector<CornerState> literal = LiteralStates(records, group, *mesh, r);
    ASSERT_EQ(collector.Collect(*mesh, *records.GetResolutionRecord(r), mesh->GetFaceCount()), IFX_SUCCESS);
    const HooksVector<StepState>& states = collector.States();
    ASSERT_EQ(states.size(), literal.size()) << r;
    for (U32 i = 0; i < literal.size(); ++i) {
      EXPECT_EQ(states[i].state.position, literal[i].position) << r << " " << i;
      EXPECT_EQ(states[i].state.normal, literal[i].normal) << r << " " << i;
      EXPECT_EQ(states[i].state.texCoord, literal[i].texCoord) << r << " " << i;
    }
    compared += static_cast<U32>(literal.size());
    records.ApplyToMeshes(&group, r);
  }
  EXPECT_GT(compared, 0u);
  records.ApplyToMeshes(&group, records.GetResolutionCount());
}

U32 Stripes(U32 cell) { return (cell / 3) % 2; }

TEST(MeshCompileStates, MatchTheLiteralSteppingOnAuthoredMeshes) {
  for (bool bumpy : {false, true}) {
    IFXPtr<IFXAuthorMesh> grid = BuildMesh(GridShape(8, 6, Stripes, bumpy));
    Progressive author = RunAuthor(NewGroup({grid.Get()}).Get());
    ASSERT_TRUE(author.group && author.records);
    CompareAllSteps(*author.group, *author.records);
  }
  IFXPtr<IFXAuthorMesh> cube = BuildMesh(CubeShape());
  Progressive author = RunAuthor(NewGroup({cube.Get()}).Get());
  CompareAllSteps(*author.group, *author.records);
}

TEST(MeshCompileStates, TheLastEntryForACornerWinsAndNewFacesAreRead) {
  MeshShape shape = CubeShape();
  std::vector<StepPlan> steps = AllAtLastStep(shape);
  steps[6].faces = 2;
  steps[7].faces = 10;
  auto entry = [](U32 face, U8 corner, U32 kind, U32 oldIndex, U32 newIndex) {
    AuthorUpdateEntry e;
    e.face = face;
    e.corner = corner;
    e.kind = kind;
    e.oldIndex = oldIndex;
    e.newIndex = newIndex;
    return e;
  };
  // Face 1 is present below the last step, face 11 comes with it (and keeps
  // its state at full resolution); face 0 at corner 1 is named twice for its
  // position.
  const U32 p01 = shape.faces[0].position[1];
  const U32 p111 = shape.faces[11].position[1];
  steps[7].updates = {entry(0, 1, 1, 5, p01), entry(1, 0, 2, 3, shape.faces[1].normal[0]), entry(0, 1, 1, 6, p01),
                      entry(11, 1, 1, 2, p111), entry(0, 1, 3, 1, shape.faces[0].texCoord[1])};
  IFXPtr<IFXAuthorMesh> mesh = BuildMesh(shape);
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  IFXPtr<IFXAuthorUpdateRecordGroup> records = BuildRecords(steps);
  StepStateCollector collector;
  ASSERT_EQ(collector.Collect(*mesh, *records->GetResolutionRecord(7), 12), IFX_SUCCESS);
  const HooksVector<StepState>& states = collector.States();
  ASSERT_EQ(states.size(), 5u);
  const U32 expectedPositions[5] = {6, shape.faces[1].position[0], 6, p111, 6};
  for (U32 i = 0; i < 5; ++i) {
    EXPECT_EQ(states[i].entry, i);
    EXPECT_EQ(states[i].state.position, expectedPositions[i]) << i;
  }
  const bool expectedFirst[5] = {true, true, false, true, false};
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(states[i].first, expectedFirst[i]) << i;
  EXPECT_EQ(states[0].state.texCoord, 1u);
  EXPECT_EQ(states[1].state.normal, 3u);
  CompareAllSteps(*group, *records);
}

}  // namespace

#include "MeshCompileStates.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "CompileTestKit.h"

namespace {

CornerState ReadCorner(IFXAuthorMesh& mesh, U32 face, U32 corner) {
  AuthorFaceRef ref;
  EXPECT_EQ(mesh.GetFace(face, &ref), IFX_SUCCESS);
  return CornerState{ref.PositionIndex(corner), ref.NormalIndex(corner),
                     mesh.GetTexCoordLayerCount() > 0 ? ref.TexCoordIndex(corner, 0) : 0};
}

// The stepped corners hold what the author mesh holds, counts and every
// corner of its present faces.
void ExpectSameCorners(IFXAuthorMesh& mesh, const SteppedCorners& corners, U32 r) {
  ASSERT_EQ(corners.Positions(), mesh.GetPositionCount()) << r;
  ASSERT_EQ(corners.Faces(), mesh.GetFaceCount()) << r;
  for (U32 f = 0; f < mesh.GetFaceCount(); ++f) {
    for (U32 c = 0; c < 3; ++c) {
      const CornerState expected = ReadCorner(mesh, f, c);
      const CornerState& got = corners.Corner(f, c);
      ASSERT_EQ(got.position, expected.position) << r << " " << f << " " << c;
      ASSERT_EQ(got.normal, expected.normal) << r << " " << f << " " << c;
      ASSERT_EQ(got.texCoord, expected.texCoord) << r << " " << f << " " << c;
    }
  }
}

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
    states.push_back(ReadCorner(mesh, entry.face, entry.corner));
    mesh.SetFaceCount(below);
    records.ApplyToMeshes(&group, r + 1);
  }
  return states;
}

// Each corner the collector names is named by its first entry and holds the
// literal state; every entry that counts names one of them.
void ExpectNamedOnce(const StepStateCollector& collector, const AuthorResolutionRecord& record, U32 faceCount,
                     const std::vector<CornerState>& literal, U32 r) {
  std::vector<U32> kept;  // entries that count, in order
  for (U32 i = 0; i < record.updateCount; ++i) {
    if (record.updates[i].face < faceCount && record.updates[i].corner <= 2) kept.push_back(i);
  }
  ASSERT_EQ(kept.size(), literal.size()) << r;
  std::map<std::pair<U32, U32>, U32> firstOf;
  std::vector<U32> firsts;
  for (U32 k = 0; k < kept.size(); ++k) {
    const AuthorUpdateEntry& entry = record.updates[kept[k]];
    if (firstOf.emplace(std::make_pair(entry.face, U32{entry.corner}), k).second) firsts.push_back(k);
  }
  const HooksVector<StepStateCollector::Named>& named = collector.Corners();
  ASSERT_EQ(named.size(), firsts.size()) << r;
  for (U32 i = 0; i < firsts.size(); ++i) {
    EXPECT_EQ(named[i].entry, kept[firsts[i]]) << r << " " << i;
    const CornerState& expected = literal[firsts[i]];
    EXPECT_EQ(named[i].state.position, expected.position) << r << " " << i;
    EXPECT_EQ(named[i].state.normal, expected.normal) << r << " " << i;
    EXPECT_EQ(named[i].state.texCoord, expected.texCoord) << r << " " << i;
  }
}

// Down every step and back up, the stepped corners against the author mesh
// stepped by its records, and the states the collector names against the
// literal ones.
void CompareAllSteps(IFXAuthorMeshGroup& group, IFXAuthorUpdateRecordGroup& records) {
  IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(0));
  AuthorMeshSource source(*mesh, records);
  ProgressiveShape shape;
  ASSERT_EQ(source.GetShape(shape), IFX_SUCCESS);
  SteppedCorners corners;
  ASSERT_EQ(corners.Read(source, shape), IFX_SUCCESS);
  StepStateCollector collector;
  U32 compared = 0;
  for (U32 r = records.GetResolutionCount(); r-- > 0;) {
    ExpectSameCorners(*mesh, corners, r + 1);
    const std::vector<CornerState> literal = LiteralStates(records, group, *mesh, r);
    ProgressiveStep step;
    ASSERT_EQ(source.GetStep(r, step), IFX_SUCCESS);
    ASSERT_EQ(collector.Collect(corners, step, corners.Faces(), true), IFX_SUCCESS);
    ExpectNamedOnce(collector, *records.GetResolutionRecord(r), corners.Faces(), literal, r);
    compared += static_cast<U32>(literal.size());
    records.ApplyToMeshes(&group, r);
    ASSERT_EQ(corners.Down(step), IFX_SUCCESS);
  }
  ExpectSameCorners(*mesh, corners, 0);
  EXPECT_GT(compared, 0u);
  for (U32 r = 0; r < records.GetResolutionCount(); ++r) {
    ProgressiveStep step;
    ASSERT_EQ(source.GetStep(r, step), IFX_SUCCESS);
    ASSERT_EQ(corners.Up(step), IFX_SUCCESS);
    records.ApplyToMeshes(&group, r + 1);
    ExpectSameCorners(*mesh, corners, r + 1);
  }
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
  AuthorMeshSource source(*mesh, *records);
  ProgressiveShape made;
  ASSERT_EQ(source.GetShape(made), IFX_SUCCESS);
  SteppedCorners corners;
  ASSERT_EQ(corners.Read(source, made), IFX_SUCCESS);
  ProgressiveStep step;
  ASSERT_EQ(source.GetStep(7, step), IFX_SUCCESS);
  StepStateCollector collector;
  ASSERT_EQ(collector.Collect(corners, step, 12, true), IFX_SUCCESS);
  // Face 0 corner 1 once, with both its position updates and its texture
  // update applied; face 1 corner 0; face 11 corner 1 as it is born.
  const HooksVector<StepStateCollector::Named>& named = collector.Corners();
  ASSERT_EQ(named.size(), 3u);
  const U32 expectedEntries[3] = {0, 1, 3};
  const U32 expectedPositions[3] = {6, shape.faces[1].position[0], p111};
  for (U32 i = 0; i < 3; ++i) {
    EXPECT_EQ(named[i].entry, expectedEntries[i]) << i;
    EXPECT_EQ(named[i].state.position, expectedPositions[i]) << i;
  }
  EXPECT_EQ(named[0].state.texCoord, 1u);
  EXPECT_EQ(named[1].state.normal, 3u);
  // Above the step every corner holds what the mesh holds.
  ASSERT_EQ(collector.Collect(corners, step, 12, false), IFX_SUCCESS);
  ASSERT_EQ(collector.Corners().size(), 3u);
  EXPECT_EQ(collector.Corners()[0].state.position, p01);
  CompareAllSteps(*group, *records);
}

}  // namespace

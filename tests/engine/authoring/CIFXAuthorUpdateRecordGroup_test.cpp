/*
 * Tests of the update records that step an author mesh between resolutions, filled by hand first
 * and then built from contraction records. Record i describes the step that adds position i: the
 * faces, normals and texture coordinates that come with it, and the face corners that change
 * index. ApplyToMeshes goes from the mesh's present position count to the target, writing oldIndex
 * and subtracting the counts on the way down, writing newIndex and adding them on the way up. A
 * group is filled in a fixed order: Allocate, a record's updateCount, AssignUpdates, then the
 * entries.
 */
#include "CIFXAuthorUpdateRecordGroup.h"

#include <gtest/gtest.h>

#include <vector>

#include "AuthorTestMeshes.h"
#include "ComponentRegistry.h"
#include "CreateUpdateRecordGroup.h"
#include "TestAllocators.h"

namespace {

IFXPtr<IFXAuthorUpdateRecordGroup> NewRecords() {
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  IFXCreateComponent(CID_CIFXAuthorUpdateRecordGroup, records);
  return records;
}

// One record in literal form. Its place in the list is the position the step adds, and updateCount
// is taken from the length of updates, so the two cannot disagree.
struct Step {
  U32 faces, normals, texCoords;
  std::vector<AuthorUpdateEntry> updates;
};

// Fills the group the way callers do: counts, AssignUpdates, entries.
void Fill(IFXAuthorUpdateRecordGroup& records, const std::vector<Step>& steps) {
  U32 total = 0;
  for (const Step& step : steps) total += static_cast<U32>(step.updates.size());
  ASSERT_EQ(records.Allocate(static_cast<U32>(steps.size()), total), IFX_SUCCESS);
  for (U32 i = 0; i < steps.size(); ++i) {
    AuthorResolutionRecord* record = records.GetResolutionRecord(i);
    record->facesAdded = steps[i].faces;
    record->normalsAdded = steps[i].normals;
    record->texCoordsAdded = steps[i].texCoords;
    // updateCount goes in before AssignUpdates, which reads it to size the record's slice of the
    // pool; until then updates is null and the loop below would have nowhere to write.
    record->updateCount = static_cast<U32>(steps[i].updates.size());
    ASSERT_EQ(records.AssignUpdates(i), IFX_SUCCESS);
    for (U32 u = 0; u < record->updateCount; ++u) record->updates[u] = steps[i].updates[u];
  }
}

// kind picks the index the entry changes: 1 position, 2 normal, 3 texture coordinate. oldIndex
// holds below the step and newIndex from the step on, so Entry(0, 2, 1, 2, 3) makes corner 2 of
// face 0 use position 2 while there are three positions and position 3 once there are four.
AuthorUpdateEntry Entry(U32 face, U8 corner, U32 kind, U32 oldIndex, U32 newIndex) {
  AuthorUpdateEntry entry;
  entry.face = face;
  entry.corner = corner;
  entry.kind = kind;
  entry.oldIndex = oldIndex;
  entry.newIndex = newIndex;
  return entry;
}

// A mesh of 4 positions in progressive order: face 0 (0, 1, 3) and face 1
// (1, 2, 3). Removing position 3 collapses face 1 and moves face 0's corner 2
// (position, normal and texture index) back onto position 2's; removing
// position 2 collapses face 0.
struct Fixture {
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(4, 2, 3, {{{0, 1, 3}, {0, 0, 1}, {0, 1, 2}, 0}, {{1, 2, 3}, {0, 1, 1}, {1, 1, 2}, 0}});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  Fixture() {
    // Taking records off from the top gives {2, 4, 2, 3} - {1, 1, 1, 1} = {1, 3, 1, 2}, then - {1,
    // 1, 1, 2} = {0, 2, 0, 0}, as faces, positions, normals and texture coordinates. The first two
    // records bring a position and nothing else. Face 1 needs no entries, since it is the last
    // face and goes by the count alone.
    Fill(*records, {{0, 0, 0, {}},
                    {0, 0, 0, {}},
                    {1, 1, 2, {}},
                    {1, 1, 1, {Entry(0, 2, 1, 2, 3), Entry(0, 2, 2, 0, 1), Entry(0, 2, 3, 1, 2)}}});
  }
};

// The order is faces, positions, normals, texture coordinates, unlike NewTriangleMesh, which takes
// positions first. Expected values stand in extra parentheses so that the preprocessor does not
// split the macro arguments at the commas within the braces.
struct Counts {
  U32 faces, positions, normals, texCoords;
  friend bool operator==(const Counts&, const Counts&) = default;
};

Counts CountsOf(IFXAuthorMesh& mesh) {
  return {mesh.GetFaceCount(), mesh.GetPositionCount(), mesh.GetNormalCount(), mesh.GetTexCoordCount(0)};
}

TEST(AuthorUpdateRecordGroupTest, AllocateGivesEmptyRecordsAndEntries) {
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  ASSERT_TRUE(records);
  EXPECT_EQ(records->GetResolutionRecord(0), nullptr);
  ASSERT_EQ(records->Allocate(3, 4), IFX_SUCCESS);
  EXPECT_EQ(records->GetResolutionCount(), 3u);
  const AuthorResolutionRecord* record = records->GetResolutionRecord(2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->updateCount, 0u);
  EXPECT_EQ(record->facesAdded, 0u);
  EXPECT_EQ(record->updates, nullptr);
  EXPECT_EQ(records->GetResolutionRecord(3), nullptr);

  // Looks at the last entry of the pool while it is still unwritten. Its face of 0xFFFFFFFF names
  // no face, and the stray entries case further down shows that an entry with that face changes
  // nothing when applied.
  records->GetResolutionRecord(0)->updateCount = 4;
  ASSERT_EQ(records->AssignUpdates(0), IFX_SUCCESS);
  const AuthorUpdateEntry& entry = records->GetResolutionRecord(0)->updates[3];
  EXPECT_EQ(entry.face, 0xFFFFFFFFu);
  EXPECT_EQ(entry.corner, 0);
  EXPECT_EQ(entry.texLayer, 0);
  EXPECT_EQ(entry.oldIndex, 0xFFFFFFFFu);
  EXPECT_EQ(entry.newIndex, 0xFFFFFFFFu);
  EXPECT_EQ(entry.kind, 0u);

  EXPECT_EQ(records->Deallocate(), IFX_SUCCESS);
  EXPECT_EQ(records->GetResolutionCount(), 0u);
  {
    FailingAllocations failing(1);  // records, then the pool
    EXPECT_EQ(records->Allocate(3, 4), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(records->GetResolutionCount(), 0u);
}

TEST(AuthorUpdateRecordGroupTest, AssignUpdatesHandsOutThePoolInOrder) {
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  ASSERT_TRUE(records);
  // The pool of 5 is given out as 2 entries at offset 0 and 3 at offset 2, which leaves none for
  // the single entry record 3 asks for.
  ASSERT_EQ(records->Allocate(4, 5), IFX_SUCCESS);
  records->GetResolutionRecord(0)->updateCount = 2;
  records->GetResolutionRecord(2)->updateCount = 3;
  records->GetResolutionRecord(3)->updateCount = 1;
  ASSERT_EQ(records->AssignUpdates(0), IFX_SUCCESS);
  ASSERT_EQ(records->AssignUpdates(1), IFX_SUCCESS);  // count 0: nothing handed out
  EXPECT_EQ(records->GetResolutionRecord(1)->updates, nullptr);
  ASSERT_EQ(records->AssignUpdates(2), IFX_SUCCESS);
  EXPECT_EQ(records->GetResolutionRecord(2)->updates, records->GetResolutionRecord(0)->updates + 2);
  EXPECT_EQ(records->AssignUpdates(3), IFX_E_OUT_OF_RANGE);  // the pool is used up
  EXPECT_EQ(records->GetResolutionRecord(3)->updates, nullptr);
  EXPECT_EQ(records->AssignUpdates(4), IFX_E_OUT_OF_RANGE);
}

TEST(AuthorUpdateRecordGroupTest, DownToNothingAndBackRestoresEveryIndex) {
  Fixture f;
  ASSERT_TRUE(f.group && f.records);
  const TestFace face0 = ReadFace(*f.mesh, 0);
  const TestFace face1 = ReadFace(*f.mesh, 1);

  ASSERT_EQ(f.records->ApplyToMeshes(f.group.Get(), 4), IFX_SUCCESS);  // already there
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{2, 4, 2, 3}));

  ASSERT_EQ(f.records->ApplyToMeshes(f.group.Get(), 3), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{1, 3, 1, 2}));
  EXPECT_EQ(ReadFace(*f.mesh, 0), (TestFace{{0, 1, 2}, {0, 0, 0}, {0, 1, 1}, 0}));

  ASSERT_EQ(f.records->ApplyToMeshes(f.group.Get(), 0), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{0, 0, 0, 0}));

  ASSERT_EQ(f.records->ApplyToMeshes(f.group.Get(), 2), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{0, 2, 0, 0}));

  // Going up writes newIndex again and raises the counts. Face 1 comes back unchanged because
  // lowering the face count left its data in the array.
  ASSERT_EQ(f.records->ApplyToMeshes(f.group.Get(), 100), IFX_SUCCESS);  // stops at the resolution count
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{2, 4, 2, 3}));
  EXPECT_EQ(ReadFace(*f.mesh, 0), face0);
  EXPECT_EQ(ReadFace(*f.mesh, 1), face1);
}

TEST(AuthorUpdateRecordGroupTest, AStepWithFacesAndNoUpdatesOnlyMovesCounts) {
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(2, 0, 0, {{{0, 1, 1}, {}, {}, 0}, {{1, 0, 0}, {}, {}, 0}});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  ASSERT_TRUE(group && records);
  Fill(*records, {{0, 0, 0, {}}, {2, 0, 0, {}}});
  ASSERT_EQ(records->ApplyToMeshes(group.Get(), 1), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*mesh), (Counts{0, 1, 0, 0}));
  ASSERT_EQ(records->ApplyToMeshes(group.Get(), 2), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*mesh), (Counts{2, 2, 0, 0}));
  EXPECT_EQ(ReadFace(*mesh, 1).position[0], 1u);
}

// Records that do not fit the mesh are refused whole; entries that name
// faces, corners, layers or kinds that do not exist write nothing.
TEST(AuthorUpdateRecordGroupTest, RecordsThatDoNotFitTheMeshAreRefused) {
  // after is what the mesh is left with. Refusal is per record, and the steps before it stay: in
  // the first case record 3 comes off (4 positions to 3), then record 2 asks for 3 faces where 2
  // exist, so the call fails at {2, 3, 2, 3}.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    U32 target;
    IFXRESULT expected;
    Counts after;
  };
  // With two records for 4 positions there is no record 3 to take off, so the third case fails
  // before its first step. In the last one, face 9, corner 5, kind 4 and face 0xFFFFFFFF are
  // passed over while the position still goes.
  const Case cases[] = {
      {"more faces removed than present", {{0, 0, 0, {}}, {0, 0, 0, {}}, {3, 0, 0, {}}, {0, 0, 0, {}}}, 2,
       IFX_E_OUT_OF_RANGE, {2, 3, 2, 3}},
      {"more normals removed than present", {{0, 0, 0, {}}, {0, 0, 0, {}}, {0, 0, 0, {}}, {0, 5, 0, {}}}, 3,
       IFX_E_OUT_OF_RANGE, {2, 4, 2, 3}},
      {"fewer records than positions", {{0, 0, 0, {}}, {0, 0, 0, {}}}, 0, IFX_E_OUT_OF_RANGE, {2, 4, 2, 3}},
      {"stray entries", {{0, 0, 0, {}}, {0, 0, 0, {}}, {0, 0, 0, {}},
                          {0, 0, 0, {Entry(9, 0, 1, 7, 7), Entry(0, 5, 1, 7, 7), Entry(0, 0, 4, 7, 7),
                                     Entry(0xFFFFFFFFu, 0, 1, 7, 7)}}},
       3, IFX_SUCCESS, {2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(4, 2, 3, {{{0, 1, 3}, {0, 0, 1}, {0, 1, 2}, 0}, {{1, 2, 3}, {0, 1, 1}, {1, 1, 2}, 0}});
    IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
    IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
    ASSERT_TRUE(group && records);
    Fill(*records, c.steps);
    EXPECT_EQ(records->ApplyToMeshes(group.Get(), c.target), c.expected);
    EXPECT_EQ(CountsOf(*mesh), c.after);
    EXPECT_EQ(ReadFace(*mesh, 0), (TestFace{{0, 1, 3}, {0, 0, 1}, {0, 1, 2}, 0}));
  }

  // Going up needs room in the mesh's arrays.
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(3, 0, 0, {{{0, 1, 2}, {}, {}, 0}});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  ASSERT_TRUE(group && records);
  // Record 2 brings two faces, 1 + 2 = 3, but the mesh was built with one. The position count is
  // set to 2 first so that the call has to go up, and it stays there when the step is refused.
  Fill(*records, {{0, 0, 0, {}}, {0, 0, 0, {}}, {2, 0, 0, {}}});
  ASSERT_EQ(mesh->SetPositionCount(2), IFX_SUCCESS);
  EXPECT_EQ(records->ApplyToMeshes(group.Get(), 3), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(CountsOf(*mesh), (Counts{1, 2, 0, 0}));

  // A record whose entries were never assigned.
  records->GetResolutionRecord(1)->updateCount = 1;
  EXPECT_EQ(records->ApplyToMeshes(group.Get(), 1), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(records->ApplyToMeshes(nullptr, 1), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXAuthorMeshGroup> empty = NewGroup({nullptr});
  EXPECT_EQ(records->ApplyToMeshes(empty.Get(), 1), IFX_E_NULL_ARGUMENT);
}

TEST(CreateUpdateRecordGroupTest, UpdateCodes) {
  struct Case {
    I32 code;
    U8 corner;
    U32 kind;
  };
  // Codes 1 to 12 run in threes, with corner (code - 1) % 3: 1 to 3 change positions, 4 to 6
  // normals, and both 7 to 9 and 10 to 12 texture coordinates, so 11 gives corner 1 and kind 3.
  // The codes outside that range, 0, 13 and -1, give corner 2 and kind 0.
  const Case cases[] = {
      {1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 0, 2}, {5, 1, 2},  {6, 2, 2},  {7, 0, 3},  {8, 1, 3},
      {9, 2, 3}, {10, 0, 3}, {11, 1, 3}, {12, 2, 3}, {0, 2, 0}, {13, 2, 0}, {-1, 2, 0},
  };
  std::vector<ContractionUpdate> updates;
  for (const Case& c : cases) updates.push_back({7, c.code, 20, 30});
  ContractionRecord source[2];
  source[0].facesAdded = 4;
  source[0].normalsAdded = 5;
  source[0].texCoordsAdded = 6;
  source[1].updateCount = static_cast<U32>(updates.size());
  source[1].updates = updates.data();
  ContractionRecordHeader header;
  header.recordCount = 2;
  header.records = source;

  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  ASSERT_EQ(CreateUpdateRecordGroup(&header, records), IFX_SUCCESS);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->GetResolutionCount(), 2u);
  const AuthorResolutionRecord& first = *records->GetResolutionRecord(0);
  EXPECT_EQ(first.facesAdded, 4u);
  EXPECT_EQ(first.normalsAdded, 5u);
  EXPECT_EQ(first.texCoordsAdded, 6u);
  EXPECT_EQ(first.updates, nullptr);
  const AuthorResolutionRecord& second = *records->GetResolutionRecord(1);
  ASSERT_EQ(second.updateCount, updates.size());
  for (U32 i = 0; i < updates.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(second.updates[i].face, 7u);
    EXPECT_EQ(second.updates[i].oldIndex, 20u);  // the index below the step
    EXPECT_EQ(second.updates[i].newIndex, 30u);  // the index from the step on
    EXPECT_EQ(second.updates[i].corner, cases[i].corner);
    EXPECT_EQ(second.updates[i].kind, cases[i].kind);
    EXPECT_EQ(second.updates[i].texLayer, 0);
  }
}

// The contraction records of the fixture's mesh, as the progressive-mesh
// author writes them, step the mesh the same way.
TEST(CreateUpdateRecordGroupTest, ContractionRecordsStepTheMesh) {
  Fixture f;
  // Codes 3, 6 and 9 are corner 2 of the position, normal and texture coordinate. The index below
  // the step comes before the one from the step on, so these are the three entries Fixture writes
  // by hand.
  ContractionUpdate moved[3] = {{0, 3, 2, 3}, {0, 6, 0, 1}, {0, 9, 1, 2}};
  ContractionRecord source[4];
  for (I32 i = 0; i < 4; ++i) source[i].addedPosition = i;
  source[2].facesAdded = 1;
  source[2].normalsAdded = 1;
  source[2].texCoordsAdded = 2;
  source[3].facesAdded = 1;
  source[3].normalsAdded = 1;
  source[3].texCoordsAdded = 1;
  source[3].updateCount = 3;
  source[3].updates = moved;
  ContractionRecordHeader header;
  header.recordCount = 4;
  header.records = source;
  IFXPtr<IFXAuthorUpdateRecordGroup> records;
  ASSERT_EQ(CreateUpdateRecordGroup(&header, records), IFX_SUCCESS);

  const TestFace full = ReadFace(*f.mesh, 0);
  ASSERT_EQ(records->ApplyToMeshes(f.group.Get(), 3), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{1, 3, 1, 2}));
  EXPECT_EQ(ReadFace(*f.mesh, 0), (TestFace{{0, 1, 2}, {0, 0, 0}, {0, 1, 1}, 0}));
  ASSERT_EQ(records->ApplyToMeshes(f.group.Get(), 0), IFX_SUCCESS);
  ASSERT_EQ(records->ApplyToMeshes(f.group.Get(), 4), IFX_SUCCESS);
  EXPECT_EQ(CountsOf(*f.mesh), (Counts{2, 4, 2, 3}));
  EXPECT_EQ(ReadFace(*f.mesh, 0), full);
}

TEST(CreateUpdateRecordGroupTest, RefusesHeadersItCannotRead) {
  // records starts out non-null, so finding it null afterwards proves that a refused call clears
  // the output.
  IFXPtr<IFXAuthorUpdateRecordGroup> records = NewRecords();
  EXPECT_EQ(CreateUpdateRecordGroup(nullptr, records), IFX_E_NULL_ARGUMENT);
  EXPECT_FALSE(records);

  ContractionRecordHeader header;
  header.recordCount = 1;
  EXPECT_EQ(CreateUpdateRecordGroup(&header, records), IFX_E_NULL_ARGUMENT);

  ContractionUpdate update;
  ContractionRecord source[2];
  source[0].updateCount = 1;  // no update array
  header.records = source;
  EXPECT_EQ(CreateUpdateRecordGroup(&header, records), IFX_E_NULL_ARGUMENT);

  // Counts adding up past 32 bits are refused before any update is read.
  source[0].updateCount = source[1].updateCount = 0x80000000u;
  source[0].updates = source[1].updates = &update;
  header.recordCount = 2;
  EXPECT_EQ(CreateUpdateRecordGroup(&header, records), IFX_E_OUT_OF_RANGE);
  EXPECT_FALSE(records);

  header.recordCount = 0;  // an empty header makes an empty group
  ASSERT_EQ(CreateUpdateRecordGroup(&header, records), IFX_SUCCESS);
  EXPECT_EQ(records->GetResolutionCount(), 0u);
}

}  // namespace

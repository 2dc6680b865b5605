/*
 * Tests the conversion of author mesh groups to MRMMesh records and back, and the copying of
 * records. Convert runs the forward direction and takes ownership of the record, and TwoTriangles
 * supplies a small mesh with known counts. The round trip compares the rebuilt mesh with the
 * original, while the refusal cases replace one face of it. The exhaustion test depends on the
 * exact number and order of allocations in the forward conversion.
 */
#include "AuthorMeshConversion.h"

#include <gtest/gtest.h>

#include <memory>

#include "AuthorTestMeshes.h"
#include "ComponentRegistry.h"
#include "ContractionTestKit.h"
#include "TestAllocators.h"

namespace {

MRMMesh g_stale;

MRMMeshPtr Convert(IFXAuthorMeshGroup* group, IFXRESULT expected = IFX_SUCCESS) {
  // Starting from a non-null pointer shows that a failure really sets it to null. It also must be
  // overwritten because the returned owner would otherwise try to free a static object.
  MRMMesh* record = &g_stale;  // overwritten in every case
  EXPECT_EQ(ConvertAuthorMeshToMRMMesh(group, &record), expected);
  if (expected != IFX_SUCCESS) {
    EXPECT_EQ(record, nullptr);
  }
  return MRMMeshPtr(record);
}

IFXPtr<IFXAuthorMesh> TwoTriangles() {
  // Four positions, three normals and five texture coordinates; each face lists its position,
  // normal and texture indices, then its material id. The highest indices used are 3, 2 and 4, the
  // last valid ones.
  return NewTriangleMesh(4, 3, 5, {{{0, 1, 2}, {0, 1, 2}, {4, 3, 2}, 2}, {{2, 1, 3}, {2, 2, 0}, {0, 1, 1}, 0}});
}

TEST(AuthorMeshConversionTest, AuthorToRecordAndBack) {
  IFXPtr<IFXAuthorMesh> mesh = TwoTriangles();
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  ASSERT_TRUE(group);
  MRMMeshPtr record = Convert(group.Get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name.View(), "IMESH No Name");
  EXPECT_EQ(record->positionCount, 4u);
  EXPECT_EQ(record->normalCount, 3u);
  EXPECT_EQ(record->texCoordCount, 5u);
  EXPECT_EQ(record->faceCount, 2u);
  // The faces use ids 2 and 0, so this is not the highest id plus one, which would be 3.
  EXPECT_EQ(record->materialCount, 2u);
  EXPECT_EQ(record->entryCount, 0u);
  EXPECT_EQ(record->flags, MRMMesh::kFaceAttributes);
  EXPECT_EQ(record->materials.Count(), 2u);
  // The three components differ by factors of ten, so a swapped component or a wrong index would
  // show.
  EXPECT_EQ(record->positions[3], (Vector3{3, 30, 300}));
  EXPECT_EQ(record->faces[1].position[2], 3u);
  const MRMFaceAttributes& first = record->faceAttributes[0];
  // Face 0 was built with texture indices 4, 3, 2, normals 0, 1, 2 and material 2.
  EXPECT_EQ(first.materialId, 2u);
  EXPECT_EQ(first.texCoord[0], 4u);
  EXPECT_EQ(first.normal[2], 2u);

  IFXPtr<IFXAuthorMeshGroup> back;
  ASSERT_EQ(ConvertMRMMeshToAuthorMeshGroup(record.get(), back, 1), IFX_SUCCESS);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetMeshCount(), 1u);
  // GetMesh returns a reference that Adopt takes over, so no extra release is needed.
  IFXPtr<IFXAuthorMesh> rebuilt = IFXPtr<IFXAuthorMesh>::Adopt(back->GetMesh(0));
  ASSERT_TRUE(rebuilt);
  AuthorMeshDesc desc;
  ASSERT_EQ(rebuilt->GetDescriptor(&desc), IFX_SUCCESS);
  EXPECT_EQ(desc.positionCount, 4u);
  EXPECT_EQ(desc.normalCount, 3u);
  EXPECT_EQ(desc.texCoordLayerCount, 1);
  EXPECT_EQ(desc.texCoordCounts[0], 5u);
  EXPECT_EQ(desc.hasBoneWeights, 1);
  // Compares the faces through the same helper on both sides, so order and every index it reads
  // must survive the trip.
  for (U32 f = 0; f < 2; ++f) EXPECT_EQ(ReadFace(*rebuilt, f), ReadFace(*mesh, f));
  for (U32 i = 0; i < 4; ++i) EXPECT_EQ(rebuilt->GetPosition(i)[2], mesh->GetPosition(i)[2]);
  for (U32 i = 0; i < 3; ++i) EXPECT_EQ(rebuilt->GetNormal(i)[2], mesh->GetNormal(i)[2]);
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(rebuilt->GetTexCoord(i, 0)[0], mesh->GetTexCoord(i, 0)[0]);
}

TEST(AuthorMeshConversionTest, WithoutTextureCoordinatesTheIndicesAreTheMarker) {
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(3, 1, 0, {{{0, 1, 2}, {0, 0, 0}, {}, 0}});
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  MRMMeshPtr record = Convert(group.Get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->texCoordCount, 0u);
  // The face attributes have texture fields even when the mesh has no coordinates, so they hold
  // this marker instead of an index.
  for (U32 t : record->faceAttributes[0].texCoord) EXPECT_EQ(t, 9999999u);

  IFXPtr<IFXAuthorMeshGroup> back;
  ASSERT_EQ(ConvertMRMMeshToAuthorMeshGroup(record.get(), back, 0), IFX_SUCCESS);
  IFXPtr<IFXAuthorMesh> rebuilt = IFXPtr<IFXAuthorMesh>::Adopt(back->GetMesh(0));
  // The way back must create no layer and must not treat the marker as an index.
  EXPECT_EQ(rebuilt->GetTexCoordLayerCount(), 0);
  EXPECT_EQ(ReadFace(*rebuilt, 0), ReadFace(*mesh, 0));
}

TEST(AuthorMeshConversionTest, RefusesWhatTheAuthorCouldNotRead) {
  struct Case {
    const char* what;
    TestFace face;
    IFXRESULT expected;
  };
  // Each bad index is the first one past its limit: 4 of 4 positions, 3 of 3 normals, 5 of 5
  // coordinates. Material ids run up to 1023, and the last case shows that this value itself is
  // accepted.
  const Case cases[] = {
      {"position index past the positions", {{0, 1, 4}, {0, 0, 0}, {0, 0, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"normal index past the normals", {{0, 1, 2}, {0, 3, 0}, {0, 0, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"texture index past the coordinates", {{0, 1, 2}, {0, 0, 0}, {5, 0, 0}, 0}, IFX_E_OUT_OF_RANGE},
      {"material id 1024", {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}, 1024}, IFX_E_OUT_OF_RANGE},
      {"material id 1023", {{0, 1, 2}, {0, 0, 0}, {0, 0, 0}, 1023}, IFX_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IFXPtr<IFXAuthorMesh> mesh = TwoTriangles();
    // Only the second face is replaced, so the check has to go past a valid first face to find the
    // bad one.
    WriteFace(*mesh, 1, c.face);
    IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
    Convert(group.Get(), c.expected);
  }
  MRMMesh* record = nullptr;
  EXPECT_EQ(ConvertAuthorMeshToMRMMesh(nullptr, &record), IFX_E_NULL_ARGUMENT);
  // The group exists but its only mesh is null, which is refused like a null group.
  IFXPtr<IFXAuthorMeshGroup> empty = NewGroup({nullptr});
  EXPECT_EQ(ConvertAuthorMeshToMRMMesh(empty.Get(), &record), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(ConvertAuthorMeshToMRMMesh(empty.Get(), nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<IFXAuthorMeshGroup> back;
  EXPECT_EQ(ConvertMRMMeshToAuthorMeshGroup(nullptr, back, 0), IFX_E_NULL_ARGUMENT);
  MRMMeshPtr shortRecord(NewMRMMesh());
  shortRecord->positionCount = 3;  // counts without arrays
  // The counts must be checked against the arrays before any position is read.
  EXPECT_EQ(ConvertMRMMeshToAuthorMeshGroup(shortRecord.get(), back, 0), IFX_E_OUT_OF_RANGE);
  EXPECT_FALSE(back);
}

TEST(AuthorMeshConversionTest, ExhaustionIsReported) {
  IFXPtr<IFXAuthorMesh> mesh = TwoTriangles();
  IFXPtr<IFXAuthorMeshGroup> group = NewGroup({mesh.Get()});
  // Name, positions, faces, texture coordinates, normals, materials, face
  // attributes.
  for (long granted = 0; granted < 7; ++granted) {
    SCOPED_TRACE(granted);
    // Starts after the mesh and group are built, so only the conversion's own allocations count.
    // With 3 granted, the name, positions and faces succeed and the texture coordinates fail.
    FailingAllocations failing(granted);
    Convert(group.Get(), IFX_E_NO_MEMORY);
  }
  // Seven is exactly enough, which shows the list above is complete. A new allocation in the
  // conversion means changing both this number and the loop's limit.
  FailingAllocations enough(7);
  EXPECT_TRUE(Convert(group.Get()));
}

TEST(MRMMeshTest, CopyIsDeep) {
  MRMMeshPtr source(NewMRMMesh());
  ASSERT_TRUE(source);
  source->name.Assign("part");
  source->positionCount = 2;
  source->faceCount = 1;
  source->entryCount = 1;
  source->materialCount = 1;
  source->texCoordCount = 1;
  source->normalCount = 1;
  source->flags = MRMMesh::kFaceAttributes | MRMMesh::kEntryAttributes | MRMMesh::kVertexBlock | MRMMesh::kThreeWords;
  // The counts and flags have to be set first, since the arrays are sized from them.
  ASSERT_EQ(AllocateMRMMeshArrays(*source, true), IFX_SUCCESS);
  EXPECT_EQ(source->entryAttributes.Count(), 1u);
  source->positions[1] = {1, 2, 3};
  source->faces[0].position[2] = 1;
  source->entries[0].words[1] = 5;
  source->texCoords[0] = {0.5f, 0.25f};
  source->normals[0] = {0, 0, 1};
  source->faceAttributes[0].normal[1] = 6;
  source->entryAttributes[0].words[2] = 7;
  source->materials[0].words[3] = 8;
  source->vertexBlock.count = 2;
  source->vertexBlock.recordSize = 16;
  // The vertex block gets its memory separately: 2 records of 16 bytes are 32 bytes, so 31 is the
  // last valid index.
  ASSERT_EQ(source->vertexBlock.data.Allocate(32), IFX_SUCCESS);
  source->vertexBlock.data[31] = 9;
  source->threeWords[2] = 10;

  MRMMeshPtr copy(CopyMRMMesh(source.get()));
  ASSERT_TRUE(copy);
  // Changes the source after the copy. If the arrays were shared, the checks below would read
  // zeros.
  source->positions[1] = {0, 0, 0};
  source->vertexBlock.data[31] = 0;
  EXPECT_EQ(copy->name.View(), "part");
  EXPECT_EQ(copy->flags, source->flags);
  EXPECT_EQ(copy->positions[1], (Vector3{1, 2, 3}));
  EXPECT_EQ(copy->faces[0].position[2], 1u);
  EXPECT_EQ(copy->entries[0].words[1], 5u);
  EXPECT_EQ(copy->texCoords[0].v, 0.25f);
  EXPECT_EQ(copy->normals[0].z, 1.0f);
  EXPECT_EQ(copy->faceAttributes[0].normal[1], 6u);
  EXPECT_EQ(copy->entryAttributes[0].words[2], 7u);
  EXPECT_EQ(copy->materials[0].words[3], 8u);
  EXPECT_EQ(copy->vertexBlock.count, 2u);
  EXPECT_EQ(copy->vertexBlock.recordSize, 16u);
  EXPECT_EQ(copy->vertexBlock.data[31], 9);
  EXPECT_EQ(copy->threeWords[2], 10u);
  EXPECT_EQ(CopyMRMMesh(nullptr), nullptr);

  // copy still owns the record and frees it at the end of the test, so the call must empty the
  // record without freeing it.
  DestroyMRMMesh(copy.get(), true);  // keeps the record, empties it
  EXPECT_EQ(copy->positionCount, 0u);
  EXPECT_TRUE(copy->positions.Empty());
  EXPECT_TRUE(copy->vertexBlock.data.Empty());
  EXPECT_FALSE(copy->name.HasBuffer());
}

}  // namespace

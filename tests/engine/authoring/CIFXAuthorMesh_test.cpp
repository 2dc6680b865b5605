/*
 * Checks how a mesh turns a descriptor into storage and how its accessors behave at the edges of
 * that storage. Allocate takes counts and layers from the descriptor, and face references, element
 * accessors and count setters then work within what was allocated. The layout test compares
 * computed byte offsets with the addresses that face references really reach. The edge tests write
 * to places the mesh does not have and read the real data back to see that it is unchanged.
 * Allocation failures are injected to show that a half-built mesh can still be called and later
 * allocated again.
 */
#include "CIFXAuthorMesh.h"

#include <gtest/gtest.h>

#include <cstring>

#include "AuthorTestMeshes.h"
#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

// Byte offset of a field reference inside the face record it belongs to.
U32 OffsetOf(AuthorFaceRef& ref, U32& field) {
  // The subtraction means something only when the field lies in the record that ref.face starts. A
  // reference for an absent group does not, which is why the layout test checks the counts before
  // it asks for normals, texture or colour offsets.
  return static_cast<U32>(reinterpret_cast<U8*>(&field) - ref.face);
}

TEST(AuthorMeshDescTest, StartsInItsResetState) {
  AuthorMeshDesc desc;
  desc.positionCount = 7;
  desc.TexCoordLayerCount() = 2;
  desc.TexCoordCount(15) = 9;
  desc.HasBoneWeights() = 1;
  desc.HasBaseVertexFlags() = 1;
  // The value was written through the accessor and is read from the array, which shows that both
  // name the same storage.
  EXPECT_EQ(desc.texCoordCounts[15], 9u);
  desc.TexCoordCount(16) = 5;  // no such layer: goes nowhere
  EXPECT_EQ(desc.TexCoordCount(16), 0u);
  desc.Reset();
  // Three corners is the one reset value checked here that is not zero. Later tests that leave
  // cornersPerFace alone build triangles because of it.
  EXPECT_EQ(desc.cornersPerFace, 3);
  EXPECT_EQ(desc.positionCount, 0u);
  EXPECT_EQ(desc.texCoordLayerCount, 0);
  EXPECT_EQ(desc.texCoordCounts[15], 0u);
  EXPECT_EQ(desc.hasBoneWeights, 0);
  EXPECT_EQ(desc.hasBaseVertexFlags, 0);
}

// Offsets worked out by hand from the group order: positions, normals, colour
// layers, texture layers, material, corner data, face data.
TEST(AuthorMeshTest, FaceLayoutsAndStrides) {
  struct Case {
    const char* what;
    U8 corners;
    U32 positions, normals;
    U8 colorLayers, texLayers;
    U32 cornerData, faceData;
    U32 normalAt, color0At, tex0At, tex1At, materialAt, cornerDataAt, faceDataAt, stride;
  };
  // Each index takes 4 bytes and each per-corner group takes one index per corner. For the quads a
  // group is 4 * 4 = 16 bytes: positions at 0, normals at 16, texture layers at 32 and 48,
  // material at 64, corner data at 68, face data at 68 + 16 = 84, and the stride is 84 + 4 = 88.
  // An absent group is expected to report offset 0, so 0 alone does not tell that a group exists.
  const Case cases[] = {
      {"normals and one texture layer", 3, 5, 5, 0, 1, 0, 0, 12, 0, 24, 0, 36, 0, 0, 40},
      {"no normals: colour follows positions", 3, 5, 0, 1, 1, 0, 0, 0, 12, 24, 0, 36, 0, 0, 40},
      {"material only", 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
      {"quads with everything", 4, 5, 5, 0, 2, 3, 3, 16, 0, 32, 48, 64, 68, 84, 88},
      {"triangles, positions and material", 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AuthorMeshDesc desc;
    desc.cornersPerFace = c.corners;
    desc.positionCount = c.positions;
    desc.normalCount = c.normals;
    // Two faces are the least that let the stride be measured as the distance between neighbouring
    // records.
    desc.faceCount = 2;
    desc.colorLayerCount = c.colorLayers;
    // The per-layer counts are filled in even for cases without such layers, so the layout has to
    // follow the number of layers. With one texture layer, tex1At stays 0 although
    // texCoordCounts[1] is 1.
    desc.colorCounts[0] = 1;
    desc.texCoordLayerCount = c.texLayers;
    desc.texCoordCounts[0] = desc.texCoordCounts[1] = 1;
    desc.cornerDataCount = c.cornerData;
    // The size of a data element must not affect the face record, which stores only a 4-byte index
    // to it. An element of 8 bytes still adds 4 bytes per corner, or 4 per face for face data.
    desc.cornerDataSize = 8;
    desc.faceDataCount = c.faceData;
    desc.faceDataSize = 8;
    AuthorFaceLayout layout = AuthorFaceLayout::Compute(desc);
    EXPECT_EQ(layout.positionOffset, 0u);
    EXPECT_EQ(layout.normalOffset, c.normalAt);
    EXPECT_EQ(layout.colorOffsets[0], c.color0At);
    EXPECT_EQ(layout.texCoordOffsets[0], c.tex0At);
    EXPECT_EQ(layout.texCoordOffsets[1], c.tex1At);
    EXPECT_EQ(layout.materialOffset, c.materialAt);
    EXPECT_EQ(layout.cornerDataOffset, c.cornerDataAt);
    EXPECT_EQ(layout.faceDataOffset, c.faceDataAt);
    EXPECT_EQ(layout.stride, c.stride);

    // The mesh lays its face records out the same way.
    IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
    ASSERT_TRUE(mesh);
    AuthorFaceRef first;
    AuthorFaceRef second;
    ASSERT_EQ(mesh->GetFace(0, &first), IFX_SUCCESS);
    ASSERT_EQ(mesh->GetFace(1, &second), IFX_SUCCESS);
    EXPECT_EQ(static_cast<U32>(second.face - first.face), c.stride);
    EXPECT_EQ(OffsetOf(first, first.MaterialIndex()), c.materialAt);
    if (c.normals) {
      // Corner 1 lies one 4-byte index into its group; the texture check below uses corner 2 and
      // so expects 8.
      EXPECT_EQ(OffsetOf(first, first.NormalIndex(1)), c.normalAt + 4);
    }
    if (c.texLayers) {
      EXPECT_EQ(OffsetOf(first, first.TexCoordIndex(2, 0)), c.tex0At + 8);
    }
    if (c.colorLayers) {
      EXPECT_EQ(OffsetOf(first, first.ColorIndex(0, 0)), c.color0At);
    }
  }
}

// Groups the face does not have must not alias the storage of groups it has.
TEST(AuthorMeshTest, AbsentFaceGroupsReadZeroAndKeepNothing) {
  AuthorMeshDesc desc;
  desc.positionCount = 3;
  desc.faceCount = 1;  // no normals, no colours, no texture layer
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(mesh);
  AuthorFaceRef face;
  ASSERT_EQ(mesh->GetFace(0, &face), IFX_SUCCESS);
  // These values serve as markers. The record holds positions at 0, 4 and 8 and the material at
  // 12, while absent groups have offset 0. Without a check, NormalIndex(1) would therefore land on
  // PositionIndex(1) at byte 4, and PositionIndex(3) on the material at byte 12.
  face.PositionIndex(0) = 1;
  face.PositionIndex(1) = 2;
  face.PositionIndex(2) = 0;
  face.MaterialIndex() = 4;

  struct Write {
    const char* what;
    U32& (*field)(AuthorFaceRef&);
  };
  const Write writes[] = {
      {"texture index of an absent layer", [](AuthorFaceRef& f) -> U32& { return f.TexCoordIndex(0, 0); }},
      {"texture layer 16", [](AuthorFaceRef& f) -> U32& { return f.TexCoordIndex(0, 16); }},
      {"normal index without normals", [](AuthorFaceRef& f) -> U32& { return f.NormalIndex(1); }},
      {"colour index without colours", [](AuthorFaceRef& f) -> U32& { return f.ColorIndex(2, 0); }},
      {"corner past the corners per face", [](AuthorFaceRef& f) -> U32& { return f.PositionIndex(3); }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    // The field is requested again for the read, so the 77 just stored must be gone by the next
    // request and cannot leak into a later caller.
    w.field(face) = 77;
    EXPECT_EQ(w.field(face), 0u);
    EXPECT_EQ(face.PositionIndex(0), 1u);
    EXPECT_EQ(face.PositionIndex(1), 2u);
    EXPECT_EQ(face.PositionIndex(2), 0u);
    EXPECT_EQ(face.MaterialIndex(), 4u);
  }

  AuthorFaceRef empty;  // as left by a failed GetFace
  empty.PositionIndex(0) = 5;
  empty.MaterialIndex() = 5;
  EXPECT_EQ(empty.PositionIndex(0), 0u);
  EXPECT_EQ(empty.MaterialIndex(), 0u);
}

TEST(AuthorMeshTest, AllocateRefusesWhatDoesNotFit) {
  IFXPtr<IFXAuthorMesh> mesh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, mesh), IFX_SUCCESS);
  AuthorMeshDesc good;
  good.positionCount = 4;
  good.faceCount = 2;
  ASSERT_EQ(mesh->Allocate(&good), IFX_SUCCESS);

  struct Case {
    const char* what;
    void (*change)(AuthorMeshDesc&);
    IFXRESULT expected;
  };
  const Case cases[] = {
      {"17 colour layers", [](AuthorMeshDesc& d) { d.colorLayerCount = 17; }, IFX_E_OUT_OF_RANGE},
      {"17 texture layers", [](AuthorMeshDesc& d) { d.texCoordLayerCount = 17; }, IFX_E_OUT_OF_RANGE},
      {"corner data past 64 bits",
       [](AuthorMeshDesc& d) {
         // In 32-bit arithmetic this product wraps to 1, so a size computed that way would look
         // like a tiny, valid request.
         d.cornerDataCount = 0xFFFFFFFFu;
         d.cornerDataSize = 0xFFFFFFFFu;
       },
       IFX_E_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from a copy of the accepted descriptor makes the single change the only possible
    // reason for the refusal.
    AuthorMeshDesc desc = good;
    c.change(desc);
    EXPECT_EQ(mesh->Allocate(&desc), c.expected);
  }
  EXPECT_EQ(mesh->Allocate(nullptr), IFX_E_NULL_ARGUMENT);

  // A refused layer count leaves the mesh as it was; a failed size leaves it
  // empty but safe.
  AuthorMeshDesc layers = good;
  layers.texCoordLayerCount = 17;
  // The oversized case above may have emptied the mesh, so it is filled again to give the refused
  // layer count something to preserve.
  ASSERT_EQ(mesh->Allocate(&good), IFX_SUCCESS);
  EXPECT_EQ(mesh->Allocate(&layers), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(mesh->GetPositionCount(), 4u);
  AuthorMeshDesc stored;
  ASSERT_EQ(mesh->GetDescriptor(&stored), IFX_SUCCESS);
  EXPECT_EQ(stored.texCoordLayerCount, 0);
}

TEST(AuthorMeshTest, AllocateReportsExhaustionAtEveryArray) {
  AuthorMeshDesc desc;
  desc.positionCount = 4;
  desc.faceCount = 2;
  desc.normalCount = 2;
  desc.colorLayerCount = 1;
  desc.colorCounts[0] = 2;
  desc.texCoordLayerCount = 2;
  desc.texCoordCounts[0] = desc.texCoordCounts[1] = 3;
  desc.cornerDataCount = desc.cornerDataSize = 2;
  desc.faceDataCount = desc.faceDataSize = 2;
  desc.hasBoneWeights = desc.hasBaseVertexFlags = 1;
  IFXPtr<IFXAuthorMesh> mesh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, mesh), IFX_SUCCESS);
  long needed = 0;
  {
    // A budget of 1000 is far more than Allocate needs, so nothing fails here and the run only
    // counts the requests.
    FailingAllocations counting(1000);
    ASSERT_EQ(mesh->Allocate(&desc), IFX_SUCCESS);
    needed = FailingAllocations::Requests();
  }
  EXPECT_EQ(needed, 10);  // faces, positions, normals, 1 + 2 layers, 2 data arrays, weights, flags
  // Each pass lets one more request through, so the failure moves through all ten arrays; with
  // granted at 3, the fourth request fails. The same mesh is used throughout, which means every
  // Allocate also has to cope with what the previous failure left behind.
  for (long granted = 0; granted < needed; ++granted) {
    SCOPED_TRACE(granted);
    FailingAllocations failing(granted);
    EXPECT_EQ(mesh->Allocate(&desc), IFX_E_NO_MEMORY);
    // Whatever was made, every accessor stays within it.
    AuthorFaceRef face;
    // The result is ignored because the face array may or may not exist at this point. Either way
    // the reference must accept the write that follows.
    mesh->GetFace(1, &face);
    face.TexCoordIndex(2, 1) = 1;
    mesh->GetPosition(3)[0] = 1.0f;
    mesh->GetTexCoord(2, 1)[1] = 1.0f;
    mesh->SetWeightCount(3, 2);
    mesh->SetBaseVertex(3, 1);
  }
  // The failing budget ended with the loop body, so this shows that a mesh which failed ten times
  // can still be allocated in full.
  EXPECT_EQ(mesh->Allocate(&desc), IFX_SUCCESS);
}

TEST(AuthorMeshTest, NewArraysAndFaceRecordsAreZeroed) {
  AuthorMeshDesc desc;
  desc.positionCount = 3;
  desc.normalCount = 3;
  desc.faceCount = 2;
  desc.TexCoordLayerCount() = 1;
  desc.TexCoordCount(0) = 3;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(mesh);
  for (U32 f = 0; f < 2; ++f) {
    EXPECT_EQ(ReadFace(*mesh, f), (TestFace{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0}));
  }
  for (U32 i = 0; i < 3; ++i) {
    // The last component of each element is sampled, since clearing too few bytes would miss the
    // end first.
    EXPECT_EQ(mesh->GetPosition(i)[2], 0.0f);
    EXPECT_EQ(mesh->GetTexCoord(i, 0)[1], 0.0f);
  }
}

TEST(AuthorMeshTest, GetFaceCodes) {
  IFXPtr<IFXAuthorMesh> mesh = NewTriangleMesh(3, 0, 0, {{{0, 1, 2}, {}, {}, 0}, {{2, 1, 0}, {}, {}, 0}});
  ASSERT_TRUE(mesh);
  AuthorFaceRef face;
  EXPECT_EQ(mesh->GetFace(1, &face), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetFace(2, &face), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(mesh->GetFace(0, nullptr), IFX_E_NULL_ARGUMENT);

  // Lowering the count only moves the limit that GetFace checks; the record of face 1 stays in
  // memory and is reachable again once the count returns to 2.
  ASSERT_EQ(mesh->SetFaceCount(1), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetFace(1, &face), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(mesh->SetFaceCount(2), IFX_SUCCESS);  // back up: the face kept its contents
  EXPECT_EQ(ReadFace(*mesh, 1).position[0], 2u);

  EXPECT_EQ(mesh->Deallocate(), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetFace(0, &face), IFX_E_OUT_OF_RANGE);
  AuthorMeshDesc stored;
  ASSERT_EQ(mesh->GetDescriptor(&stored), IFX_SUCCESS);
  // The descriptor outlives the storage: it still reports two faces although GetFace now refuses
  // face 0. Its counts therefore do not prove that there is data to access.
  EXPECT_EQ(stored.faceCount, 2u);
  EXPECT_EQ(stored.positionCount, 3u);
  EXPECT_EQ(mesh->GetDescriptor(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(AuthorMeshTest, CountSettersStayWithinTheAllocation) {
  AuthorMeshDesc desc;
  // Every kind gets a different size, from 4 to 10, so a setter or getter tied to the wrong kind
  // returns a number that cannot match.
  desc.positionCount = 4;
  desc.normalCount = 5;
  desc.faceCount = 6;
  desc.colorLayerCount = 1;
  desc.colorCounts[0] = 7;
  desc.texCoordLayerCount = 1;
  desc.texCoordCounts[0] = 8;
  desc.cornerDataCount = 9;
  desc.cornerDataSize = 4;
  desc.faceDataCount = 10;
  desc.faceDataSize = 4;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(mesh);

  struct Case {
    const char* what;
    U32 allocated;
    IFXRESULT (*set)(IFXAuthorMesh&, U32);
    U32 (*get)(IFXAuthorMesh&);
  };
  const Case cases[] = {
      {"faces", 6, [](IFXAuthorMesh& m, U32 n) { return m.SetFaceCount(n); }, [](IFXAuthorMesh& m) { return m.GetFaceCount(); }},
      {"positions", 4, [](IFXAuthorMesh& m, U32 n) { return m.SetPositionCount(n); },
       [](IFXAuthorMesh& m) { return m.GetPositionCount(); }},
      {"normals", 5, [](IFXAuthorMesh& m, U32 n) { return m.SetNormalCount(n); },
       [](IFXAuthorMesh& m) { return m.GetNormalCount(); }},
      {"colours", 7, [](IFXAuthorMesh& m, U32 n) { return m.SetColorCount(n, 0); },
       [](IFXAuthorMesh& m) { return m.GetColorCount(0); }},
      {"texture coordinates", 8, [](IFXAuthorMesh& m, U32 n) { return m.SetTexCoordCount(n, 0); },
       [](IFXAuthorMesh& m) { return m.GetTexCoordCount(0); }},
      {"corner data", 9, [](IFXAuthorMesh& m, U32 n) { return m.SetCornerDataCount(n); },
       [](IFXAuthorMesh& m) { return m.GetCornerDataCount(); }},
      {"face data", 10, [](IFXAuthorMesh& m, U32 n) { return m.SetFaceDataCount(n); },
       [](IFXAuthorMesh& m) { return m.GetFaceDataCount(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.get(*mesh), c.allocated);
    EXPECT_EQ(c.set(*mesh, 0), IFX_SUCCESS);
    EXPECT_EQ(c.get(*mesh), 0u);
    // The refused call is made while the count is 0. A setter that clamped to the allocation or
    // stored the value anyway would leave something else behind.
    EXPECT_EQ(c.set(*mesh, c.allocated + 1), IFX_E_OUT_OF_RANGE);
    EXPECT_EQ(c.get(*mesh), 0u);
    EXPECT_EQ(c.set(*mesh, c.allocated), IFX_SUCCESS);
    EXPECT_EQ(c.get(*mesh), c.allocated);
  }
  // Layer 1 is within the limit of 16 but was not allocated, while texture layer 16 is past the
  // limit; both give the same code.
  EXPECT_EQ(mesh->SetColorCount(1, 1), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(mesh->SetTexCoordCount(1, 16), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(mesh->GetTexCoordCount(1), 0u);

  IFXPtr<IFXAuthorMesh> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, fresh), IFX_SUCCESS);
  // Nothing has been allocated yet, so the capacity is zero and any count above it is refused.
  EXPECT_EQ(fresh->SetFaceCount(3), IFX_E_OUT_OF_RANGE);
  AuthorFaceRef face;
  EXPECT_EQ(fresh->GetFace(0, &face), IFX_E_OUT_OF_RANGE);
}

TEST(AuthorMeshTest, ElementAccessorsPastTheAllocationTouchNothing) {
  AuthorMeshDesc desc;
  desc.positionCount = 2;
  desc.normalCount = 2;
  desc.colorLayerCount = 1;
  desc.colorCounts[0] = 2;
  desc.texCoordLayerCount = 1;
  desc.texCoordCounts[0] = 2;
  desc.cornerDataCount = 2;
  desc.cornerDataSize = 3;
  desc.faceDataCount = 2;
  desc.faceDataSize = 5;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(mesh);
  // The markers sit in the last component of the last allocated element, directly before the place
  // where an unchecked access to element 2 would begin.
  mesh->GetPosition(1)[2] = 5.0f;
  mesh->GetNormal(1)[2] = 6.0f;
  mesh->GetColor(1, 0)[3] = 7.0f;
  mesh->GetTexCoord(1, 0)[1] = 8.0f;

  struct Case {
    const char* what;
    F32* (*element)(IFXAuthorMesh&);
    // Number of floats that may be written through the returned pointer, even when the element
    // does not exist.
    U32 width;
  };
  const Case cases[] = {
      {"position 2", [](IFXAuthorMesh& m) { return m.GetPosition(2); }, 3},
      {"normal 2", [](IFXAuthorMesh& m) { return m.GetNormal(2); }, 3},
      {"colour 2", [](IFXAuthorMesh& m) { return m.GetColor(2, 0); }, 4},
      {"colour of layer 1", [](IFXAuthorMesh& m) { return m.GetColor(0, 1); }, 4},
      {"texture coordinate 0xFFFFFFFF", [](IFXAuthorMesh& m) { return m.GetTexCoord(0xFFFFFFFFu, 0); }, 2},
      {"texture coordinate of layer 16", [](IFXAuthorMesh& m) { return m.GetTexCoord(0, 16); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    F32* element = c.element(*mesh);
    ASSERT_NE(element, nullptr);
    for (U32 i = 0; i < c.width; ++i) element[i] = 99.0f;
    // Fetching the element again must give zeros, so the 99 written through the previous pointer
    // does not survive to the next request.
    element = c.element(*mesh);
    for (U32 i = 0; i < c.width; ++i) EXPECT_EQ(element[i], 0.0f);
  }
  EXPECT_EQ(mesh->GetPosition(1)[2], 5.0f);
  EXPECT_EQ(mesh->GetNormal(1)[2], 6.0f);
  EXPECT_EQ(mesh->GetColor(1, 0)[3], 7.0f);
  EXPECT_EQ(mesh->GetTexCoord(1, 0)[1], 8.0f);

  // The distance equals the element size given in the descriptor, 3 and 5, so elements are packed
  // without padding even at odd sizes.
  EXPECT_EQ(mesh->GetCornerData(1) - mesh->GetCornerData(0), 3);
  EXPECT_EQ(mesh->GetFaceData(1) - mesh->GetFaceData(0), 5);
  // Unlike the float accessors, these return null past the end, so callers have to test the
  // pointer before using it.
  EXPECT_EQ(mesh->GetCornerData(2), nullptr);
  EXPECT_EQ(mesh->GetFaceData(2), nullptr);
}

TEST(AuthorMeshTest, MaterialCount) {
  // The materials are 0, 5, 5 and 2, which makes three distinct ids. Once the count is cut to two
  // faces, only 0 and 5 remain.
  IFXPtr<IFXAuthorMesh> mesh =
      NewTriangleMesh(3, 0, 0, {{{}, {}, {}, 0}, {{}, {}, {}, 5}, {{}, {}, {}, 5}, {{}, {}, {}, 2}});
  ASSERT_TRUE(mesh);
  U32 count = 0;
  ASSERT_EQ(mesh->GetMaterialCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(mesh->SetFaceCount(2), IFX_SUCCESS);  // only current faces count
  ASSERT_EQ(mesh->GetMaterialCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(mesh->GetMaterialCount(nullptr), IFX_E_NULL_ARGUMENT);

  struct Case {
    U32 id;
    IFXRESULT expected;
  };
  // 1023 is the highest id that can be counted. With face 0 still on material 0 it gives two
  // distinct ids, while a refused id must leave the caller's 77 untouched.
  for (const Case& c : {Case{1023, IFX_SUCCESS}, Case{1024, IFX_E_OUT_OF_RANGE}, Case{0xFFFFFFFFu, IFX_E_OUT_OF_RANGE}}) {
    SCOPED_TRACE(c.id);
    AuthorFaceRef face;
    ASSERT_EQ(mesh->GetFace(1, &face), IFX_SUCCESS);
    face.MaterialIndex() = c.id;
    count = 77;
    EXPECT_EQ(mesh->GetMaterialCount(&count), c.expected);
    EXPECT_EQ(count, c.expected == IFX_SUCCESS ? 2u : 77u);
  }
}

TEST(AuthorMeshTest, BaseVertexFlags) {
  AuthorMeshDesc desc;
  desc.positionCount = 4;
  IFXPtr<IFXAuthorMesh> without = NewAuthorMesh(desc);
  desc.HasBaseVertexFlags() = 1;
  IFXPtr<IFXAuthorMesh> with = NewAuthorMesh(desc);
  ASSERT_TRUE(without && with);

  EXPECT_EQ(without->SetBaseVertex(0, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(without->GetBaseVertex(0), 0);
  EXPECT_EQ(without->GetBaseVertexCount(), 0u);

  EXPECT_EQ(with->SetBaseVertex(0, 1), IFX_SUCCESS);
  EXPECT_EQ(with->SetBaseVertex(2, 7), IFX_SUCCESS);  // any non-zero byte counts
  // An index past the allocation gives the same code as a mesh without flags, so the result alone
  // does not tell the two apart.
  EXPECT_EQ(with->SetBaseVertex(4, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(with->GetBaseVertex(2), 7);
  EXPECT_EQ(with->GetBaseVertex(4), 0);
  // Flagged vertices are counted, not their values added: vertices 0 and 2 hold 1 and 7 and give
  // 2.
  EXPECT_EQ(with->GetBaseVertexCount(), 2u);
  ASSERT_EQ(with->SetPositionCount(1), IFX_SUCCESS);  // measured against the allocation
  EXPECT_EQ(with->GetBaseVertexCount(), 2u);
  EXPECT_EQ(with->SetBaseVertex(3, 1), IFX_SUCCESS);
}

TEST(AuthorMeshTest, WeightLists) {
  AuthorMeshDesc desc;
  desc.positionCount = 3;
  IFXPtr<IFXAuthorMesh> without = NewAuthorMesh(desc);
  desc.HasBoneWeights() = 1;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(without && mesh);
  I32 bones[3] = {};
  F32 weights[3] = {};

  EXPECT_EQ(without->SetWeightCount(0, 1), IFX_E_NOT_SET_UP);
  EXPECT_EQ(without->SetWeight(0, 0, 1, 1.0f), IFX_E_NOT_SET_UP);
  EXPECT_EQ(without->GetWeightCount(0), 0u);
  EXPECT_EQ(without->CopyWeights(0, 3, bones, weights), IFX_E_NOT_SET_UP);
  // The vertex index is checked before the presence of weights, so vertex 3 of 3 is reported as
  // out of range even on a mesh without weight lists.
  EXPECT_EQ(without->CopyWeights(3, 3, bones, weights), IFX_E_OUT_OF_RANGE);

  EXPECT_EQ(mesh->GetWeightCount(1), 0u);
  EXPECT_EQ(mesh->SetWeightCount(3, 1), IFX_E_OUT_OF_RANGE);
  // A list of length zero is valid, but it has no entry 0, so the SetWeight that follows is
  // refused.
  EXPECT_EQ(mesh->SetWeightCount(1, 0), IFX_SUCCESS);
  EXPECT_EQ(mesh->SetWeight(1, 0, 2, 0.5f), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(mesh->SetWeightCount(1, 3), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetWeightCount(1), 3u);
  EXPECT_EQ(mesh->SetWeight(1, 0, 4, 0.25f), IFX_SUCCESS);
  EXPECT_EQ(mesh->SetWeight(1, 2, 6, 0.75f), IFX_SUCCESS);
  EXPECT_EQ(mesh->SetWeight(1, 3, 6, 0.75f), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(mesh->SetWeight(3, 0, 6, 0.75f), IFX_E_OUT_OF_RANGE);

  // The arrays must have room for the entire list; space for 2 entries is refused when the vertex
  // has 3.
  EXPECT_EQ(mesh->CopyWeights(1, 2, bones, weights), IFX_E_OUT_OF_RANGE);
  ASSERT_EQ(mesh->CopyWeights(1, 3, bones, weights), IFX_SUCCESS);
  EXPECT_EQ(bones[0], 4);
  EXPECT_EQ(bones[1], -1);  // unset entries are {-1, 0}
  EXPECT_EQ(bones[2], 6);
  EXPECT_EQ(weights[0], 0.25f);
  EXPECT_EQ(weights[1], 0.0f);
  EXPECT_EQ(weights[2], 0.75f);
  EXPECT_EQ(mesh->CopyWeights(1, 3, nullptr, weights), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(mesh->CopyWeights(0, 0, nullptr, nullptr), IFX_SUCCESS);  // nothing to copy

  ASSERT_EQ(mesh->SetWeightCount(1, 1), IFX_SUCCESS);  // replaces the list
  ASSERT_EQ(mesh->CopyWeights(1, 1, bones, weights), IFX_SUCCESS);
  // Entry 0 held bone 4 before. Setting a count starts a fresh list even when it shrinks, so
  // weights must be written after the count.
  EXPECT_EQ(bones[0], -1);
}

TEST(AuthorMeshTest, SetWeightCountReportsExhaustion) {
  AuthorMeshDesc desc;
  desc.positionCount = 2;
  desc.HasBoneWeights() = 1;
  IFXPtr<IFXAuthorMesh> mesh = NewAuthorMesh(desc);
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->SetWeightCount(0, 2), IFX_SUCCESS);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(mesh->SetWeightCount(0, 4), IFX_E_NO_MEMORY);
  }
  // The earlier list of 2 is lost when the larger one cannot be made. The vertex ends with an
  // empty list, and callers cannot fall back on the old weights after this error.
  EXPECT_EQ(mesh->GetWeightCount(0), 0u);
  EXPECT_EQ(mesh->SetWeight(0, 0, 1, 1.0f), IFX_E_OUT_OF_RANGE);
}

TEST(AuthorMeshTest, Names) {
  IFXPtr<IFXAuthorMesh> mesh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, mesh), IFX_SUCCESS);
  KitString out("old");
  EXPECT_TRUE(mesh->GetName(out).IsEmpty());
  EXPECT_EQ(mesh->SetName(KitString("Box")), IFX_SUCCESS);
  // Different texts show that the two names are stored separately and that setting one does not
  // overwrite the other.
  EXPECT_EQ(mesh->SetSecondName(KitString("Box-2")), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetName(out).View(), "Box");
  EXPECT_EQ(mesh->GetSecondName(out).View(), "Box-2");
  EXPECT_EQ(mesh->SetName(KitString(nullptr)), IFX_E_NULL_ARGUMENT);
  // The null string is reported as an error, yet it still replaces the name: "Box" is gone and the
  // result has no buffer.
  EXPECT_FALSE(mesh->GetName(out).HasBuffer());
}

TEST(AuthorMeshTest, AnswersItsInterfaces) {
  IFXPtr<IFXAuthorMesh> mesh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXAuthorMesh, mesh), IFX_SUCCESS);
  IFXPtr<IFXBaseInterface> base;
  EXPECT_EQ(mesh.Query(base), IFX_SUCCESS);
  IFXPtr<IFXAuthorMeshGroup> group;
  // A failed query has its own code, so asking a mesh for an interface it lacks can be told apart
  // from other errors.
  EXPECT_EQ(mesh.Query(group), IFX_E_NOT_SUPPORTED);
}

}  // namespace

/*
 * Checks a mesh that keeps interleaved vertices in one buffer and faces, three indices each, in
 * another. The attribute bits fix the offsets and stride of a vertex, and the tests reach the data
 * through the layout and iterators the mesh hands out. Fill gives the words distinct values, so
 * that snapshots of both buffers show which ranges a copy or resize touched. Maximum counts
 * describe the allocated room and current counts the part in use, and many expectations turn on
 * that difference.
 */
#include "IFXMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "MeshFactory.h"
#include "TestAllocators.h"

namespace ifx_mesh_test {

namespace {

MeshFactory g_factory(0);

std::unique_ptr<IFXMesh> NewMesh() { return std::unique_ptr<IFXMesh>(g_factory.CreateMesh()); }

std::unique_ptr<IFXMesh> Allocated(MeshAttributes attributes, U32 vertices, U32 faces) {
  auto mesh = NewMesh();
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(mesh->Allocate(attributes, vertices, faces), IFX_SUCCESS);
  return mesh;
}

// Bytes of the vertex buffer, all allocated vertices.
std::vector<U8> VertexBytes(IFXMesh& mesh) {
  // The result is a copy, so it can still be compared after the mesh has replaced its buffer. It
  // covers the allocated vertices even when fewer are current.
  VertexLayout layout;
  mesh.GetVertexLayout(layout);
  const U8* begin = layout.vertices;
  return std::vector<U8>(begin, begin + static_cast<size_t>(layout.stride) * mesh.GetMaxNumVertices());
}

std::vector<U32> FaceWords(IFXMesh& mesh) {
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  const U32* begin = static_cast<const U32*>(faces.GetPointer());
  return std::vector<U32>(begin, begin + 3 * mesh.GetMaxNumFaces());
}

// Writes a distinct float into every 4-byte word of the vertices and a
// distinct index into every face word.
void Fill(IFXMesh& mesh, F32 base) {
  VertexLayout layout;
  mesh.GetVertexLayout(layout);
  // Counts words over the whole buffer: 5 vertices of 32 bytes give 40 floats, 8 for each vertex.
  for (U32 i = 0; i < layout.stride * mesh.GetMaxNumVertices() / 4; ++i) {
    const F32 value = base + static_cast<F32>(i);
    std::memcpy(layout.vertices + 4 * i, &value, 4);
  }
  MeshIterator faces;
  mesh.GetFaceIterator(faces);
  U32* words = static_cast<U32*>(faces.GetPointer());
  // With a base of 100, face 0 holds 100 to 102 and face 1 holds 103 to 105.
  for (U32 i = 0; i < 3 * mesh.GetMaxNumFaces(); ++i) words[i] = static_cast<U32>(base) + i;
}

F32 FloatAt(IFXMesh& mesh, U32 vertex, U32 offset) {
  VertexLayout layout;
  mesh.GetVertexLayout(layout);
  F32 value;
  std::memcpy(&value, layout.vertices + vertex * layout.stride + offset, 4);
  return value;
}

TEST(IFXMeshTest, LayoutFollowsTheAttributes) {
  struct Case {
    MeshAttributes attributes;
    U8 normal, diffuse, specular, texCoord, stride;
    U32 format;
  };
  // Positions and normals take 12 bytes each, a colour 4 and a texture layer 8; the high four bits
  // of the attributes count the layers. So 0x2F gives 12 + 12 + 4 + 4 + 16 = 48. A missing part
  // gets the offset of whatever follows it, which is why 0x11 has its normal offset at the layer,
  // 12. The format does not simply follow the layer count: without normals, one layer gives 2 but
  // two layers give 0.
  const Case cases[] = {
      {0x13, 12, 24, 24, 24, 32, 3},   // positions, normals, one layer
      {0x11, 12, 12, 12, 12, 20, 2},   // positions, one layer
      {0x03, 12, 24, 24, 24, 24, 1},   // positions, normals
      {0x01, 12, 12, 12, 12, 12, 0},   // positions only
      {0x21, 12, 12, 12, 12, 28, 0},   // positions, two layers
      {0x0F, 12, 24, 28, 32, 32, 1},   // with both colours
      {0x2F, 12, 24, 28, 32, 48, 3},
      {0xFF, 12, 24, 28, 32, 152, 3},  // the widest vertex
      {0x00, 0, 0, 0, 0, 0, 0},
      {0x12, 0, 12, 12, 12, 20, 0},    // normals without positions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto mesh = Allocated(c.attributes, 3, 1);
    VertexLayout layout;
    ASSERT_EQ(mesh->GetVertexLayout(layout), IFX_SUCCESS);
    EXPECT_EQ(layout.positionOffset, 0);
    EXPECT_EQ(layout.normalOffset, c.normal);
    EXPECT_EQ(layout.diffuseOffset, c.diffuse);
    EXPECT_EQ(layout.specularOffset, c.specular);
    EXPECT_EQ(layout.texCoordOffset, c.texCoord);
    EXPECT_EQ(layout.stride, c.stride);
    EXPECT_EQ(layout.strideByte, c.stride);
    EXPECT_EQ(layout.attributes, c.attributes);
    EXPECT_EQ(mesh->GetVertexFormat(), c.format);
    MeshAttributes out = 0;
    // The attributes come back as a reference to the caller's own variable, not to anything inside
    // the mesh.
    EXPECT_EQ(&mesh->GetAttributes(out), &out);
    EXPECT_EQ(out, c.attributes);
  }
}

TEST(IFXMeshTest, IteratorsPointIntoTheInterleavedVertex) {
  auto mesh = Allocated(0x2F, 4, 2);
  VertexLayout layout;
  mesh->GetVertexLayout(layout);
  MeshIterator it;
  mesh->GetFaceIterator(it);
  EXPECT_EQ(it.GetStride(), 12u);
  mesh->GetPositionIterator(it);
  EXPECT_EQ(it.GetStride(), 48u);
  EXPECT_EQ(it.GetPointer(), layout.vertices);
  mesh->GetNormalIterator(it);
  EXPECT_EQ(it.GetPointer(), layout.vertices + 12);
  mesh->GetDiffuseIterator(it);
  EXPECT_EQ(it.GetPointer(), layout.vertices + 24);
  // Layers start at byte 32 and take 8 bytes each, so layer 1 is at 40. Next moves on by the
  // 48-byte stride, to 88.
  ASSERT_EQ(mesh->GetTexCoordIterator(it, 1), IFX_SUCCESS);
  EXPECT_EQ(it.GetPointer(), layout.vertices + 40);
  it.Next();
  EXPECT_EQ(it.GetPointer(), layout.vertices + 88);
}

TEST(IFXMeshTest, TexCoordLayerPastTheCountIsRefused) {
  auto mesh = Allocated(0x23, 2, 1);
  MeshIterator it;
  EXPECT_EQ(mesh->GetTexCoordIterator(it, 1), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetTexCoordIterator(it, 2), IFX_E_OUT_OF_RANGE);
  // A refused layer clears the iterator, so the pointer from the successful call above does not
  // linger.
  EXPECT_EQ(it.GetPointer(), nullptr);
  auto bare = Allocated(0x03, 2, 1);
  EXPECT_EQ(bare->GetTexCoordIterator(it, 0), IFX_E_OUT_OF_RANGE);
}

TEST(IFXMeshTest, AllocateSetsCountsAndZeroesBothBuffers) {
  auto mesh = NewMesh();
  EXPECT_EQ(mesh->GetMeshFactory(), &g_factory);
  EXPECT_EQ(mesh->GetNumVertices(), 0u);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 0u);
  ASSERT_EQ(mesh->Allocate(0x13, 5, 4), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetNumVertices(), 5u);
  EXPECT_EQ(mesh->GetMaxNumVertices(), 5u);
  EXPECT_EQ(mesh->GetNumFaces(), 4u);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 4u);
  EXPECT_EQ(VertexBytes(*mesh), std::vector<U8>(5 * 32, 0));
  EXPECT_EQ(FaceWords(*mesh), std::vector<U32>(12, 0));

  // Makes the old contents nonzero, so the zeroes expected below can only come from the new
  // Allocate.
  Fill(*mesh, 1.0f);
  ASSERT_EQ(mesh->Allocate(0x03, 2, 3), IFX_SUCCESS);  // the old contents go
  EXPECT_EQ(VertexBytes(*mesh), std::vector<U8>(2 * 24, 0));
  EXPECT_EQ(FaceWords(*mesh), std::vector<U32>(9, 0));

  ASSERT_EQ(mesh->Allocate(0x13, 0, 2), IFX_SUCCESS);  // no vertices is fine
  EXPECT_EQ(mesh->GetMaxNumVertices(), 0u);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 2u);
}

TEST(IFXMeshTest, AllocateFailureLeavesAnEmptyMesh) {
  // The first round fails on the first buffer, the second on the other one. Either way the earlier
  // 3 vertices and 3 faces are lost too, unlike a failed Resize, which keeps its contents.
  for (long successes : {0L, 1L}) {
    auto mesh = Allocated(0x13, 3, 3);
    FailingAllocations failing(successes);
    EXPECT_EQ(mesh->Allocate(0x13, 10, 10), IFX_E_NO_MEMORY);
    EXPECT_EQ(mesh->GetNumVertices(), 0u);
    EXPECT_EQ(mesh->GetMaxNumVertices(), 0u);
    EXPECT_EQ(mesh->GetNumFaces(), 0u);
    EXPECT_EQ(mesh->GetMaxNumFaces(), 0u);
  }
}

TEST(IFXMeshTest, ResizeOnlyGrowsAndKeepsContents) {
  auto mesh = Allocated(0x13, 5, 20);
  Fill(*mesh, 10.0f);
  const std::vector<U8> vertices = VertexBytes(*mesh);
  const std::vector<U32> faces = FaceWords(*mesh);
  mesh->SetNumFaces(7);
  // Resize takes faces first and vertices second, the reverse of Allocate. Here 10 faces are fewer
  // than 20 and 5 vertices are equal, so nothing changes.
  ASSERT_EQ(mesh->Resize(10, 5), IFX_SUCCESS);  // smaller or equal: nothing
  EXPECT_EQ(mesh->GetMaxNumFaces(), 20u);
  EXPECT_EQ(VertexBytes(*mesh), vertices);

  ASSERT_EQ(mesh->Resize(25, 8), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 25u);
  EXPECT_EQ(mesh->GetMaxNumVertices(), 8u);
  EXPECT_EQ(mesh->GetNumFaces(), 7u);      // current counts stay
  EXPECT_EQ(mesh->GetNumVertices(), 5u);
  std::vector<U8> grownVertices = vertices;
  // The three added vertices and, below, the five added faces must be zero: 8 * 32 bytes and 25 *
  // 3 words in all.
  grownVertices.resize(8 * 32, 0);
  std::vector<U32> grownFaces = faces;
  grownFaces.resize(75, 0);
  EXPECT_EQ(VertexBytes(*mesh), grownVertices);
  EXPECT_EQ(FaceWords(*mesh), grownFaces);
}

TEST(IFXMeshTest, ResizeFailureKeepsWhatWasThere) {
  auto mesh = Allocated(0x13, 5, 5);
  Fill(*mesh, 3.0f);
  const std::vector<U8> vertices = VertexBytes(*mesh);
  {
    FailingAllocations failing(0);
    EXPECT_EQ(mesh->Resize(6, 6), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(mesh->GetMaxNumFaces(), 5u);
  {
    FailingAllocations failing(1);  // faces grow, vertices do not
    EXPECT_EQ(mesh->Resize(6, 6), IFX_E_NO_MEMORY);
  }
  // Resize is not all or nothing. The faces grow first and keep their new room of 6 when the
  // vertices then fail.
  EXPECT_EQ(mesh->GetMaxNumFaces(), 6u);
  EXPECT_EQ(mesh->GetMaxNumVertices(), 5u);
  EXPECT_EQ(VertexBytes(*mesh), vertices);
}

TEST(IFXMeshTest, CopyWithEqualLayoutsCopiesTheRanges) {
  auto source = Allocated(0x13, 6, 4);
  Fill(*source, 100.0f);
  auto mesh = Allocated(0x13, 6, 4);
  // The arguments are the first and last vertex, then the first and last face, both ends included.
  // Vertices 2 to 3 are bytes 64 to 127, and face 1 is words 3 to 5.
  ASSERT_EQ(mesh->Copy(source.get(), 2, 3, 1, 1), IFX_SUCCESS);
  const std::vector<U8> from = VertexBytes(*source);
  const std::vector<U8> to = VertexBytes(*mesh);
  EXPECT_TRUE(std::equal(from.begin() + 64, from.begin() + 128, to.begin() + 64));
  EXPECT_EQ(std::vector<U8>(to.begin(), to.begin() + 64), std::vector<U8>(64, 0));
  EXPECT_EQ(std::vector<U8>(to.begin() + 128, to.end()), std::vector<U8>(64, 0));
  const std::vector<U32> faces = FaceWords(*mesh);
  EXPECT_EQ(faces[2], 0u);
  EXPECT_EQ(faces[3], 103u);
  EXPECT_EQ(faces[5], 105u);
  EXPECT_EQ(faces[6], 0u);
}

TEST(IFXMeshTest, CopySkipsWhatItCannotCopy) {
  auto source = Allocated(0x13, 6, 4);
  Fill(*source, 100.0f);
  auto mesh = Allocated(0x13, 6, 4);
  const std::vector<U8> before = VertexBytes(*mesh);
  // A last index below the first means an empty range, which counts as success.
  EXPECT_EQ(mesh->Copy(source.get(), 5, 4, 3, 2), IFX_SUCCESS);  // both ranges empty
  EXPECT_EQ(mesh->Copy(nullptr, 0, 5, 0, 3), IFX_SUCCESS);
  EXPECT_EQ(mesh->Copy(source.get(), 6, 9, 4, 9), IFX_SUCCESS);  // beyond the source
  EXPECT_EQ(VertexBytes(*mesh), before);
  EXPECT_EQ(FaceWords(*mesh), std::vector<U32>(12, 0));
}

TEST(IFXMeshTest, CopyClipsToTheSourceAndGrowsThisMesh) {
  auto source = Allocated(0x03, 4, 2);
  Fill(*source, 1.0f);
  auto mesh = NewMesh();  // no buffers: takes the source's layout
  // The last indices are cut to the source's 3 and 1. The mesh grows to 4 vertices although
  // copying starts at vertex 1, because each vertex keeps its index.
  ASSERT_EQ(mesh->Copy(source.get(), 1, 100, 0, 100), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetMaxNumVertices(), 4u);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 2u);
  // Copy changes only the room and the contents, so a caller that wants the new vertices in use
  // must set the current count itself.
  EXPECT_EQ(mesh->GetNumVertices(), 0u);  // current counts untouched
  MeshAttributes attributes = 0;
  EXPECT_EQ(mesh->GetAttributes(attributes), 0x03u);
  EXPECT_EQ(mesh->GetVertexFormat(), 1u);
  const std::vector<U8> from = VertexBytes(*source);
  const std::vector<U8> to = VertexBytes(*mesh);
  EXPECT_TRUE(std::equal(from.begin() + 24, from.end(), to.begin() + 24));
  EXPECT_EQ(FaceWords(*mesh), FaceWords(*source));
}

TEST(IFXMeshTest, CopyAcrossLayoutsTakesTheCommonAttributes) {
  auto source = Allocated(0x27, 2, 1);  // positions, normals, diffuse, two layers
  Fill(*source, 1.0f);
  auto mesh = Allocated(0x19, 2, 1);  // positions, specular, one layer
  ASSERT_EQ(mesh->Copy(source.get(), 0, 1, 0, 0), IFX_SUCCESS);
  // Source vertex: position 0-11, normal 12-23, diffuse 24, layers 28, 36.
  // This vertex: position 0-11, specular 12, layer 16.
  for (U32 v = 0; v < 2; ++v) {
    // A source vertex is 44 bytes, so Fill moves on 11 words per vertex. Layer 0 starts at byte
    // 28, which is word 7, and lands at byte 16 here.
    const F32 base = 1.0f + 11.0f * v;
    EXPECT_EQ(FloatAt(*mesh, v, 0), base);
    EXPECT_EQ(FloatAt(*mesh, v, 8), base + 2);
    EXPECT_EQ(FloatAt(*mesh, v, 12), 0.0f);  // specular is never copied
    EXPECT_EQ(FloatAt(*mesh, v, 16), base + 7);
    EXPECT_EQ(FloatAt(*mesh, v, 20), base + 8);
  }
  EXPECT_EQ(FaceWords(*mesh), FaceWords(*source));
}

TEST(IFXMeshTest, CopyMeshIntoAnEmptyMeshCopiesEverything) {
  auto source = Allocated(0x13, 4, 3);
  Fill(*source, 5.0f);
  // Current counts below the room show that CopyMesh takes over both: 2 of 4 vertices and 1 of 3
  // faces.
  source->SetNumVertices(2);
  source->SetNumFaces(1);
  source->SwapDiffuseRedBlue();  // no diffuse: no effect
  auto mesh = NewMesh();
  ASSERT_EQ(mesh->CopyMesh(source.get()), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetNumVertices(), 2u);
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  EXPECT_EQ(mesh->GetMaxNumVertices(), 4u);
  EXPECT_EQ(mesh->GetMaxNumFaces(), 3u);
  EXPECT_EQ(mesh->GetVertexFormat(), 3u);
  EXPECT_EQ(VertexBytes(*mesh), VertexBytes(*source));
  EXPECT_EQ(FaceWords(*mesh), FaceWords(*source));

  EXPECT_EQ(NewMesh()->CopyMesh(NewMesh().get()), IFX_E_NULL_ARGUMENT);  // a source without buffers
  EXPECT_EQ(mesh->CopyMesh(nullptr), IFX_E_NULL_ARGUMENT);
  auto failing = NewMesh();
  FailingAllocations none(0);
  // The counts must stay 0 when the buffers cannot be had, not take the source's values.
  EXPECT_EQ(failing->CopyMesh(source.get()), IFX_E_NO_MEMORY);
  EXPECT_EQ(failing->GetMaxNumVertices(), 0u);
  EXPECT_EQ(failing->GetNumFaces(), 0u);
}

TEST(IFXMeshTest, CopyMeshOfTheSameShapeKeepsCurrentCounts) {
  auto source = Allocated(0x13, 4, 3);
  Fill(*source, 5.0f);
  auto mesh = Allocated(0x13, 4, 3);
  mesh->SetNumVertices(1);
  ASSERT_EQ(mesh->CopyMesh(source.get()), IFX_SUCCESS);
  // When the shapes already match, only the contents are copied: the count stays 1 although the
  // source has 4 current vertices.
  EXPECT_EQ(mesh->GetNumVertices(), 1u);
  EXPECT_EQ(VertexBytes(*mesh), VertexBytes(*source));
  EXPECT_EQ(FaceWords(*mesh), FaceWords(*source));
}

TEST(IFXMeshTest, CopyMeshIntoAnotherShapeStaysInsideThisMesh) {
  // One more texture layer and fewer vertices and faces than the source: the
  // common part is copied, the source's counts are cut to this mesh's.
  auto source = Allocated(0x13, 6, 5);
  Fill(*source, 1.0f);
  auto mesh = Allocated(0x23, 4, 2);
  ASSERT_EQ(mesh->CopyMesh(source.get()), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetNumVertices(), 4u);
  EXPECT_EQ(mesh->GetNumFaces(), 2u);
  for (U32 v = 0; v < 4; ++v) {
    const F32 base = 1.0f + 8.0f * v;  // 8 words per source vertex
    EXPECT_EQ(FloatAt(*mesh, v, 0), base);
    // Offset 20 is the last float of the normal, word 5 in both layouts. The strides differ, 32
    // bytes in the source and 40 here, so a plain block copy would go wrong from vertex 1 on.
    EXPECT_EQ(FloatAt(*mesh, v, 20), base + 5);
    EXPECT_EQ(FloatAt(*mesh, v, 24), base + 6);  // layer 0
    EXPECT_EQ(FloatAt(*mesh, v, 32), 0.0f);      // layer 1 the source lacks
  }
  const std::vector<U32> faces = FaceWords(*mesh);
  // Two faces have room for six words, so the source's first six values arrive and its other three
  // faces are dropped.
  EXPECT_EQ(faces, std::vector<U32>({1, 2, 3, 4, 5, 6}));

  // A smaller source: its counts, within this mesh.
  auto small = Allocated(0x13, 2, 1);
  // The source has room for 2 vertices but uses 1, and it is the current count that is taken.
  small->SetNumVertices(1);
  ASSERT_EQ(mesh->CopyMesh(small.get()), IFX_SUCCESS);
  EXPECT_EQ(mesh->GetNumVertices(), 1u);
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
}

TEST(IFXMeshTest, SwapsExchangeRedAndBlueOfEveryAllocatedVertex) {
  auto mesh = Allocated(0x0D, 3, 1);  // positions, diffuse at 12, specular at 16
  // Only one vertex is current, yet all three must be swapped.
  mesh->SetNumVertices(1);
  VertexLayout layout;
  mesh->GetVertexLayout(layout);
  for (U32 v = 0; v < 3; ++v) {
    const U32 diffuse = 0x11223344u + v;
    const U32 specular = 0xA1B2C3D4u;
    std::memcpy(layout.vertices + v * 20 + 12, &diffuse, 4);
    std::memcpy(layout.vertices + v * 20 + 16, &specular, 4);
  }
  const std::vector<U8> before = VertexBytes(*mesh);
  ASSERT_EQ(mesh->SwapDiffuseRedBlue(), IFX_SUCCESS);
  EXPECT_EQ(mesh->IsDiffuseSwapped(), 1u);
  EXPECT_EQ(mesh->IsSpecularSwapped(), 0u);
  for (U32 v = 0; v < 3; ++v) {
    U32 word;
    std::memcpy(&word, layout.vertices + v * 20 + 12, 4);
    // The lowest byte and the third one change places, so the v added at the bottom moves up 16
    // bits: for v = 2, 0x11223346 becomes 0x11463322.
    EXPECT_EQ(word, 0x11443322u + (v << 16));
  }
  ASSERT_EQ(mesh->SwapSpecularRedBlue(), IFX_SUCCESS);
  U32 specular;
  std::memcpy(&specular, layout.vertices + 16, 4);
  EXPECT_EQ(specular, 0xA1D4C3B2u);
  // A second swap restores the bytes and clears the flag, so the flag tells which order the stored
  // colours are in.
  mesh->SwapDiffuseRedBlue();
  mesh->SwapSpecularRedBlue();
  EXPECT_EQ(mesh->IsDiffuseSwapped(), 0u);
  EXPECT_EQ(mesh->IsSpecularSwapped(), 0u);
  EXPECT_EQ(VertexBytes(*mesh), before);
}

TEST(IFXMeshTest, SwapsDoNothingWithoutTheColour) {
  auto mesh = Allocated(0x13, 2, 1);
  Fill(*mesh, 7.0f);
  const std::vector<U8> before = VertexBytes(*mesh);
  EXPECT_EQ(mesh->SwapDiffuseRedBlue(), IFX_SUCCESS);
  EXPECT_EQ(mesh->SwapSpecularRedBlue(), IFX_SUCCESS);
  EXPECT_EQ(VertexBytes(*mesh), before);
  // The flag stays 0 because there was no colour to swap, even though the call succeeded.
  EXPECT_EQ(mesh->IsDiffuseSwapped(), 0u);
  EXPECT_EQ(mesh->IsSpecularSwapped(), 0u);
}

TEST(IFXMeshTest, GetImplementationAnswersOnlyItsCode) {
  auto mesh = NewMesh();
  void* out = &out;
  EXPECT_EQ(mesh->GetImplementation(7001, &out), IFX_SUCCESS);
  EXPECT_EQ(out, mesh.get());
  // The refusal also overwrites the mesh pointer left in out by the successful call.
  EXPECT_EQ(mesh->GetImplementation(7000, &out), IFX_E_GENERAL);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

}  // namespace ifx_mesh_test

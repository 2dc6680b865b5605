/*
 * Pins down the packed form of a skin's weights, where each mesh has its own block. A vertex takes
 * a 32-byte header (index, position, normal, weight count), followed by 8 bytes per weight (value,
 * then bone). Some tests fill blocks through Skin, from records set with SetWeights and packed by
 * PackWeights. Others call Allocate, AppendHeader and AppendEntry directly, in that order. Reading
 * goes through FindVertex, which yields a group whose offset leads back to the header and its
 * entries. The last test makes allocations fail and checks what state the blocks are left in.
 */
#include "VertexWeightBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BonesTestKit.h"
#include "TestAllocators.h"

namespace {

// Copies just the bytes written so far; the allocated room can be larger, and its unwritten rest
// is not compared.
std::vector<U8> Bytes(const VertexWeightBlock& block) {
  return std::vector<U8>(block.GetData(), block.GetData() + block.GetWrittenBytes());
}

// Two vertices packed from a mesh of six: vertex 2 with one weight, vertex 5
// with three, entries by bone index descending.
TEST(VertexWeightBlockTest, PackedBytesAreHeadersThenEntriesBoneDescending) {
  CharacterPtr character = NewCharacter();
  auto group = MakeGroup({Row(6)});
  character->SetMesh(group.get(), nullptr);
  Skin& skin = character->GetSkin();
  // The weights are sums of powers of two (0.625 = 0.5 + 0.125), so their float bytes are exact
  // and can be spelled out below.
  SkinWeight v5b1 = Weight(0, 5, 1, 0.625f), v2b0 = Weight(0, 2, 0, 1.0f);
  SkinWeight v5b3 = Weight(0, 5, 3, 0.25f), v5b2 = Weight(0, 5, 2, 0.125f);
  // A packed vertex has one position and one normal for all its weights, so the three records of
  // vertex 5 carry the same values.
  for (SkinWeight* record : {&v5b1, &v5b3, &v5b2}) {
    record->position = {1, 2, 3};
    record->normal = {0, 0, 1};
  }
  v2b0.position = {0.5f, 0, 0};
  v2b0.normal = {0, 1, 0};
  // The records go in out of order on purpose: Sort has to bring vertex 2 ahead of vertex 5 and
  // the bones of vertex 5 into the order 3, 2, 1.
  SetWeights(skin, {v5b1, v2b0, v5b3, v5b2});
  skin.Sort();
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  ASSERT_EQ(skin.PackedWeights().size(), 1u);
  const VertexWeightBlock& block = skin.PackedWeights()[0];
  const std::vector<U8> expected = {
      0x02, 0x00, 0x00, 0x00,                                                  // vertex 2
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (0.5, 0, 0)
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  // (0, 1, 0)
      0x01, 0x00, 0x00, 0x00,                                                  // one weight
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,                          // 1.0, bone 0
      0x05, 0x00, 0x00, 0x00,                                                  // vertex 5
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // (1, 2, 3)
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // (0, 0, 1)
      0x03, 0x00, 0x00, 0x00,                                                  // three weights
      0x00, 0x00, 0x80, 0x3E, 0x03, 0x00, 0x00, 0x00,                          // 0.25, bone 3
      0x00, 0x00, 0x00, 0x3E, 0x02, 0x00, 0x00, 0x00,                          // 0.125, bone 2
      0x00, 0x00, 0x20, 0x3F, 0x01, 0x00, 0x00, 0x00,                          // 0.625, bone 1
  };
  EXPECT_EQ(Bytes(block), expected);
  // Room is reserved for a header per mesh vertex, 192 + 32 = 224 bytes, although only two headers
  // and four entries, 96 bytes, are written.
  EXPECT_EQ(block.GetDataSize(), 32u * 6 + 8u * 4);
  EXPECT_EQ(block.GetVertexCount(), 6u);
  EXPECT_EQ(block.GetWeightCount(), 4u);
  EXPECT_EQ(block.GetHeaderCount(), 2u);
}

// The vertex index and the weight count each fill their 32-bit slot: vertex
// 65,536 is not vertex 0, and 300 weights are not 44.
TEST(VertexWeightBlockTest, LargeVertexIndicesAndWeightCountsSurvivePackingAndUnpacking) {
  constexpr U32 kVertices = 70000;
  constexpr U32 kCrowded = 65536;
  CharacterPtr character = NewCharacter();
  for (U32 b = 0; b < 300; ++b) AddBone(*character, nullptr, "bone", 1);
  auto group = MakeGroup({Row(kVertices)});
  character->SetMesh(group.get(), nullptr);
  Skin& skin = character->GetSkin();
  std::vector<SkinWeight> records;
  for (U32 v = 0; v < kVertices; ++v) {
    if (v == kCrowded) {
      // One vertex holds 300 of the 70,299 records; the others have one each.
      for (I32 bone = 0; bone < 300; ++bone) records.push_back(Weight(0, static_cast<I32>(v), bone, 1.0f / 300));
    } else {
      records.push_back(Weight(0, static_cast<I32>(v), static_cast<I32>(v % 7), 1.0f));
    }
  }
  SetWeights(skin, records);
  skin.CacheVertices(*character);
  ASSERT_EQ(skin.PackWeights(), IFX_SUCCESS);
  VertexWeightBlock& block = skin.PackedWeights()[0];
  EXPECT_EQ(block.GetHeaderCount(), kVertices);
  VertexWeightBlock::Group crowded;
  ASSERT_TRUE(block.FindVertex(kCrowded, crowded));
  EXPECT_EQ(crowded.count, 300u);
  EXPECT_EQ(crowded.position, (Vector3{65536, 0, 0}));
  const U8* header = block.GetData() + crowded.offset;
  // 65,536 is 0x00010000, so its lowest set byte is the third one. A 16-bit index would read back
  // as 0.
  EXPECT_EQ(std::vector<U8>(header, header + 4), (std::vector<U8>{0x00, 0x00, 0x01, 0x00}));
  // The count sits at byte 28, after 4 bytes of index and two vectors of 12. 300 is 0x012C, stored
  // low byte first.
  EXPECT_EQ(std::vector<U8>(header + 28, header + 32), (std::vector<U8>{0x2C, 0x01, 0x00, 0x00}));
  // The records were added with bones rising from 0, so finding bone 299 first shows that they
  // were reordered before being written.
  EXPECT_EQ(block.ReadEntry(crowded, 0).bone, 299);
  VertexWeightBlock::Group first;
  // Vertex 0 lies before the group just read, so this also makes the search go back to the start.
  ASSERT_TRUE(block.FindVertex(0, first));
  EXPECT_EQ(first.count, 1u);

  std::vector<SkinWeight> packed = WeightsOf(skin);
  skin.UnpackWeights();
  // The comparison runs index by index, so the unpacked records must be in the order in which the
  // packed ones were listed.
  skin.Sort();
  ASSERT_EQ(skin.Weights().size(), packed.size());
  for (U64 i = 0; i < packed.size(); ++i) {
    const SkinWeight& a = packed[i];
    const SkinWeight& b = skin.Weights()[i];
    ASSERT_TRUE(a.mesh == b.mesh && a.vertex == b.vertex && a.bone == b.bone && a.weight == b.weight &&
                a.position == b.position && a.normal == b.normal)
        << i;
  }
}

TEST(VertexWeightBlockTest, AppendingKeepsVerticesRisingAndTheAnnouncedRoom) {
  VertexWeightBlock block;
  // Room for three headers and four entries: 3 * 32 + 4 * 8 = 128 bytes.
  ASSERT_EQ(block.Allocate(3, 4), IFX_SUCCESS);
  // An entry belongs to the header before it, so without a header there is nothing to attach it
  // to.
  EXPECT_EQ(block.AppendEntry(1, 0), IFX_E_NOT_SET_UP);
  EXPECT_EQ(block.AppendHeader(0, {}, {}), IFX_SUCCESS);
  EXPECT_EQ(block.AppendEntry(1, 0), IFX_SUCCESS);
  EXPECT_EQ(block.AppendHeader(9, {}, {}), IFX_SUCCESS);
  EXPECT_EQ(block.AppendEntry(0.5f, 1), IFX_SUCCESS);
  EXPECT_EQ(block.AppendEntry(0.5f, 2), IFX_SUCCESS);
  // A vertex not above the last would be written where no reader finds it.
  EXPECT_EQ(block.AppendHeader(5, {}, {}), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(block.AppendHeader(9, {}, {}), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(block.AppendHeader(10, {}, {}), IFX_SUCCESS);
  EXPECT_EQ(block.AppendHeader(11, {}, {}), IFX_E_WRITE_ERROR);
  EXPECT_EQ(block.AppendEntry(1, 3), IFX_SUCCESS);
  EXPECT_EQ(block.AppendEntry(1, 4), IFX_E_WRITE_ERROR);
  // Refused appends leave no trace: the counts cover the successful calls alone, and the block is
  // exactly full.
  EXPECT_EQ(block.GetHeaderCount(), 3u);
  EXPECT_EQ(block.GetEntryCount(), 4u);
  EXPECT_EQ(block.GetWrittenBytes(), block.GetDataSize());

  // The readers' walk: forward from the last group read, restarting for an
  // earlier vertex.
  VertexWeightBlock::Group group;
  EXPECT_TRUE(block.FindVertex(9, group));
  EXPECT_EQ(group.count, 2u);
  EXPECT_EQ(block.ReadEntry(group, 1).bone, 2);
  // Vertex 5 was refused above. The search goes back past 9 and must stop on meeting a higher
  // index without a match.
  EXPECT_FALSE(block.FindVertex(5, group));
  EXPECT_TRUE(block.FindVertex(0, group));
  EXPECT_TRUE(block.FindVertex(10, group));
  EXPECT_FALSE(block.FindVertex(12, group));
  EXPECT_TRUE(block.FindVertex(9, group));
  block.WriteEntry(group, 0, 0.25f, 7);
  block.WriteVertex(group, {1, 2, 3}, {0, 1, 0});
  // Finding the vertex again fills the group afresh from the block, so the checks below see what
  // was written there.
  ASSERT_TRUE(block.FindVertex(9, group));
  EXPECT_EQ(block.ReadEntry(group, 0).weight, 0.25f);
  EXPECT_EQ(block.ReadEntry(group, 0).bone, 7);
  EXPECT_EQ(group.position, (Vector3{1, 2, 3}));
  EXPECT_EQ(group.normal, (Vector3{0, 1, 0}));

  std::vector<VertexWeightBlock> moved;
  moved.push_back(std::move(block));
  // Moving hands the buffer over and leaves the source with a null pointer, so the bytes have one
  // owner when a vector relocates its blocks.
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(moved[0].GetHeaderCount(), 3u);
}

TEST(VertexWeightBlockTest, ABlockThatCannotBeAllocatedStaysEmpty) {
  VertexWeightBlock block;
  ASSERT_EQ(block.Allocate(2, 2), IFX_SUCCESS);
  {
    // The argument is the number of allocations that still succeed, so here the very first one
    // fails. The earlier room for two vertices is given up too.
    FailingAllocations failing(0);
    EXPECT_EQ(block.Allocate(10, 10), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetDataSize(), 0u);
  EXPECT_EQ(block.GetVertexCount(), 0u);
  EXPECT_EQ(block.AppendHeader(0, {}, {}), IFX_E_WRITE_ERROR);
  VertexWeightBlock::Cursor cursor;
  VertexWeightBlock::Group group;
  EXPECT_FALSE(block.ReadGroup(cursor, group));

  CharacterPtr character = NewCharacter();
  auto meshes = MakeGroup({Row(2), Row(2)});
  character->SetMesh(meshes.get(), nullptr);
  Skin& skin = character->GetSkin();
  SetWeights(skin, {Weight(0, 1, 0, 1), Weight(1, 0, 0, 1)});
  skin.Sort();
  {
    // One allocation succeeds: the block of mesh 0 is packed in full, and the block of mesh 1 gets
    // no memory.
    FailingAllocations failing(1);
    EXPECT_EQ(skin.PackWeights(), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(skin.PackedWeights()[0].GetHeaderCount(), 1u);
  EXPECT_EQ(skin.PackedWeights()[1].GetData(), nullptr);
  character->UpdateTransforms(Character::kStoreGlobal);
  skin.Deform(*character, true, true);  // an empty block deforms nothing
}

}  // namespace

// The block decoders on payloads laid out by hand: a sound one reads back,
// a cut or spoiled one ends in a fault, never past its bytes, and sizes no
// file of the tests comes near are refused before anything is made for them.

#include <gtest/gtest.h>

#include "ClodDecoder.h"
#include "MotionBlockDecoder.h"
#include "W3dFileReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One track of one key: every field plain, so the coder stays idle.
Bytes OneKeyMotion(std::uint32_t keys) {
  return w3d_test::ExpectedBytes()
      .String("Walk")
      .U32(1)
      .F32s({0.25f, 0.125f})
      .String("Hip")
      .U32(keys)
      .F32s({0.5f, 0.5f})
      .F32(2.0f)                // time
      .F32s({1, 2, 3})          // position
      .F32s({1, 0, 0, 0})       // rotation
      .F32s({1, 0, -0.5f})      // scale less one
      .U32(0);
}

TEST(BlockDecoders, AMotionBlockReadsBackAndItsCutsFail) {
  const Bytes payload = OneKeyMotion(1);
  motion_test::DecodedMotion motion;
  ASSERT_EQ(motion_test::DecodeMotionBlock(payload, motion), "");
  ASSERT_EQ(motion.tracks.size(), 1u);
  ASSERT_EQ(motion.tracks[0].keys.size(), 1u);
  const MotionKeyFrame& key = motion.tracks[0].keys[0];
  EXPECT_EQ(key.time, 2.0f);
  EXPECT_EQ(key.position.y, 2.0f);
  EXPECT_EQ(key.scale.x, 2.0f);
  EXPECT_EQ(key.scale.z, 0.5f);
  for (std::size_t size = 0; size < payload.size(); ++size) {
    motion_test::DecodedMotion cut;
    EXPECT_NE(motion_test::DecodeMotionBlock(Bytes(payload.begin(), payload.begin() + size), cut), "") << size;
  }
}

TEST(BlockDecoders, ATrackOfMoreKeysThanTheReaderTakesIsRefused) {
  motion_test::DecodedMotion motion;
  EXPECT_EQ(motion_test::DecodeMotionBlock(OneKeyMotion(0x00400001), motion), "a track longer than the reader takes");
}

// A declaration of one mesh, its counts as given.
Bytes Declaration(std::uint32_t vertices, std::uint32_t faces, std::uint32_t resolutions) {
  return w3d_test::ExpectedBytes()
      .String("M")
      .U32(0)                                   // flags
      .U32(1)                                   // meshes
      .U32(vertices).U32(faces).U32(0).U32(0)   // vertices, faces, updates, changes
      .F32(1.0f).U32(1)                         // volume, attributes
      .U32(0)                                   // styles
      .F32s({0, 0, 0, 1, 1})                    // sphere, bias
      .F32s({1, 1, 1, 1, 1})                    // quanta
      .U32(resolutions);
}

TEST(BlockDecoders, AModelLargerThanTheReaderTakesIsRefused) {
  const std::vector<std::vector<std::uint32_t>> cases = {{0x00400001, 1, 0}, {1, 0x00400001, 0}, {1, 1, 0x00400001}};
  for (const auto& c : cases) {
    clod_test::ClodDecoder decoder;
    EXPECT_EQ(decoder.Decode({Declaration(c[0], c[1], c[2])}), "a model larger than the reader takes");
  }
  clod_test::ClodDecoder decoder;
  EXPECT_EQ(decoder.Decode({Declaration(0x00400000, 0x00400000, 0x00400000)}), "a block is missing");
}

}  // namespace

/*
 * Checks the motion writer: the bytes of its blocks, the steps it picks from quality and track,
 * and its change to the motion itself, whose keys become the ones a reader would rebuild. Motion
 * builds a resource from tracks of keys, Add or WriteAndDecode sends it through the writer, and
 * KeysOf reads what the motion then holds. Tests compare the keys given, the keys decoded from the
 * block and the keys kept. SetQuality has to come before Add, because AddEntry already encodes and
 * rewrites the keys.
 */
#include "CIFXWriterMotion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXMotionResource.h"
#include "IFXWriterQuality.h"
#include "MotionBlockDecoder.h"
#include "ProblemLineCatcher.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_motion_test {

namespace {

using namespace writer_test;
using Keys = std::vector<MotionKeyFrame>;
using Tracks = std::vector<std::pair<std::string, Keys>>;

// About 0.0030003 s, kept as bits so that comparisons are exact to the last bit.
constexpr U32 kTimeStepBits = 0x3B44A0AF;
constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN();

// The scale defaults to 1, which the writer stores less 1, so a default key codes a scale of 0.
MotionKeyFrame Key(F32 time, Vector3 position = {}, Quaternion rotation = {}, Vector3 scale = {1.0f, 1.0f, 1.0f}) {
  MotionKeyFrame key;
  key.time = time;
  key.position = position;
  key.rotation = rotation;
  key.scale = scale;
  return key;
}

Quaternion Rotation(F32 w, F32 x, F32 y, F32 z) {
  Quaternion q;
  q.Set(w, x, y, z);
  return q;
}

// 1 / step as the block stores it.
F32 Inverse(F32 step) { return static_cast<F32>(1.0 / static_cast<double>(step)); }

class MotionWriter : public ::testing::Test {
 protected:
  // Initialize has to run before AddEntry, which otherwise answers IFX_E_NOT_SET_UP. No quality is
  // set here, so a test that does not call SetQuality runs at the writer's starting value of 100.
  MotionWriter() {
    IFXCreateComponent(CID_CIFXWriterMotion, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
  }

  IFXPtr<IFXMotionResource> Motion(const Tracks& tracks) {
    IFXPtr<IFXMotionResource> motion;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXMotionResource, motion), IFX_SUCCESS);
    motion->SetSceneGraph(m_scene.sceneGraph.Get());
    for (const auto& [name, keys] : tracks) {
      const KitString text(name.c_str());
      U32 track = 0;
      EXPECT_EQ(motion->AddTrack(&text, &track), IFX_SUCCESS);
      // Insertion merges keys within 0.01 s of each other, so a motion can hold fewer keys than it
      // was given. Tests that need them all keep them further apart.
      EXPECT_EQ(motion->InsertKeyFrames(track, static_cast<U32>(keys.size()), keys.data()), IFX_SUCCESS);
    }
    return motion;
  }

  void SetQuality(U32 quality) {
    IFXPtr<IFXWriterQuality> qualities;
    ASSERT_EQ(m_writer.Query(qualities), IFX_SUCCESS);
    ASSERT_EQ(qualities->SetQuality(quality), IFX_SUCCESS);
  }

  IFXRESULT Add(IFXMotionResource* motion, const char* name = "Walk") {
    const KitString text(name);
    return m_writer->AddEntry(motion, &text);
  }

  // Writes the motion and decodes its one block.
  motion_test::DecodedMotion WriteAndDecode(IFXMotionResource* motion) {
    // After a wrong block count or a decoding error the test goes on with whatever was decoded, so
    // callers assert the number of tracks before they index them.
    motion_test::DecodedMotion decoded;
    EXPECT_EQ(Add(motion), IFX_SUCCESS);
    const std::vector<DrainedBlock> blocks = Drain(*m_writer);
    EXPECT_EQ(blocks.size(), 1u);
    if (blocks.size() == 1) {
      EXPECT_EQ(motion_test::DecodeMotionBlock(blocks[0].payload, decoded), "");
    }
    return decoded;
  }

  // Gives copies, so keys taken before Add stay as they were when the writer rewrites the motion.
  static Keys KeysOf(IFXMotionResource& motion, U32 track) {
    U32 count = 0;
    motion.GetKeyFrameCount(track, &count);
    Keys keys(count);
    motion.GetKeyFrames(track, 0, count, keys.data());
    return keys;
  }

  WriterScene m_scene;
  IFXPtr<IFXWriter> m_writer;
};

TEST_F(MotionWriter, AMotionWithoutTracksWritesItsHeadAndEnd) {
  SetQuality(1000);
  ASSERT_EQ(Add(Motion({}).Get()), IFX_SUCCESS);
  IFXRESULT last = IFX_SUCCESS;
  const std::vector<DrainedBlock> blocks = Drain(*m_writer, &last);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(last, IFX_W_NO_MORE_BLOCKS);
  EXPECT_EQ(blocks[0].type, 0xFFFFFF67u);
  EXPECT_EQ(blocks[0].priority, 0u);
  // 1/65536 = 2^-16: exponent 127 - 16.
  EXPECT_EQ(blocks[0].payload, w3d_test::ExpectedBytes().String("Walk").U32(0).U32(kTimeStepBits).U32(0x37800000).U32(0).Get());
}

// One key is first and last at once: all of it raw, the scale less 1. Its
// one move spans nothing, so the position step stays 1/32768.
TEST_F(MotionWriter, AOneKeyTrackIsWrittenRaw) {
  SetQuality(1000);
  const Keys keys = {Key(0.25f, {1.0f, 2.0f, 3.0f}, Rotation(0.5f, 0.5f, 0.5f, 0.5f), {2.0f, 1.0f, 0.5f})};
  IFXPtr<IFXMotionResource> motion = Motion({{"Hips", keys}});
  ASSERT_EQ(Add(motion.Get(), "Jump"), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*m_writer);
  ASSERT_EQ(blocks.size(), 1u);
  // The scale (2, 1, 0.5) is stored as (1, 0, -0.5). With a single key no difference is quantised,
  // so the floats are exact and the motion keeps its key unchanged.
  const std::vector<U8> expected = w3d_test::ExpectedBytes()
                                       .String("Jump")
                                       .U32(1)
                                       .U32(kTimeStepBits)
                                       .U32(0x37800000)
                                       .String("Hips")
                                       .U32(1)
                                       .U32(0x38000000)  // 2^-15
                                       .U32(0x38000000)
                                       .F32(0.25f)
                                       .F32s({1.0f, 2.0f, 3.0f})
                                       .F32s({0.5f, 0.5f, 0.5f, 0.5f})
                                       .F32s({1.0f, 0.0f, -0.5f})
                                       .U32(0);
  EXPECT_EQ(blocks[0].payload, expected);
  EXPECT_EQ(KeysOf(*motion, 0), keys);
}

// The reader rebuilds exactly the keys the motion holds afterwards, and they
// lie within half a step of the keys given.
TEST_F(MotionWriter, TheMotionKeepsTheKeysAReaderRebuilds) {
  SetQuality(1000);
  const F32 half = 0.70710678f;
  const Tracks tracks = {
      {"Two", {Key(0.0f), Key(1.0f, {0.5f, -0.25f, 2.0f}, Rotation(half, 0.0f, 0.0f, half), {1.5f, 1.0f, 1.0f})}},
      {"Five",
       {Key(0.0f, {1.0f, 1.0f, 1.0f}, Rotation(1.0f, 0.0f, 0.0f, 0.0f), {2.0f, 2.0f, 2.0f}),
        Key(0.2f, {1.5f, 0.75f, 1.0f}, Rotation(0.9238795f, 0.3826834f, 0.0f, 0.0f), {2.25f, 2.0f, 1.5f}),
        Key(0.45f, {3.0f, -2.0f, 0.5f}, Rotation(0.7071068f, 0.0f, -0.7071068f, 0.0f), {1.0f, 1.0f, 1.0f}),
        Key(0.7f, {2.5f, -2.5f, -1.25f}, Rotation(0.5f, 0.5f, -0.5f, 0.5f), {0.5f, 0.75f, 1.0f}),
        Key(1.3f, {0.0f, 0.0f, 0.0f}, Rotation(0.0f, 0.0f, 0.0f, 1.0f), {1.0f, 1.0f, 1.0f})}},
  };
  IFXPtr<IFXMotionResource> motion = Motion(tracks);
  const motion_test::DecodedMotion decoded = WriteAndDecode(motion.Get());
  EXPECT_EQ(decoded.name, "Walk");
  EXPECT_EQ(std::bit_cast<U32>(decoded.timeStep), kTimeStepBits);
  ASSERT_EQ(decoded.tracks.size(), 2u);
  for (U32 t = 0; t < 2; ++t) {
    SCOPED_TRACE(tracks[t].first);
    const motion_test::DecodedTrack& track = decoded.tracks[t];
    const Keys& given = tracks[t].second;
    EXPECT_EQ(track.name, tracks[t].first);
    // Equality and not nearness: the writer must rebuild keys with the same arithmetic as the
    // reader, or the motion and its block would drift apart.
    EXPECT_EQ(KeysOf(*motion, t), track.keys);
    ASSERT_EQ(track.keys.size(), given.size());
    for (std::size_t j = 0; j < given.size(); ++j) {
      const MotionKeyFrame& got = track.keys[j];
      // Half of the 0.0030003 s step is 0.0015, and 0.0016 leaves room for float rounding. The
      // position and scale limits below are looser, a whole step each.
      EXPECT_NEAR(got.time, given[j].time, 0.0016);
      EXPECT_NEAR(got.position.x, given[j].position.x, track.positionStep);
      EXPECT_NEAR(got.position.y, given[j].position.y, track.positionStep);
      EXPECT_NEAR(got.position.z, given[j].position.z, track.positionStep);
      EXPECT_NEAR(got.scale.x, given[j].scale.x, track.scaleStep);
      EXPECT_NEAR(got.scale.z, given[j].scale.z, track.scaleStep);
      EXPECT_NEAR(got.rotation.w, given[j].rotation.w, 1e-4);
      EXPECT_NEAR(got.rotation.y, given[j].rotation.y, 1e-4);
    }
  }
  // The five-key track's moves from the origin on spread over 4 x 5.25 x 3:
  // 7.25 long.
  EXPECT_EQ(decoded.tracks[1].positionStep, Inverse(static_cast<F32>(32768.0 / 7.25)));
}

// Middle times travel as multiples of the time step: 0.5 s is 167 of them.
TEST_F(MotionWriter, AMiddleTimeBecomesAMultipleOfTheTimeStep) {
  IFXPtr<IFXMotionResource> motion = Motion({{"T", {Key(0.0f), Key(0.5f), Key(1.0f)}}});
  ASSERT_EQ(Add(motion.Get()), IFX_SUCCESS);
  const Keys keys = KeysOf(*motion, 0);
  ASSERT_EQ(keys.size(), 3u);
  // 0.5 / 0.0030003 is 166.65, which rounds to 167, so the key moves about 1 ms later. The product
  // is formed in double and narrowed once, as exact equality needs.
  EXPECT_EQ(keys[1].time, static_cast<F32>(167.0 * static_cast<double>(std::bit_cast<F32>(kTimeStepBits))));
  EXPECT_FLOAT_EQ(keys[1].time, 0.5010501f);
  // The last time is stored raw and comes back exact.
  EXPECT_EQ(keys[2].time, 1.0f);
}

// A middle key 0.0101 s after the first comes back 3 steps (0.0090009 s)
// after it, within 0.01 s: re-inserting it merges it into the first key.
TEST_F(MotionWriter, KeysRebuiltCloserThanTheMergingWindowMerge) {
  // 0.0101 s lies just outside the merging window, so the first insertion keeps three keys. 0.0101
  // / 0.0030003 is 3.37 and rounds down to 3 steps, which lies inside it.
  IFXPtr<IFXMotionResource> motion = Motion({{"T", {Key(0.0f), Key(0.0101f, {1.0f, 0.0f, 0.0f}), Key(1.0f)}}});
  const motion_test::DecodedMotion decoded = WriteAndDecode(motion.Get());
  ASSERT_EQ(decoded.tracks.size(), 1u);
  ASSERT_EQ(decoded.tracks[0].keys.size(), 3u);
  EXPECT_FLOAT_EQ(decoded.tracks[0].keys[1].time, 0.0090009f);
  const Keys kept = KeysOf(*motion, 0);
  ASSERT_EQ(kept.size(), 2u);
  // The block holds three keys while the motion ends with two, and the merged key takes the later
  // key's values, its time included.
  EXPECT_EQ(kept[0], decoded.tracks[0].keys[1]);
}

TEST_F(MotionWriter, ThePositionStepShrinksWithTheTracksReach) {
  SetQuality(1000);
  struct Case {
    const char* what;
    Keys keys;
    F32 step;  // P2
  };
  // The multiplier is 32768 divided by the diagonal of the box around the moves, or by 1 if that
  // is shorter. A reach of 1000 gives 32.768; the moves (3, 4, 0) and (0, 0, 0) give 5 and so
  // 6553.6; half a unit leaves 32768.
  const Case cases[] = {
      {"at the origin", {Key(0.0f), Key(1.0f)}, 32768.0f},
      {"0 then 1000 on one axis", {Key(0.0f), Key(1.0f, {1000.0f, 0.0f, 0.0f})}, 32.768f},
      {"held at (3, 4, 0)", {Key(0.0f, {3.0f, 4.0f, 0.0f}), Key(1.0f, {3.0f, 4.0f, 0.0f})}, 6553.6f},
      {"half a unit", {Key(0.0f), Key(1.0f, {0.5f, 0.0f, 0.0f})}, 32768.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary motion lives to the end of the full statement, so its raw pointer holds for
    // the whole call.
    const motion_test::DecodedMotion decoded = WriteAndDecode(Motion({{"T", c.keys}}).Get());
    ASSERT_EQ(decoded.tracks.size(), 1u);
    EXPECT_EQ(decoded.tracks[0].positionStep, Inverse(c.step));
    EXPECT_EQ(decoded.tracks[0].scaleStep, Inverse(32768.0f));
  }
}

TEST_F(MotionWriter, QualitySetsTheSteps) {
  struct Case {
    const char* what;
    bool set;
    U32 quality;
    U32 stored;
    // These are multipliers, steps per unit: a larger one is finer, and the block stores their
    // inverses.
    F32 rotation, position, scale;  // P1, P2 of a track at the origin, P3
  };
  const Case cases[] = {
      {"5000", true, 5000, 1000, 65536.0f, 32768.0f, 32768.0f},
      {"1000", true, 1000, 1000, 65536.0f, 32768.0f, 32768.0f},
      {"999: the curve below the jump", true, 999, 999, 4096.0f, 512.0f, 181.01934f},
      {"a new writer", false, 0, 100, 337.0441f, 78.66201f, 38.001804f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new writer, since a quality once set would stay and spoil the case that
    // relies on the starting value.
    IFXCreateComponent(CID_CIFXWriterMotion, m_writer);
    ASSERT_EQ(m_writer->Initialize(m_scene.coreServices.Get()), IFX_SUCCESS);
    if (c.set) SetQuality(c.quality);
    IFXPtr<IFXWriterQuality> qualities;
    ASSERT_EQ(m_writer.Query(qualities), IFX_SUCCESS);
    U32 stored = 0;
    EXPECT_EQ(qualities->GetQuality(&stored), IFX_SUCCESS);
    // A quality above 1000 is accepted but stored as 1000, so 5000 and 1000 give equal steps. From
    // 999 to 1000 the rotation multiplier jumps from 4096 to 65536.
    EXPECT_EQ(stored, c.stored);

    const CIFXWriterMotion::Steps steps = CIFXWriterMotion::StepsFor(c.stored);
    EXPECT_FLOAT_EQ(steps.rotation, c.rotation);
    EXPECT_FLOAT_EQ(steps.position, c.position);
    EXPECT_FLOAT_EQ(steps.scale, c.scale);
    const motion_test::DecodedMotion decoded = WriteAndDecode(Motion({{"T", {Key(0.0f), Key(1.0f)}}}).Get());
    EXPECT_EQ(decoded.rotationStep, Inverse(steps.rotation));
    ASSERT_EQ(decoded.tracks.size(), 1u);
    EXPECT_EQ(decoded.tracks[0].positionStep, Inverse(steps.position));
    EXPECT_EQ(decoded.tracks[0].scaleStep, Inverse(steps.scale));
  }
  // The curve's powers of two are exact.
  const CIFXWriterMotion::Steps steps = CIFXWriterMotion::StepsFor(999);
  // 4096 is 2^12 and 512 is 2^9. The scale's 181.01934 is no power of two, so it is compared only
  // within float tolerance above.
  EXPECT_EQ(steps.rotation, 4096.0f);
  EXPECT_EQ(steps.position, 512.0f);
  IFXPtr<IFXWriterQuality> qualities;
  ASSERT_EQ(m_writer.Query(qualities), IFX_SUCCESS);
  EXPECT_EQ(qualities->GetQuality(nullptr), IFX_E_NULL_ARGUMENT);
}

// Values that are not finite, and differences whose quantised magnitude
// would not fit 32 unsigned bits, fail the motion with a line naming motion,
// track and key: nothing is queued and the track keeps its keys. Everything
// that fits is written and reads back as rebuilt.
TEST_F(MotionWriter, ValuesThatCannotBeCodedFailTheMotion) {
  SetQuality(1000);
  struct Case {
    const char* what;
    Keys keys;
    const char* line;  // null: written
  };
  // The time cases need three keys because only a middle time is quantised; the last one is stored
  // raw. Position and scale are coded as differences for the last key too, so two keys are enough
  // there.
  const Case cases[] = {
      {"a position that is not a number", {Key(0.0f), Key(0.5f, {kNaN, 0.0f, 0.0f}), Key(1.0f)},
       "the motion \"Walk\", track \"T\" holds a key value that is no finite number"},
      {"an infinite scale", {Key(0.0f, {}, {}, {INFINITY, 1.0f, 1.0f})},
       "the motion \"Walk\", track \"T\" holds a key value that is no finite number"},
      // 1.3e7 x 333.3 and 140000 x 32768 pass 2^32; 5e9 at the step 1 too.
      {"a time gap of 1.3e7 s", {Key(0.0f), Key(1.3e7f), Key(1.3e7f + 1.0f)},
       "the motion \"Walk\", track \"T\": the time of key 1 differs from the key before by more than"},
      {"a scale step of 140000", {Key(0.0f), Key(1.0f, {}, {}, {140001.0f, 1.0f, 1.0f})},
       "the motion \"Walk\", track \"T\": the scale of key 1 differs"},
      {"a position range of 5e9", {Key(0.0f), Key(1.0f, {5.0e9f, 0.0f, 0.0f})},
       "the motion \"Walk\", track \"T\": the position of key 1 differs"},
      // Beyond 31 bits but within 32: written.
      {"a time gap of 7e6 s", {Key(0.0f), Key(7.0e6f), Key(7.0e6f + 1.0f)}, nullptr},
      {"a scale step of 70000", {Key(0.0f), Key(1.0f, {}, {}, {70001.0f, 1.0f, 1.0f})}, nullptr},
      {"a position range of 3e9", {Key(0.0f), Key(1.0f, {3.0e9f, 0.0f, 0.0f})}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProblemLineCatcher catcher;
    IFXPtr<IFXMotionResource> motion = Motion({{"T", c.keys}});
    const Keys before = KeysOf(*motion, 0);
    // The written cases land between 2^31 (2.15e9) and 2^32 (4.29e9): 7e6 x 333.3 is 2.33e9, 70000
    // x 32768 is 2.29e9, and 3e9 is taken at the step 1. A signed 32-bit conversion would break
    // them.
    if (!c.line) {
      const motion_test::DecodedMotion decoded = WriteAndDecode(motion.Get());
      EXPECT_TRUE(catcher.Lines().empty());
      ASSERT_EQ(decoded.tracks.size(), 1u);
      const Keys after = KeysOf(*motion, 0);
      ASSERT_EQ(decoded.tracks[0].keys.size(), after.size());
      for (std::size_t j = 0; j < after.size(); ++j) {
        EXPECT_EQ(decoded.tracks[0].keys[j].time, after[j].time);
        EXPECT_EQ(decoded.tracks[0].keys[j].position.x, after[j].position.x);
        EXPECT_EQ(decoded.tracks[0].keys[j].scale.x, after[j].scale.x);
        // Within one step of what was asked (time step 0.003, scale 1/32768).
        EXPECT_NEAR(after[j].time, before[j].time, 0.0031 + before[j].time * 1e-7);
        EXPECT_NEAR(after[j].scale.x, before[j].scale.x, 0.01);
        // The relative part covers the spacing of floats: near 3e9 neighbours are 256 apart, and
        // 3e9 x 1e-7 allows 300. The 1.0 is the position step itself.
        EXPECT_NEAR(after[j].position.x, before[j].position.x, 1.0 + before[j].position.x * 1e-7);
      }
      continue;
    }
    EXPECT_EQ(Add(motion.Get()), IFX_E_OUT_OF_RANGE);
    EXPECT_TRUE(Drain(*m_writer).empty());
    ASSERT_EQ(catcher.Lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the line stays free.
    EXPECT_EQ(catcher.Lines()[0].rfind(c.line, 0), 0u) << catcher.Lines()[0];
    const Keys after = KeysOf(*motion, 0);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t j = 0; j < after.size(); ++j) {
      // Bits are compared because a NaN is not equal to itself.
      EXPECT_EQ(std::bit_cast<U32>(after[j].time), std::bit_cast<U32>(before[j].time));
      EXPECT_EQ(std::bit_cast<U32>(after[j].position.x), std::bit_cast<U32>(before[j].position.x));
    }
  }
}

// A failure in a later track leaves the tracks before it rebuilt.
TEST_F(MotionWriter, TracksFinishedBeforeAFailureKeepTheirRebuiltKeys) {
  IFXPtr<IFXMotionResource> motion =
      Motion({{"Good", {Key(0.0f), Key(0.5f), Key(1.0f)}}, {"Bad", {Key(0.0f), Key(0.5f, {kNaN, 0.0f, 0.0f})}}});
  // Good is rebuilt before Bad fails, so a failed AddEntry can leave the motion partly changed
  // although no block is queued. A caller cannot take the error to mean an untouched motion.
  EXPECT_EQ(Add(motion.Get()), IFX_E_OUT_OF_RANGE);
  EXPECT_TRUE(Drain(*m_writer).empty());
  EXPECT_FLOAT_EQ(KeysOf(*motion, 0)[1].time, 0.5010501f);
  EXPECT_TRUE(std::isnan(KeysOf(*motion, 1)[1].position.x));
}

TEST_F(MotionWriter, EntriesThatAreNoMotionsAreRefused) {
  const KitString name("M");
  IFXPtr<IFXMotionResource> motion = Motion({});
  EXPECT_EQ(m_writer->AddEntry(nullptr, &name), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->AddEntry(motion.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->AddEntry(m_scene.sceneGraph.Get(), &name), IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXWriter> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXWriterMotion, fresh), IFX_SUCCESS);
  // Motion and name are both valid here, so the answer comes from the missing Initialize alone.
  EXPECT_EQ(fresh->AddEntry(motion.Get(), &name), IFX_E_NOT_SET_UP);
  EXPECT_TRUE(Drain(*m_writer).empty());
}

}  // namespace

}  // namespace cifx_writer_motion_test

#include "KeyTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Pi.h"
#include "TestAllocators.h"

namespace {

MotionKeyFrame KeyAt(F32 time, F32 x = 0.0f) {
  MotionKeyFrame key;
  key.time = time;
  key.position = {x, 2.0f * x, 0.0f};
  return key;
}

void Insert(KeyTrack& track, std::initializer_list<F32> times) {
  for (F32 t : times) ASSERT_EQ(track.InsertKeyFrame(t, KeyAt(t, t)), IFX_SUCCESS) << t;
}

std::vector<F32> Times(const KeyTrack& track) {
  std::vector<F32> times;
  for (U32 i = 0; i < track.GetKeyCount(); ++i) times.push_back(track.GetKey(i)->time);
  return times;
}

TEST(KeyTrack, ANewTrackIsNamedTrackAndEmpty) {
  KeyTrack track;
  SharedString name = track.GetName();
  EXPECT_STREQ(name.GetNarrow(), "Track");
  EXPECT_EQ(track.GetKeyCount(), 0u);
  EXPECT_EQ(track.GetKey(0), nullptr);
}

// A key within 0.01 s of an existing one replaces its values and time; the
// earlier neighbour wins when both are that close.
TEST(KeyTrack, CloseKeysMerge) {
  struct Case {
    std::vector<F32> times;
    std::vector<F32> expected;
  };
  const Case cases[] = {
      {{0.0f, 1.0f, 1.005f}, {0.0f, 1.005f}},
      {{1.0f, 0.995f}, {0.995f}},
      {{1.0f, 1.015f, 1.008f}, {1.008f, 1.015f}},
      {{1.0f, 1.02f, 1.012f}, {1.0f, 1.012f}},  // only the later one is close
      {{1.0f, 1.011f}, {1.0f, 1.011f}},
      {{3.0f, 1.0f, 2.0f, 0.0f, 5.0f, 4.0f}, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    KeyTrack track;
    for (F32 t : c.times) ASSERT_EQ(track.InsertKeyFrame(t, KeyAt(t, t)), IFX_SUCCESS);
    EXPECT_EQ(Times(track), c.expected);
  }
  // The merged key takes the values of the last one put there.
  KeyTrack track;
  Insert(track, {0.0f, 1.0f});
  ASSERT_EQ(track.InsertKeyFrame(1.005f, KeyAt(7.0f, 42.0f)), IFX_SUCCESS);
  ASSERT_EQ(track.GetKeyCount(), 2u);
  EXPECT_EQ(track.GetKey(1)->position, (Vector3{42.0f, 84.0f, 0.0f}));
  EXPECT_EQ(track.GetKey(1)->time, 1.005f);  // the time given, not the key's own
}

// Keys arriving in any order end up in time order, however the room in the
// track is laid out.
TEST(KeyTrack, KeysInAnyOrderEndUpInTimeOrder) {
  const U32 n = 2000;
  std::vector<U32> orders[3];
  for (U32 i = 0; i < n; ++i) orders[0].push_back(i);
  orders[1].assign(orders[0].rbegin(), orders[0].rend());
  for (U32 i = 0; i < n; ++i) orders[2].push_back((i * 7919u) % n);  // a fixed shuffle
  for (const std::vector<U32>& order : orders) {
    KeyTrack track;
    for (U32 i : order) ASSERT_EQ(track.InsertKeyFrame(F32(i) * 0.1f, KeyAt(F32(i) * 0.1f, F32(i))), IFX_SUCCESS);
    ASSERT_EQ(track.GetKeyCount(), n);
    for (U32 i = 0; i < n; ++i) {
      ASSERT_EQ(track.GetKey(i)->time, F32(i) * 0.1f);
      ASSERT_EQ(track.GetKey(i)->position.x, F32(i));
    }
  }
}

TEST(KeyTrack, InterpolateBetweenBeforeAfterAndOnAnEmptyTrack) {
  KeyTrack track;
  MotionKeyFrame out;
  out.time = 5.0f;
  out.position = {9, 9, 9};
  track.Interpolate(1.0f, &out);
  EXPECT_EQ(out.position, (Vector3{0, 0, 0}));
  EXPECT_EQ(out.rotation, (Quaternion{1, 0, 0, 0}));
  EXPECT_EQ(out.scale, (Vector3{1, 1, 1}));
  EXPECT_EQ(out.time, 5.0f);  // the time is not written

  MotionKeyFrame first = KeyAt(1.0f, 0.0f);
  MotionKeyFrame last = KeyAt(3.0f, 10.0f);
  last.scale = {3, 3, 3};
  last.rotation.FromAxisAngle(kPi / 2.0f, 2);  // 90 degrees about z
  ASSERT_EQ(track.InsertKeyFrame(1.0f, first), IFX_SUCCESS);
  ASSERT_EQ(track.InsertKeyFrame(3.0f, last), IFX_SUCCESS);

  track.Interpolate(0.0f, &out);
  EXPECT_EQ(out.position, first.position);
  EXPECT_EQ(out.rotation, first.rotation);
  track.Interpolate(9.0f, &out);
  EXPECT_EQ(out.position, last.position);
  EXPECT_EQ(out.rotation, last.rotation);
  EXPECT_EQ(out.scale, last.scale);

  track.Interpolate(1.5f, &out);
  EXPECT_FLOAT_EQ(out.position.x, 2.5f);
  EXPECT_FLOAT_EQ(out.position.y, 5.0f);
  EXPECT_FLOAT_EQ(out.scale.x, 1.5f);
  // A quarter of the way along the arc: 22.5 degrees about z.
  EXPECT_NEAR(out.rotation.w, std::cos(0.19634954f), 1e-6f);
  EXPECT_NEAR(out.rotation.z, std::sin(0.19634954f), 1e-6f);
  EXPECT_EQ(out.rotation.x, 0.0f);
  track.Interpolate(3.0f, &out);  // on a key
  EXPECT_EQ(out.position, last.position);
}

// A caller's own cursor walks independently of the track's; falling times
// walk back.
TEST(KeyTrack, CursorsFollowRisingAndFallingTimes) {
  KeyTrack track;
  for (int i = 0; i <= 10; ++i) ASSERT_EQ(track.InsertKeyFrame(F32(i), KeyAt(F32(i), F32(i))), IFX_SUCCESS);
  KeyCursor mine;
  MotionKeyFrame out;
  for (F32 t : {0.5f, 2.25f, 9.75f, 4.5f, 0.25f, 10.0f, -1.0f}) {
    track.Interpolate(t, &out, &mine);
    EXPECT_FLOAT_EQ(out.position.x, std::clamp(t, 0.0f, 10.0f)) << t;
    track.Interpolate(10.0f - t, &out);
    EXPECT_FLOAT_EQ(out.position.x, std::clamp(10.0f - t, 0.0f, 10.0f)) << t;
  }
}

TEST(KeyTrack, RemoveCloseKeysMeasuresFromTheLastKeptKey) {
  struct Case {
    std::initializer_list<F32> times;
    F32 gap;
    std::vector<F32> expected;
  };
  const Case cases[] = {
      {{0.0f, 0.2f, 0.4f, 1.0f}, 0.5f, {0.0f, 1.0f}},
      {{0.0f, 0.3f, 0.6f, 0.9f}, 0.5f, {0.0f, 0.6f}},
      {{0.0f, 0.5f, 1.0f}, 0.5f, {0.0f, 0.5f, 1.0f}},  // strictly closer only
      {{0.0f, 0.1f}, 5.0f, {0.0f}},                    // the first key stays
      {{2.0f}, 5.0f, {2.0f}},
  };
  for (const Case& c : cases) {
    KeyTrack track;
    Insert(track, c.times);
    track.RemoveCloseKeys(c.gap);
    EXPECT_EQ(Times(track), c.expected);
  }
}

TEST(KeyTrack, RemoveRedundantKeysDropsWhatInterpolationPredicts) {
  // Linear positions: every inner key is predicted by the kept ones.
  KeyTrack line;
  for (F32 t : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) ASSERT_EQ(line.InsertKeyFrame(t, KeyAt(t, 10.0f * t)), IFX_SUCCESS);
  line.RemoveRedundantKeys(0.001f, 0.001f, 0.01f);
  EXPECT_EQ(Times(line), (std::vector<F32>{0.0f, 2.0f}));

  // A bend keeps its corner; the tolerance is strict.
  KeyTrack bend;
  for (auto [t, x] : {std::pair{0.0f, 0.0f}, {0.5f, 5.0f}, {1.0f, 5.0f}, {1.5f, 5.0f}}) {
    ASSERT_EQ(bend.InsertKeyFrame(t, KeyAt(t, x)), IFX_SUCCESS);
  }
  bend.RemoveRedundantKeys(0.001f, 0.001f, 0.01f);
  EXPECT_EQ(Times(bend), (std::vector<F32>{0.0f, 0.5f, 1.5f}));

  // Keys whose rotations turn by 170 degrees or more keep the key between
  // them, even when it lies on the arc.
  for (auto [degrees, kept] : {std::pair{160.0f, 2u}, {180.0f, 3u}}) {
    KeyTrack turn;
    MotionKeyFrame a = KeyAt(0.0f), b = KeyAt(1.0f), mid = KeyAt(0.5f);
    b.rotation.FromAxisAngle(degrees * kPi / 180.0f, 2);
    mid.rotation.Slerp(0.5f, a.rotation, b.rotation);
    for (const MotionKeyFrame& key : {a, mid, b}) ASSERT_EQ(turn.InsertKeyFrame(key.time, key), IFX_SUCCESS);
    turn.RemoveRedundantKeys(0.001f, 0.001f, 0.01f);
    EXPECT_EQ(turn.GetKeyCount(), kept) << degrees;
  }
}

// A key that cannot be had is reported; the track keeps what it had.
TEST(KeyTrack, AKeyThatCannotBeAllocatedLeavesTheTrackAsItWas) {
  KeyTrack track;
  {
    FailingAllocations none(0);
    EXPECT_EQ(track.InsertKeyFrame(1.0f, KeyAt(1.0f)), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(track.GetKeyCount(), 0u);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(track.InsertKeyFrame(F32(i), KeyAt(F32(i), F32(i))), IFX_SUCCESS);
  std::vector<F32> expected = Times(track);
  {
    // Keys go in while the track has room, then the first that needs a
    // larger block is refused.
    FailingAllocations none(0);
    IFXRESULT result = IFX_SUCCESS;
    for (F32 t = 0.5f; t < 100.0f && IFXSUCCESS(result); t += 1.0f) {
      result = track.InsertKeyFrame(t, KeyAt(t));
      if (IFXSUCCESS(result)) expected.push_back(t);
    }
    EXPECT_EQ(result, IFX_E_NO_MEMORY);
    EXPECT_EQ(track.InsertKeyFrame(3.001f, KeyAt(3.001f, 30.0f)), IFX_SUCCESS);  // a merge needs no room
  }
  std::sort(expected.begin(), expected.end());
  *std::find(expected.begin(), expected.end(), 3.0f) = 3.001f;
  EXPECT_EQ(Times(track), expected);
  EXPECT_EQ(track.GetKey(U32(std::find(expected.begin(), expected.end(), 3.001f) - expected.begin()))->position.x,
            30.0f);
}

TEST(KeyTrack, CopyKeysChecksItsRange) {
  KeyTrack track;
  Insert(track, {0.0f, 1.0f, 2.0f});
  MotionKeyFrame keys[3];
  EXPECT_EQ(track.CopyKeys(1, 2, keys), IFX_SUCCESS);
  EXPECT_EQ(keys[0].time, 1.0f);
  EXPECT_EQ(keys[1].time, 2.0f);
  EXPECT_EQ(track.CopyKeys(2, 2, keys), IFX_E_BAD_INDEX);
  EXPECT_EQ(track.CopyKeys(4, 0, keys), IFX_E_BAD_INDEX);
  EXPECT_EQ(track.CopyKeys(3, 0, nullptr), IFX_SUCCESS);
  EXPECT_EQ(track.CopyKeys(0, 1, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(track.CopyKeys(1, 0xFFFFFFFFu, keys), IFX_E_BAD_INDEX);
  track.Clear();
  EXPECT_EQ(track.GetKeyCount(), 0u);
  Insert(track, {4.0f});
  EXPECT_EQ(Times(track), std::vector<F32>{4.0f});
}

}  // namespace

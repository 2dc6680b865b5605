/*
 * Drives a motion resource through its public calls: named tracks, the keys in them, and the
 * samples and durations derived from those keys. The fixture creates a scene graph and a motion
 * resource for each test but leaves them apart, so a test calls Attach before it can add tracks,
 * and needs a track index from AddTrack before it can add keys. Results are read back through the
 * same interface. Output variables start at odd values such as 99 or 7, which shows whether a call
 * wrote to them or left them alone.
 */
#include "CIFXMotionResource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXSceneGraph.h"
#include "KitString.h"
#include "TestAllocators.h"

namespace {

// Position gets x and -x, so a lost or swapped component shows up in a comparison: KeyAt(2, 20)
// sits at (20, 0, -20). The other fields keep their defaults, which makes two keys built from
// equal arguments compare equal.
MotionKeyFrame KeyAt(F32 time, F32 x = 0.0f) {
  MotionKeyFrame key;
  key.time = time;
  key.position = {x, 0.0f, -x};
  return key;
}

class MotionResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with a
    // null resource.
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, m_scene), IFX_SUCCESS);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXMotionResource, m_motion), IFX_SUCCESS);
  }
  // A failed ASSERT returns from this helper only, and the calling test goes on. Calling it again
  // is allowed and leaves a motion without tracks.
  void Attach() { ASSERT_EQ(m_motion->SetSceneGraph(m_scene.Get()), IFX_SUCCESS); }
  U32 AddTrack(const char* name) {
    const KitString text(name);
    // If the call fails without writing, the caller gets 99, an index no test reaches, and its own
    // comparison fails too.
    U32 index = 99;
    EXPECT_EQ(m_motion->AddTrack(&text, &index), IFX_SUCCESS);
    return index;
  }
  void AddKeys(U32 track, const std::vector<MotionKeyFrame>& keys) {
    ASSERT_EQ(m_motion->InsertKeyFrames(track, U32(keys.size()), keys.data()), IFX_SUCCESS);
  }
  U32 KeyCount(U32 track) {
    U32 count = 99;
    EXPECT_EQ(m_motion->GetKeyFrameCount(track, &count), IFX_SUCCESS);
    return count;
  }
  std::string TrackName(U32 track) {
    KitString name;
    EXPECT_EQ(m_motion->GetTrackName(track, &name), IFX_SUCCESS);
    // Copied into a std::string because the local KitString is gone once the helper returns.
    return std::string(name.View());
  }

  IFXPtr<IFXSceneGraph> m_scene;
  IFXPtr<IFXMotionResource> m_motion;
};

// Without a scene graph there is no motion: every track and key operation
// answers IFX_E_NOT_SET_UP.
TEST_F(MotionResourceTest, NothingWorksBeforeTheMotionIsMade) {
  EXPECT_EQ(m_motion->GetMotion(), nullptr);
  const KitString name("Hips");
  U32 word = 0;
  F32 value = 7.0f;
  MotionKeyFrame key;
  // The calls run from top to bottom while the array is being filled. Every pointer passed is
  // valid, so the answer cannot be confused with a null-argument refusal.
  const IFXRESULT results[] = {
      m_motion->GetTrackCount(&word),
      m_motion->FindTrack(&name, &word),
      m_motion->AddTrack(&name, &word),
      m_motion->ClearTrack(0),
      m_motion->FilterKeyFrames(0.0f, 0.001f, 0.001f),
      m_motion->InsertKeyFrames(0, 1, &key),
      m_motion->AppendKeyFrames(0, 1, &key),
      m_motion->GetKeyFrameCount(0, &word),
      m_motion->GetKeyFrames(0, 0, 1, &key),
      m_motion->GetInterpolatedKeyFrame(0, 0.0f, &key),
      m_motion->GetFirstTrackDuration(&value),
  };
  for (IFXRESULT result : results) EXPECT_EQ(result, IFX_E_NOT_SET_UP);
  KitString out;
  EXPECT_EQ(m_motion->GetTrackName(0, &out), IFX_E_NOT_SET_UP);
  // The exception among the queries: without a motion it still reports success, and the 7 put in
  // beforehand stays. A caller cannot learn from the result that there was nothing to measure.
  EXPECT_EQ(m_motion->GetDuration(0, &value), IFX_SUCCESS);  // always
  EXPECT_EQ(value, 7.0f);
}

TEST_F(MotionResourceTest, TracksAreAppendedNamedAndFoundByExactName) {
  Attach();
  ASSERT_NE(m_motion->GetMotion(), nullptr);
  SharedString name = m_motion->GetMotion()->GetName();
  EXPECT_STREQ(name.GetNarrow(), "motion");
  // Names need not be unique. The second "Bone" gets index 2 of its own, and the lookup below
  // answers 0, the first match.
  EXPECT_EQ(AddTrack("Bone"), 0u);
  EXPECT_EQ(AddTrack("Hips"), 1u);
  EXPECT_EQ(AddTrack("Bone"), 2u);
  U32 count = 0;
  ASSERT_EQ(m_motion->GetTrackCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(TrackName(1), "Hips");

  struct Case {
    const char* name;
    IFXRESULT result;
    U32 index;
  };
  // A miss writes 0 over the 99, and 0 is also a valid track, so callers have to look at the
  // result and not at the index. "bone" fails on case, and "Hip" fails because a prefix is not
  // enough.
  for (const Case& c : {Case{"Bone", IFX_SUCCESS, 0}, Case{"Hips", IFX_SUCCESS, 1}, Case{"bone", IFX_E_BAD_INDEX, 0},
                        Case{"Hip", IFX_E_BAD_INDEX, 0}, Case{"", IFX_E_BAD_INDEX, 0}}) {
    const KitString text(c.name);
    U32 index = 99;
    EXPECT_EQ(m_motion->FindTrack(&text, &index), c.result) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
  U32 index = 0;
  EXPECT_EQ(m_motion->FindTrack(nullptr, &index), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_motion->AddTrack(nullptr, &index), IFX_E_NULL_ARGUMENT);
  const KitString text("x");
  EXPECT_EQ(m_motion->AddTrack(&text, nullptr), IFX_E_NULL_ARGUMENT);

  // A track named only in wide text reads back converted.
  SharedString wide;
  // AssignWide is given no length, so the closing 0 unit is what ends the text.
  const IFXCHAR units[] = {u'S', u'p', u'i', u'n', u'e', 0};
  ASSERT_EQ(wide.AssignWide(units), IFX_SUCCESS);
  // The track is renamed through the motion and not through the resource. The lookup that follows
  // finds the new name at once, so the search has to use the track's current name.
  m_motion->GetMotion()->GetTrack(2)->SetName(wide);
  EXPECT_EQ(TrackName(2), "Spine");
  const KitString spine("Spine");
  EXPECT_EQ(m_motion->FindTrack(&spine, &index), IFX_SUCCESS);
  EXPECT_EQ(index, 2u);

  // A second scene graph starts over with an empty motion.
  Attach();
  // The same scene graph set a second time is enough to drop the three tracks.
  ASSERT_EQ(m_motion->GetTrackCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 0u);
}

// Names take part with at most 254 bytes, cut before a character that would
// not fit whole: the stored name is what a motion block carries.
TEST_F(MotionResourceTest, NamesAreCutTo254BytesAtACharacterBoundary) {
  Attach();
  struct Case {
    std::string name;
    std::size_t kept;
  };
  const std::string a300(300, 'a');
  const auto repeat = [](std::size_t count, char c, const char* tail) { return std::string(count, c).append(tail); };
  // With 253 bytes in front, the two-byte character would end at byte 255, so the cut falls at
  // 253. With 252 in front it ends exactly at 254 and stays. The three-byte character after 252
  // bytes would again end at 255, so all of it goes.
  const Case cases[] = {
      {a300, 254},
      {std::string(254, 'b'), 254},
      {repeat(253, 'c', "\xC3\xA9tail"), 253},      // a two-byte character across the cut
      {repeat(252, 'd', "\xE2\x82\xACtail"), 252},  // a three-byte one
      {repeat(252, 'e', "\xC3\xA9tail"), 254},      // fits whole
  };
  for (const Case& c : cases) {
    const U32 index = AddTrack(c.name.c_str());
    EXPECT_EQ(TrackName(index), c.name.substr(0, c.kept));
    // The search text is the full name, up to 300 bytes, while the track holds at most 254. It
    // matches only because FindTrack shortens its argument by the same rule. Each case uses
    // another letter, so no kept name equals an earlier one and the first match is the right one.
    const KitString text(c.name.c_str());
    U32 found = 99;
    EXPECT_EQ(m_motion->FindTrack(&text, &found), IFX_SUCCESS);
    EXPECT_EQ(found, index);
  }
  // The cut name itself finds the track too.
  const KitString cut(a300.substr(0, 254).c_str());
  U32 found = 99;
  EXPECT_EQ(m_motion->FindTrack(&cut, &found), IFX_SUCCESS);
  EXPECT_EQ(found, 0u);
}

TEST_F(MotionResourceTest, KeysGoInByTimeAndComeOutInOrder) {
  Attach();
  const U32 track = AddTrack("Root");
  // Four keys go in out of order and three remain: 1.005 lies close enough to 1.0 to take its
  // place, bringing its own time and position. The result is 0, 1.005 and 2.
  AddKeys(track, {KeyAt(2.0f, 20.0f), KeyAt(0.0f, 0.0f), KeyAt(1.0f, 10.0f), KeyAt(1.005f, 11.0f)});
  ASSERT_EQ(KeyCount(track), 3u);
  MotionKeyFrame keys[3];
  ASSERT_EQ(m_motion->GetKeyFrames(track, 0, 3, keys), IFX_SUCCESS);
  EXPECT_EQ(keys[0].time, 0.0f);
  EXPECT_EQ(keys[1].time, 1.005f);
  EXPECT_EQ(keys[1].position.x, 11.0f);
  EXPECT_EQ(keys[2].position, (Vector3{20.0f, 0.0f, -20.0f}));

  MotionKeyFrame sampled;
  // 1.5025 is halfway between the keys at 1.005 and 2, so x is halfway between 11 and 20, which is
  // 15.5.
  ASSERT_EQ(m_motion->GetInterpolatedKeyFrame(track, 1.5025f, &sampled), IFX_SUCCESS);
  EXPECT_EQ(sampled.time, 1.5025f);
  EXPECT_FLOAT_EQ(sampled.position.x, 15.5f);
  // Before the first key the sample holds that key's position, but its time is the one asked for
  // and not the key's.
  ASSERT_EQ(m_motion->GetInterpolatedKeyFrame(track, -4.0f, &sampled), IFX_SUCCESS);
  EXPECT_EQ(sampled.position.x, 0.0f);
  EXPECT_EQ(sampled.time, -4.0f);

  ASSERT_EQ(m_motion->ClearTrack(track), IFX_SUCCESS);
  // The track itself survives clearing: its index still answers, now with zero keys.
  EXPECT_EQ(KeyCount(track), 0u);
}

// Appended keys stay however close they lie (sampled at 1000 per second
// here, where inserting merges them); a key before the last one, or at no
// number, is refused and ends the call, the keys before it kept.
TEST_F(MotionResourceTest, AppendedKeysAllStayInTheirOrder) {
  Attach();
  const U32 track = AddTrack("Sampled");
  AddKeys(track, {KeyAt(0.0f, 1.0f)});
  std::vector<MotionKeyFrame> keys;
  // Times run from 0.001 to 0.005, and the sixth key repeats 0.005. With the key at 0 that makes
  // seven, so an equal time is accepted and only an earlier one is refused.
  for (int i = 1; i <= 5; ++i) keys.push_back(KeyAt(F32(i) * 0.001f, F32(i)));
  keys.push_back(KeyAt(keys.back().time, 6.0f));  // the same time as the one before
  ASSERT_EQ(m_motion->AppendKeyFrames(track, U32(keys.size()), keys.data()), IFX_SUCCESS);
  ASSERT_EQ(KeyCount(track), 7u);
  std::vector<MotionKeyFrame> read(7);
  ASSERT_EQ(m_motion->GetKeyFrames(track, 0, 7, read.data()), IFX_SUCCESS);
  EXPECT_EQ(read[0], KeyAt(0.0f, 1.0f));
  EXPECT_EQ(std::vector<MotionKeyFrame>(read.begin() + 1, read.end()), keys);

  // 0.5 is later than the last key and is stored. 0.25 is earlier than 0.5 and stops the call, so
  // 0.75 is never looked at even though it would fit. The track grows from 7 to 8 keys in spite of
  // the error.
  const MotionKeyFrame late[] = {KeyAt(0.5f, 7.0f), KeyAt(0.25f, 8.0f), KeyAt(0.75f, 9.0f)};
  EXPECT_EQ(m_motion->AppendKeyFrames(track, 3, late), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(KeyCount(track), 8u);
  MotionKeyFrame nan = KeyAt(1.0f);
  // NaN compares false with everything, so a plain "earlier than the last key" test would let it
  // in. It has to be refused separately.
  nan.time = std::nanf("");
  EXPECT_EQ(m_motion->AppendKeyFrames(track, 1, &nan), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(KeyCount(track), 8u);
  EXPECT_EQ(m_motion->AppendKeyFrames(1, 1, late), IFX_E_BAD_INDEX);
  EXPECT_EQ(m_motion->AppendKeyFrames(track, 1, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_motion->AppendKeyFrames(track, 0, nullptr), IFX_SUCCESS);
  MotionKeyFrame last;
  ASSERT_EQ(m_motion->GetKeyFrames(track, 7, 1, &last), IFX_SUCCESS);
  EXPECT_EQ(last, late[0]);
}

// Indices come from files: a track past the count, a key range outside the
// track or a null key array with keys to move is refused, and nothing is
// touched.
TEST_F(MotionResourceTest, BadIndicesAndRangesAreRefusedUntouched) {
  Attach();
  const U32 track = AddTrack("Root");
  AddKeys(track, {KeyAt(0.0f, 1.0f), KeyAt(1.0f, 2.0f)});
  // These values, the 99 and the name "kept" are what the refused calls must leave behind. They
  // are checked after the whole table has run.
  MotionKeyFrame keys[2] = {KeyAt(9.0f, 9.0f), KeyAt(9.0f, 9.0f)};
  U32 count = 99;
  KitString name("kept");
  struct Case {
    const char* what;
    IFXRESULT result;
    IFXRESULT expected;
  };
  // The track has two keys. Reading zero keys from position 2, just past the last, is fine, but
  // position 3 is refused even for zero keys. In the wrapping case 1 + 0xFFFFFFFF is 0 in 32 bits,
  // so a range check made on the plain sum would accept it.
  const Case cases[] = {
      {"name", m_motion->GetTrackName(1, &name), IFX_E_BAD_INDEX},
      {"clear", m_motion->ClearTrack(1), IFX_E_BAD_INDEX},
      {"clear far", m_motion->ClearTrack(0xFFFFFFFFu), IFX_E_BAD_INDEX},
      {"insert", m_motion->InsertKeyFrames(1, 1, keys), IFX_E_BAD_INDEX},
      {"insert null", m_motion->InsertKeyFrames(track, 1, nullptr), IFX_E_NULL_ARGUMENT},
      {"insert none", m_motion->InsertKeyFrames(track, 0, nullptr), IFX_SUCCESS},
      {"count", m_motion->GetKeyFrameCount(1, &count), IFX_E_BAD_INDEX},
      {"get track", m_motion->GetKeyFrames(1, 0, 1, keys), IFX_E_BAD_INDEX},
      {"get past end", m_motion->GetKeyFrames(track, 1, 2, keys), IFX_E_BAD_INDEX},
      {"get start past end", m_motion->GetKeyFrames(track, 3, 0, keys), IFX_E_BAD_INDEX},
      {"get wrapping", m_motion->GetKeyFrames(track, 1, 0xFFFFFFFFu, keys), IFX_E_BAD_INDEX},
      {"get null", m_motion->GetKeyFrames(track, 0, 1, nullptr), IFX_E_NULL_ARGUMENT},
      {"get none", m_motion->GetKeyFrames(track, 2, 0, nullptr), IFX_SUCCESS},
      {"sample", m_motion->GetInterpolatedKeyFrame(1, 0.5f, keys), IFX_E_BAD_INDEX},
      {"sample null", m_motion->GetInterpolatedKeyFrame(track, 0.5f, nullptr), IFX_E_NULL_ARGUMENT},
      {"count null", m_motion->GetKeyFrameCount(track, nullptr), IFX_E_NULL_ARGUMENT},
      {"name null", m_motion->GetTrackName(track, nullptr), IFX_E_NULL_ARGUMENT},
      {"track count null", m_motion->GetTrackCount(nullptr), IFX_E_NULL_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(name.View(), "kept");
  EXPECT_EQ(keys[0], KeyAt(9.0f, 9.0f));
  EXPECT_EQ(keys[1], KeyAt(9.0f, 9.0f));
  EXPECT_EQ(KeyCount(track), 2u);
}

TEST_F(MotionResourceTest, FilterKeyFramesThinsEveryTrack) {
  Attach();
  const U32 line = AddTrack("Line");
  const U32 dense = AddTrack("Dense");
  // x is ten times the time here, so the outer keys predict exactly 5 at 0.5 and the middle key
  // adds nothing. The values of the dense track swing from 3 to -3, and no straight line
  // reproduces them.
  AddKeys(line, {KeyAt(0.0f, 0.0f), KeyAt(0.5f, 5.0f), KeyAt(1.0f, 10.0f)});
  AddKeys(dense, {KeyAt(0.0f, 0.0f), KeyAt(0.2f, 3.0f), KeyAt(0.4f, -3.0f), KeyAt(1.0f, 7.0f)});
  ASSERT_EQ(m_motion->FilterKeyFrames(0.0f, 0.001f, 0.001f), IFX_SUCCESS);
  EXPECT_EQ(KeyCount(line), 2u);   // the linear middle key goes
  EXPECT_EQ(KeyCount(dense), 4u);  // nothing there is predicted
  // The first argument now outweighs the shape: the keys at 0.2 and 0.4 lie closer than 0.5 to the
  // key at 0 and go, although their values cannot be predicted.
  ASSERT_EQ(m_motion->FilterKeyFrames(0.5f, 0.001f, 0.001f), IFX_SUCCESS);
  EXPECT_EQ(KeyCount(dense), 2u);  // 0 and 1 stay
}

TEST_F(MotionResourceTest, DurationsAndTheTimeRange) {
  F32 duration = -1.0f;
  // No scene graph is attached yet, so this answer shows that the null output is tested before the
  // missing motion.
  EXPECT_EQ(m_motion->GetFirstTrackDuration(nullptr), IFX_E_NULL_ARGUMENT);
  Attach();
  IFXMotion* motion = m_motion->GetMotion();
  // Both start at 5 to show that a motion without keys writes a range of 0 to 0 and does not leave
  // the outputs alone.
  F32 start = 5.0f, end = 5.0f;
  ASSERT_EQ(motion->GetTimeRange(&start, &end), IFX_SUCCESS);
  EXPECT_EQ(start, 0.0f);
  EXPECT_EQ(end, 0.0f);
  EXPECT_EQ(motion->GetTimeRange(nullptr, &end), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(motion->GetTimeRange(&start, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(m_motion->GetFirstTrackDuration(&duration), IFX_SUCCESS);
  EXPECT_EQ(duration, 0.0f);  // no tracks

  const U32 first = AddTrack("First");
  const U32 second = AddTrack("Second");
  AddTrack("Empty");
  // Only track 1 has keys now. The first-track duration stays 0 because it looks at index 0 alone
  // and does not search for the first track with keys.
  AddKeys(second, {KeyAt(-1.0f), KeyAt(4.0f)});
  duration = -1.0f;
  ASSERT_EQ(m_motion->GetFirstTrackDuration(&duration), IFX_SUCCESS);
  EXPECT_EQ(duration, 0.0f);  // track 0 has no keys
  AddKeys(first, {KeyAt(0.5f)});
  ASSERT_EQ(m_motion->GetFirstTrackDuration(&duration), IFX_SUCCESS);
  EXPECT_EQ(duration, 0.0f);  // one key
  AddKeys(first, {KeyAt(2.0f), KeyAt(1.0f)});
  ASSERT_EQ(m_motion->GetFirstTrackDuration(&duration), IFX_SUCCESS);
  // Last key minus first key, 2 - 0.5, and not the time of the last key.
  EXPECT_EQ(duration, 1.5f);

  // Over every track with keys; the empty track takes no part.
  ASSERT_EQ(motion->GetTimeRange(&start, &end), IFX_SUCCESS);
  EXPECT_EQ(start, -1.0f);
  EXPECT_EQ(end, 4.0f);
  // The track argument does not select anything: 12345 is no track, and the answer is still the
  // span of the whole motion, 4 - (-1) = 5. A null output is accepted as well.
  ASSERT_EQ(m_motion->GetDuration(12345, &duration), IFX_SUCCESS);
  EXPECT_EQ(duration, 5.0f);
  EXPECT_EQ(m_motion->GetDuration(0, nullptr), IFX_SUCCESS);
}

TEST_F(MotionResourceTest, AllocationFailuresAreReported) {
  {
    // Lets the given number of allocations succeed and fails the later ones until the object
    // leaves its block, which is why each use has a block of its own.
    FailingAllocations none(0);
    EXPECT_EQ(m_motion->SetSceneGraph(m_scene.Get()), IFX_E_NO_MEMORY);
  }
  EXPECT_EQ(m_motion->GetMotion(), nullptr);
  U32 count = 0;
  EXPECT_EQ(m_motion->GetTrackCount(&count), IFX_E_NOT_SET_UP);
  IFXSceneGraph* link = nullptr;
  ASSERT_EQ(m_motion->GetSceneGraphPointer(&link), IFX_SUCCESS);
  EXPECT_EQ(link, m_scene.Get());  // the link is kept
  EXPECT_EQ(m_motion->GetSceneGraphPointer(nullptr), IFX_E_NULL_ARGUMENT);

  Attach();
  for (int i = 0; i < 4; ++i) AddTrack("Room for four");
  {
    FailingAllocations none(0);
    const KitString name("Fifth");
    U32 index = 99;
    EXPECT_EQ(m_motion->AddTrack(&name, &index), IFX_E_NO_MEMORY);
    EXPECT_EQ(index, 99u);
  }
  // The failed fifth track leaves neither an index nor a half-made entry behind.
  ASSERT_EQ(m_motion->GetTrackCount(&count), IFX_SUCCESS);
  EXPECT_EQ(count, 4u);

  // The keys inserted before the one that could not be had stay.
  std::vector<MotionKeyFrame> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(KeyAt(F32(i), F32(i)));
  {
    FailingAllocations one(1);
    EXPECT_EQ(m_motion->InsertKeyFrames(0, U32(keys.size()), keys.data()), IFX_E_NO_MEMORY);
  }
  // How many keys fit depends on how the storage grows, so the test only requires some but not
  // all. The times ascend, so the kept keys must equal the front of the input.
  const U32 kept = KeyCount(0);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 100u);
  std::vector<MotionKeyFrame> read(kept);
  ASSERT_EQ(m_motion->GetKeyFrames(0, 0, kept, read.data()), IFX_SUCCESS);
  EXPECT_EQ(read, std::vector<MotionKeyFrame>(keys.begin(), keys.begin() + kept));
}

TEST_F(MotionResourceTest, AnswersTheMarker) {
  IFXPtr<IFXMarker> marker;
  EXPECT_EQ(m_motion.Query(marker), IFX_SUCCESS);
  EXPECT_EQ(marker->GetPriority(), 256u);
  U32 marked = 0;
  // The marker is available without a scene graph and has its default priority, but whether it is
  // marked cannot be answered until one is set.
  EXPECT_EQ(marker->Marked(&marked), IFX_E_NOT_SET_UP);
}

}  // namespace

/*
 * Checks how a mixer construct derives its duration and mode from its own motion and from the
 * constructs added to it as entries. Setting a motion computes the values from the motion's
 * tracks, entries can then raise them, and an entry with an empty or missing name clears the list
 * and goes back to the motion's values. The fixture makes a new scene graph and mixer for each
 * test and builds motions from lists of key times, while a small fixed construct plays the
 * entries. Ownership is followed by counting references, so the expected counts depend on which
 * pointers the test itself still holds.
 */
#include "CIFXMixerConstruct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXSceneGraph.h"
#include "KitString.h"
#include "ListIterator.h"
#include "TestAllocators.h"

namespace {

// A construct that reports a given duration and mode.
class FixedConstruct final : public IFXComponent<FixedConstruct, CIFXMarker<IFXMixerConstruct>> {
 public:
  using Answered = IFXInterfaceList<IFXMixerConstruct, IFXMarker>;
  // Duration and mode are what the tests need from an entry; the other methods answer with an
  // error, null or zero.
  FixedConstruct(F32 duration, U32 mode) : m_duration(duration), m_mode(mode) {}
  IFXRESULT GetSceneGraph(IFXSceneGraph**) override { return IFX_E_NOT_SUPPORTED; }
  void SetMotion(IFXMotionResource*) override {}
  IFXMotionResource* GetMotion() override { return nullptr; }
  U32 AddEntry(IFXMixerConstruct*, const KitString*) override { return 0; }
  List<MixerEntry>* GetEntryList() override { return nullptr; }
  F32 GetDuration() override { return m_duration; }
  U32 GetMode() override { return m_mode; }

 private:
  F32 m_duration;
  U32 m_mode;
};

IFXPtr<IFXMixerConstruct> Fixed(F32 duration, U32 mode) {
  // The returned pointer holds the one reference, so a later count of 2 means the test and the
  // mixer.
  return IFXPtr<IFXMixerConstruct>(new FixedConstruct(duration, mode));
}

// References held on an object, this call's own excluded.
class MixerConstructTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use both members
    // without checking them.
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, m_scene), IFX_SUCCESS);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXMixerConstruct, m_mixer), IFX_SUCCESS);
  }

  // A motion whose tracks get keys at these times (each track its own list).
  IFXPtr<IFXMotionResource> Motion(const std::vector<std::vector<F32>>& tracks) {
    IFXPtr<IFXMotionResource> motion;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXMotionResource, motion), IFX_SUCCESS);
    EXPECT_EQ(motion->SetSceneGraph(m_scene.Get()), IFX_SUCCESS);
    for (const std::vector<F32>& times : tracks) {
      const KitString name("Bone");
      U32 index = 0;
      // The tracks share one name, so the index handed back here is what directs the keys to the
      // right track.
      EXPECT_EQ(motion->AddTrack(&name, &index), IFX_SUCCESS);
      for (F32 t : times) {
        MotionKeyFrame key;
        key.time = t;
        EXPECT_EQ(motion->InsertKeyFrames(index, 1, &key), IFX_SUCCESS);
      }
    }
    return motion;
  }

  // GetMotion hands out a reference that the caller must release. Adopt takes it over without
  // adding another, so the count is back to its former value once the returned pointer is gone.
  IFXPtr<IFXMotionResource> HeldMotion() { return IFXPtr<IFXMotionResource>::Adopt(m_mixer->GetMotion()); }

  std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    ListIterator it;
    m_mixer->GetEntryList()->SeekFirst(it);
    while (MixerEntry* e = m_mixer->GetEntryList()->StepForward(it)) {
      names.emplace_back(e->name.HasBuffer() ? std::string(e->name.View()) : "<none>");
    }
    return names;
  }

  IFXPtr<IFXSceneGraph> m_scene;
  IFXPtr<IFXMixerConstruct> m_mixer;
};

TEST_F(MixerConstructTest, AMotionGivesDurationAndMode) {
  EXPECT_EQ(m_mixer->GetDuration(), 0.0f);
  EXPECT_EQ(m_mixer->GetMode(), 0u);
  EXPECT_EQ(HeldMotion(), nullptr);
  EXPECT_EQ(m_mixer->GetEntryList()->GetCount(), 0);

  IFXPtr<IFXMotionResource> three = Motion({{0.5f, 1.0f, 2.0f}, {0.0f, 9.0f}, {}});
  m_mixer->SetMotion(three.Get());
  // The duration is the span of the first track alone, 2.0 - 0.5 = 1.5; the second track's span of
  // 9 does not count. Three tracks give mode 2.
  EXPECT_EQ(m_mixer->GetDuration(), 1.5f);
  EXPECT_EQ(m_mixer->GetMode(), 2u);
  EXPECT_EQ(HeldMotion(), three);
  EXPECT_EQ(References(three.Get()), 2u);  // this test and the construct

  // Taking the motion away clears the duration but not the mode. A motion without tracks, further
  // down, clears both.
  m_mixer->SetMotion(nullptr);
  EXPECT_EQ(m_mixer->GetDuration(), 0.0f);
  EXPECT_EQ(m_mixer->GetMode(), 2u);  // kept
  EXPECT_EQ(HeldMotion(), nullptr);
  EXPECT_EQ(References(three.Get()), 1u);

  struct Case {
    std::vector<std::vector<F32>> tracks;
    F32 duration;
    U32 mode;
  };
  // One track gives mode 1 and no track mode 0. In the last case the first track is empty, so the
  // duration is 0 although the second spans 1.0, yet both tracks count and the mode is 2.
  for (const Case& c : {Case{{{1.0f, 4.0f}}, 3.0f, 1}, Case{{}, 0.0f, 0}, Case{{{}, {1.0f, 2.0f}}, 0.0f, 2}}) {
    // The test's pointer to the motion ends with this statement, so the mixer must have taken a
    // reference of its own.
    m_mixer->SetMotion(Motion(c.tracks).Get());
    EXPECT_EQ(m_mixer->GetDuration(), c.duration);
    EXPECT_EQ(m_mixer->GetMode(), c.mode);
  }

  // A motion resource that has no motion yet counts as trackless.
  IFXPtr<IFXMotionResource> bare;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMotionResource, bare), IFX_SUCCESS);
  // Brings duration and mode to 1.5 and 2 first, so that the zeros below must come from the bare
  // motion resource.
  m_mixer->SetMotion(three.Get());
  m_mixer->SetMotion(bare.Get());
  EXPECT_EQ(m_mixer->GetDuration(), 0.0f);
  EXPECT_EQ(m_mixer->GetMode(), 0u);
}

// Setting the motion the construct already holds, when it holds the only
// reference, keeps it alive: the new reference comes first.
TEST_F(MixerConstructTest, SettingTheSameMotionAgainKeepsIt) {
  m_mixer->SetMotion(Motion({{0.0f, 2.0f}}).Get());
  IFXMotionResource* motion = HeldMotion().Get();  // only the construct holds it now
  ASSERT_EQ(References(motion), 1u);
  m_mixer->SetMotion(motion);
  // Still 1: the old reference was given back after the new one was taken. A count of 2 would be a
  // leak.
  ASSERT_EQ(References(motion), 1u);
  EXPECT_EQ(m_mixer->GetDuration(), 2.0f);
  EXPECT_EQ(HeldMotion().Get(), motion);
}

TEST_F(MixerConstructTest, EntriesRaiseDurationAndMode) {
  struct Case {
    F32 duration;
    U32 mode;
    const char* name;
    F32 expectedDuration;
    U32 expectedMode;
  };
  const Case cases[] = {
      {1.5f, 0, "a", 1.5f, 0}, {3.0f, 1, "b", 3.0f, 1}, {1.0f, 1, "c", 3.0f, 1},
      {2.0f, 2, "d", 3.0f, 2}, {9.0f, 1, "e", 9.0f, 2}, {0.5f, 0, "f", 9.0f, 2},
  };
  // Duration and mode are separate running maxima, starting from 0 as no motion is set. Entry "d"
  // (2.0, mode 2) raises only the mode, to 2, and "e" (9.0, mode 1) raises only the duration, to
  // 9.0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitString name(c.name);
    // The return value is the mode of the entry just added, not that of the mixer: "e" returns 1
    // while the mixer stays at 2.
    EXPECT_EQ(m_mixer->AddEntry(Fixed(c.duration, c.mode).Get(), &name), c.mode);
    EXPECT_EQ(m_mixer->GetDuration(), c.expectedDuration);
    EXPECT_EQ(m_mixer->GetMode(), c.expectedMode);
  }
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(m_mixer->GetEntryList()->GetAt(3)->construct->GetDuration(), 2.0f);

  // A null entry changes nothing.
  const KitString name("g");
  // 0 is also what an entry of mode 0 returns, so the count below is needed to show that nothing
  // was added.
  EXPECT_EQ(m_mixer->AddEntry(nullptr, &name), 0u);
  EXPECT_EQ(m_mixer->GetEntryList()->GetCount(), 6);
  EXPECT_EQ(m_mixer->GetMode(), 2u);
}

// An empty name first drops every entry (releasing their constructs) and
// takes duration and mode from the own motion again.
TEST_F(MixerConstructTest, AnEmptyNameStartsTheEntriesOver) {
  IFXPtr<IFXMotionResource> motion = Motion({{0.5f, 2.0f}});
  m_mixer->SetMotion(motion.Get());
  const IFXPtr<IFXMixerConstruct> earlier[] = {Fixed(5.0f, 2), Fixed(1.0f, 1)};
  const KitString hips("Hips"), spine("Spine");
  m_mixer->AddEntry(earlier[0].Get(), &hips);
  m_mixer->AddEntry(earlier[1].Get(), &spine);
  ASSERT_EQ(m_mixer->GetDuration(), 5.0f);
  ASSERT_EQ(m_mixer->GetMode(), 2u);
  ASSERT_EQ(References(earlier[0].Get()), 2u);

  const KitString empty("");
  const KitString none(nullptr);
  struct Case {
    const KitString* name;
    const char* stored;
  };
  for (const Case& c : {Case{&empty, ""}, Case{&none, "<none>"}, Case{nullptr, "<none>"}}) {
    // Gives each round something to drop. In the first round this construct is already listed, so
    // it is in the list twice and the reset must release both references.
    m_mixer->AddEntry(earlier[0].Get(), &hips);
    // Duration 1.0 and mode 0 lie below the motion's 1.5 and 1, so the values checked below can
    // only come from the motion.
    IFXPtr<IFXMixerConstruct> entry = Fixed(1.0f, 0);
    EXPECT_EQ(m_mixer->AddEntry(entry.Get(), c.name), 0u);
    EXPECT_EQ(EntryNames(), std::vector<std::string>{c.stored});
    EXPECT_EQ(m_mixer->GetDuration(), 1.5f);  // the own motion's
    EXPECT_EQ(m_mixer->GetMode(), 1u);
    for (const IFXPtr<IFXMixerConstruct>& e : earlier) EXPECT_EQ(References(e.Get()), 1u);
    EXPECT_EQ(References(entry.Get()), 2u);
    EXPECT_EQ(References(motion.Get()), 2u);  // the reference taken to re-apply it is given back
  }
}

// An entry that cannot be recorded leaves the construct as it was, even
// with an empty name.
TEST_F(MixerConstructTest, AnEntryThatCannotBeRecordedChangesNothing) {
  IFXPtr<IFXMotionResource> motion = Motion({{0.0f, 1.0f}});
  m_mixer->SetMotion(motion.Get());
  IFXPtr<IFXMixerConstruct> kept = Fixed(2.0f, 1);
  const KitString hips("Hips");
  m_mixer->AddEntry(kept.Get(), &hips);
  // Would raise both values if it were taken, to 8.0 and 2.
  IFXPtr<IFXMixerConstruct> refused = Fixed(8.0f, 2);
  for (const char* text : {"Spine", ""}) {
    SCOPED_TRACE(text);
    const KitString name(text);
    // Starts after the name has been built, so that the memory refused is the mixer's. It ends
    // with each round of the loop.
    FailingAllocations none(0);
    // The error arrives in the same U32 that otherwise carries a mode, so a caller has to tell it
    // from small values such as 0, 1 and 2. With the empty name the entry must be allocated before
    // the old ones are dropped, or "Hips" would be lost.
    EXPECT_EQ(m_mixer->AddEntry(refused.Get(), &name), static_cast<U32>(IFX_E_NO_MEMORY));
  }
  EXPECT_EQ(EntryNames(), std::vector<std::string>{"Hips"});
  EXPECT_EQ(m_mixer->GetDuration(), 2.0f);
  EXPECT_EQ(m_mixer->GetMode(), 1u);
  EXPECT_EQ(References(refused.Get()), 1u);
  EXPECT_EQ(References(kept.Get()), 2u);
}

TEST_F(MixerConstructTest, DestructionReleasesMotionAndEntries) {
  IFXPtr<IFXMotionResource> motion = Motion({{0.0f, 1.0f}});
  IFXPtr<IFXMixerConstruct> entry = Fixed(1.0f, 1);
  m_mixer->SetMotion(motion.Get());
  const KitString name("Hips");
  m_mixer->AddEntry(entry.Get(), &name);
  m_mixer->AddEntry(entry.Get(), &name);
  // Adding one construct twice under the same name makes two entries, each with its own reference:
  // two, and the test's makes three.
  EXPECT_EQ(References(entry.Get()), 3u);
  // Drops the last reference to the mixer and so destroys it.
  m_mixer.Reset();
  EXPECT_EQ(References(entry.Get()), 1u);
  EXPECT_EQ(References(motion.Get()), 1u);
}

TEST_F(MixerConstructTest, KnowsItsSceneGraphAndAnswersTheMarker) {
  // Starts as a non-null address that is never followed, so the null expected below must have been
  // written by the getter.
  IFXSceneGraph* link = reinterpret_cast<IFXSceneGraph*>(&link);
  ASSERT_EQ(m_mixer->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, nullptr);
  ASSERT_EQ(m_mixer->SetSceneGraph(m_scene.Get()), IFX_SUCCESS);
  ASSERT_EQ(m_mixer->GetSceneGraph(&link), IFX_SUCCESS);
  EXPECT_EQ(link, m_scene.Get());
  EXPECT_EQ(m_mixer->GetSceneGraph(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXMarker> marker;
  EXPECT_EQ(m_mixer.Query(marker), IFX_SUCCESS);
  IFXPtr<IFXMotionResource> notMotion;
  EXPECT_EQ(m_mixer.Query(notMotion), IFX_E_NOT_SUPPORTED);
}

}  // namespace

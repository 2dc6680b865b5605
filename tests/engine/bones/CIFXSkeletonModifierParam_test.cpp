/*
 * Builds one animated, skinned model on a clock the test sets by hand, then queues motions by name
 * on a parameter and checks what comes of it. Motions enter a queue whose index 0 is the newest,
 * age as the clock moves, and pass to a history when removed. Attaching to the modifier has to
 * come first, because the bones manager the queue works with does not exist before it. Setting the
 * clock changes nothing by itself: time takes effect when Update() is called or the scheduler's
 * simulation runs its tasks. Effects are read back through the mixers' time offsets, the events
 * posted to the scheduler, the node's matrix and the vertex positions.
 */
#include "CIFXSkeletonModifierParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoneNode.h"
#include "BonesManager.h"
#include "BonesSettings.h"
#include "Character.h"
#include "ComponentRegistry.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "KitString.h"
#include "MotionMixer.h"
#include "ProblemLineCatcher.h"
#include "SchedulerMessage.h"
#include "SkeletonTestKit.h"

namespace cifx_skeleton_modifier_param_test {

namespace {

using namespace skeleton_test;
using namespace bones;

// A skinned model of three bones (root "Hip" at (0, 0, 0)) and two meshes,
// the motions "Walk" (the root and the spine move 0 -> 2 on x over 0..2 s)
// and "Wave", a mixer entry "Empty" without a resource, and a parameter on
// a node, attached at clock 0.
class ParamTest : public ::testing::Test {
 protected:
  // The braces nest as meshes, then vertices, then position and normal. Bones are given as name,
  // parent index and length, with -1 for the root, so the arm is bone 2 in the channel checks
  // further down.
  ParamTest()
      : m_model(m_scene, {Bone("Hip", -1, 1.0f), Bone("Spine", 0, 2.0f), Bone("Arm", 1, 1.0f)},
                {{{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, 1}}},
                 {{{0, 3, 0}, {0, 0, 1}}, {{0, 4, 0}, {0, 0, 1}}}}) {
    // Lists nest as mesh, vertex, then (bone, weight) pairs. Vertex 2 of mesh 0 is the one vertex
    // bound to the spine, which is why the initialising test watches it; the other four follow the
    // hip.
    m_model.SetWeights({{{{0, 1.0f}}, {{0, 1.0f}}, {{1, 1.0f}}}, {{{0, 1.0f}}, {{0, 1.0f}}}});
    // Keys are (time, x) pairs, so "Walk" advances one unit a second. That makes local time and x
    // distance the same number in the tests that read the node's matrix.
    m_scene.AddMotion("Walk", {"Hip", "Spine"}, {{0.0f, 0.0f}, {2.0f, 2.0f}});
    m_scene.AddMotion("Wave", {"Arm"}, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    m_scene.AddMixer("Walk", "Walk");
    m_scene.AddMixer("Wave", "Wave");
    m_scene.AddMixer("Empty", nullptr);
    m_param = NewParam(m_scene, m_node.Get());
  }

  // ASSERT needs a void function and returns from this helper alone: after a failed attach the
  // calling test still runs on.
  void Attach() { ASSERT_EQ(m_param->SetAttachedObject(m_model.modifier.Get()), IFX_SUCCESS); }
  // The loop setting is passed by address, as the other optional settings are; a null leaves that
  // setting out of the request.
  IFXRESULT QueueLooping(const char* name, U32 loop) {
    return m_param->QueueMotion(KitString(name), nullptr, nullptr, nullptr, nullptr, &loop, nullptr, 0, 0);
  }
  // The offset is the clock time at which the motion's local time is 0, so local time is clock
  // minus offset: at clock 3.0 with offset 1.0 the motion stands at 2.0.
  F32 OffsetOf(IFXSkeletonMixer* entry) {
    F32 offset = 0.0f;
    entry->GetMotionMixer()->GetTimeOffset(&offset);
    return offset;
  }
  // Usable after Attach(), as the manager is null until then.
  F32 Float(U32 index) {
    F32 value = 0.0f;
    m_param->GetBonesManager()->GetFloat(index, &value);
    return value;
  }
  // Newest first, the order of the queue's indices: "Walk" then "Wave" queued gives {"Wave",
  // "Walk"}.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (U32 i = 0; i < m_param->GetMotionCount(); ++i) names.push_back(NameOf(m_param->GetQueueEntry(i)));
    return names;
  }
  // The iterator can only be stepped forward, and its first step yields vertex 0. Reaching vertex
  // 2 therefore takes three steps, and `vertex` must be below the mesh's vertex count.
  Vector3 Position(U32 mesh, U32 vertex) {
    MeshIterator positions;
    m_model.Group()->GetMesh(mesh)->GetPositionIterator(positions);
    F32* p = nullptr;
    for (U32 i = 0; i <= vertex; ++i) p = positions.NextAs<F32>();
    return {p[0], p[1], p[2]};
  }
  // Events pile up over a whole test, so the sizes checked are running totals and not the events
  // of the latest update.
  std::vector<PostedEvent>& Events() { return m_scene.scheduler->messages->posted; }

  // The order of these members matters: the model is built from the scene, so the scene comes
  // first. Destruction runs backwards, releasing the parameter while its node, model and scene
  // still exist.
  SkeletonScene m_scene;
  SkinnedModel m_model;
  IFXPtr<fakes::FakeGroup> m_node = fakes::Make<fakes::FakeGroup>();
  IFXPtr<IFXSkeletonModifierParam> m_param;
};

// One component class serves both the skeleton and the key-frame interface, and the interface
// asked for at creation settles which one the object is. The other is then refused for good, while
// the shared base interface and the chosen one can still be queried.
TEST_F(ParamTest, ThePersonalityIsFixedByTheFirstQuery) {
  IFXPtr<IFXKeyFrameModifierParam> keyFrame;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXSkeletonModifierParam, keyFrame), IFX_SUCCESS);
  IFXPtr<IFXSkeletonModifierParam> skeleton;
  EXPECT_EQ(keyFrame.Query(skeleton), IFX_E_NOT_SUPPORTED);
  EXPECT_FALSE(skeleton);
  EXPECT_TRUE(keyFrame->IsKeyFrameMode());
  IFXPtr<IFXKeyFrameModifierParam> again;
  EXPECT_EQ(keyFrame.Query(again), IFX_SUCCESS);
  IFXPtr<IFXModifierParam> base;
  EXPECT_EQ(keyFrame.Query(base), IFX_SUCCESS);
  EXPECT_FALSE(m_param->IsKeyFrameMode());
  EXPECT_EQ(m_param.Query(keyFrame), IFX_E_NOT_SUPPORTED);
}

TEST_F(ParamTest, AttachingMakesTheManagerAndCountsTheParameter) {
  EXPECT_EQ(m_param->GetBonesManager(), nullptr);
  Attach();
  ASSERT_NE(m_param->GetBonesManager(), nullptr);
  EXPECT_EQ(m_model.modifier->GetParamCount(), 1u);
  // Starting from 9 shows that the call really wrote the 1.
  U8 flag = 9;
  m_param->GetBonesManager()->GetBool(kDrawBones, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m_param->SetAttachedObject(m_model.modifier.Get()), IFX_W_ALREADY_PRESENT);
  // The same modifier reached through another interface pointer must still count as already
  // attached, or one parameter would be counted twice.
  IFXPtr<IFXModifier> sameObject;
  m_model.modifier.Query(sameObject);
  EXPECT_EQ(m_param->SetAttachedObject(sameObject.Get()), IFX_W_ALREADY_PRESENT);
  EXPECT_EQ(m_model.modifier->GetParamCount(), 1u);

  // A parameter that goes while attached gives its count back.
  {
    // No detach call is made: leaving the scope drops the reference, and that alone must lower the
    // count from 2 to 1.
    IFXPtr<IFXSkeletonModifierParam> other = NewParam(m_scene, m_node.Get());
    ASSERT_EQ(other->SetAttachedObject(m_model.modifier.Get()), IFX_SUCCESS);
    EXPECT_EQ(m_model.modifier->GetParamCount(), 2u);
  }
  EXPECT_EQ(m_model.modifier->GetParamCount(), 1u);
}

TEST_F(ParamTest, QueuingSupersedesDefersAndFailsWithoutTrace) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  ASSERT_EQ(Queue(*m_param, "Wave"), IFX_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Wave", "Walk"}));
  // Queuing "Wave" pushed "Walk" to index 1 and put it in state 2. The failure checks below
  // compare the newest entry's state for this reason: a failed call must not supersede it.
  EXPECT_EQ(m_param->GetQueueEntry(1)->GetState(), 2u);
  const U32 waveState = m_param->GetQueueEntry(0)->GetState();

  // An unknown name fails and leaves the queue and the states as they were.
  EXPECT_EQ(Queue(*m_param, "Run"), IFX_E_NOT_FOUND);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Wave", "Walk"}));
  EXPECT_EQ(m_param->GetQueueEntry(0)->GetState(), waveState);

  // An entry without a resource is queued, for resolution later.
  ASSERT_EQ(Queue(*m_param, "Empty"), IFX_SUCCESS);
  EXPECT_EQ(m_param->GetQueueEntry(0)->GetNeedsResolution(), 1u);
  // A deferred name is queued without a look-up.
  ASSERT_EQ(Queue(*m_param, "Anything", 1), IFX_SUCCESS);
  EXPECT_EQ(m_param->GetQueueEntry(0)->GetNeedsResolution(), 1u);

  // Blended: at the oldest end; the current entry keeps its state.
  const U32 state = m_param->GetQueueEntry(0)->GetState();
  ASSERT_EQ(m_param->QueueMotionBlended(KitString("Wave"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
            IFX_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anything", "Empty", "Wave", "Walk", "Wave"}));
  EXPECT_EQ(m_param->GetQueueEntry(0)->GetState(), state);

  // A queue slot whose mixer cannot be made: nothing changes.
  {
    // While this object lives, creating a mixer fails for want of memory. "Walk" resolves normally
    // otherwise, so the error can come from nothing but the new slot, at either end of the queue.
    fakes::ScopedFactory failing(CID_CIFXSkeletonMixer, [](const IFXIID&, void**) { return IFX_E_NO_MEMORY; });
    EXPECT_EQ(Queue(*m_param, "Walk"), IFX_E_NO_MEMORY);
    EXPECT_EQ(m_param->QueueMotionBlended(KitString("Walk"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              IFX_E_NO_MEMORY);
  }
  // The five are "Anything", "Empty", "Wave", "Walk" and the blended "Wave"; the two failed calls
  // added none.
  EXPECT_EQ(m_param->GetMotionCount(), 5u);
  EXPECT_EQ(m_param->GetQueueEntry(0)->GetState(), state);
}

TEST_F(ParamTest, TheQueueGrowsAtBothEndsAndRemovalsGoToTheHistory) {
  Attach();
  std::vector<std::string> expected;
  // Six at the newest end and three at the oldest end, interleaved, so the
  // ring wraps and grows twice (4 -> 8 -> 16).
  const char* newest[] = {"n0", "n1", "n2", "n3", "n4", "n5"};
  const char* oldest[] = {"o0", "o1", "o2"};
  // These names have no mixer entry, so they are queued deferred. The fifth entry, n3, no longer
  // fits a ring of 4, and the ninth, o2, no longer fits one of 8. Comparing the names after every
  // round ties a broken order to the round that caused it.
  for (U32 i = 0; i < 6; ++i) {
    ASSERT_EQ(Queue(*m_param, newest[i], 1), IFX_SUCCESS);
    expected.insert(expected.begin(), newest[i]);
    if (i % 2 == 1) {
      ASSERT_EQ(Queue(*m_param, oldest[i / 2], 1, 1), IFX_SUCCESS);
      expected.push_back(oldest[i / 2]);
    }
    ASSERT_EQ(Names(), expected) << i;
  }
  // Nine entries occupy indices 0 to 8, so 9 is the first index past the end.
  EXPECT_EQ(m_param->GetQueueEntry(9), nullptr);

  // Index 0 is the newest, n5, and the oldest is o2. The history lists them in order of removal,
  // unlike the queue, which lists the newest first.
  ASSERT_EQ(m_param->RemoveMotion(0), IFX_SUCCESS);
  ASSERT_EQ(m_param->RemoveOldestMotion(), IFX_SUCCESS);
  expected.erase(expected.begin());
  expected.pop_back();
  EXPECT_EQ(Names(), expected);
  ASSERT_EQ(m_param->GetHistoryCount(), 2u);
  EXPECT_EQ(NameOf(m_param->GetHistoryEntry(0)), "n5");  // the earliest removal
  EXPECT_EQ(NameOf(m_param->GetHistoryEntry(1)), "o2");
  // n5 was the newest entry when it was taken out, so removal itself puts an entry in state 2.
  EXPECT_EQ(m_param->GetHistoryEntry(0)->GetState(), 2u);
  EXPECT_EQ(m_param->GetHistoryEntry(2), nullptr);
  while (m_param->GetMotionCount() > 0) ASSERT_EQ(m_param->RemoveMotion(0), IFX_SUCCESS);
  EXPECT_EQ(m_param->RemoveMotion(0), IFX_E_OUT_OF_RANGE);
  // Two removals above and seven in the loop make nine; the refused removal from the empty queue
  // adds nothing.
  EXPECT_EQ(m_param->GetHistoryCount(), 9u);
}

TEST_F(ParamTest, PragmaCommands) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  BonesManager& manager = *m_param->GetBonesManager();
  Character* character = nullptr;
  manager.GetCharacter(&character);
  // `taken` means that the text was carried out as a command and so added no entry. Otherwise it
  // is queued like any motion name.
  struct Row {
    const char* name;
    bool taken;
  };
  const Row rows[] = {
      {"pragma setbool(15,1)", true},
      {"pragma setfloat(13,0.75)", true},
      {"pragma setinteger(2,7)", true},
      {"pragma setbool(99999,1", true},
      {"pragma ikchain(A,Nobody)", true},
      {"pragma ikchain(Hip,Arm)", true},
      {"pragma constraints(1,1,0,1,1,0,1,0.1,0.2,0.3,0.4,0.5,0.6)", true},
      {"pragma constraints(99,1,1,1,1,1,1,0,0,0,0,0,0)", true},
      {"Pragma setbool(1,1)", false},
      {"pragma SetBool(1,1)", false},
      {"pragma foo(1)", false},
      {"pragma setbool", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const U32 before = m_param->GetMotionCount();
    // Queued as deferred, so a text that is not a command also succeeds instead of failing its
    // look-up. The entry count is what tells the two apart.
    EXPECT_EQ(Queue(*m_param, row.name, 1), IFX_SUCCESS);
    EXPECT_EQ(m_param->GetMotionCount(), before + (row.taken ? 0u : 1u));
    if (!row.taken) {
      // Taking the entry out again leaves "Walk" at index 0, where the channel check after the
      // loop expects it.
      ASSERT_EQ(m_param->RemoveMotion(0), IFX_SUCCESS);
    }
  }
  U8 ik = 0;
  manager.GetBool(kIKOn, &ik);
  EXPECT_EQ(ik, 1);
  EXPECT_EQ(Float(kSmoothingAmount), 0.75f);
  I32 links = 0;
  manager.GetInteger(kLinksPerBone, &links);
  EXPECT_EQ(links, 7);
  // The chain from the hip to the arm; the arm follows its IK goal.
  EXPECT_EQ(character->GetBone(1)->IKEffectors().GetCount(), 1u);
  MotionChannel* channel = nullptr;
  ASSERT_EQ(m_param->GetQueueEntry(0)->GetMotionMixer()->GetChannel(2, &channel), IFX_SUCCESS);
  EXPECT_EQ(channel->positionOnly, 1);
  // The thirteen arguments are the bone, three rotation switches, three limit switches, three
  // lower and three upper limits: 1 | 1,0,1 | 1,0,1 | 0.1,0.2,0.3 | 0.4,0.5,0.6.
  const JointConstraints& c = character->GetBone(1)->Data().constraints;
  EXPECT_EQ(std::vector<U8>(c.rotationAllowed, c.rotationAllowed + 3), (std::vector<U8>{1, 0, 1}));
  EXPECT_EQ(std::vector<U8>(c.limited, c.limited + 3), (std::vector<U8>{1, 0, 1}));
  EXPECT_EQ(std::vector<F32>(c.lower, c.lower + 3), (std::vector<F32>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(std::vector<F32>(c.upper, c.upper + 3), (std::vector<F32>{0.4f, 0.5f, 0.6f}));

  // "enhance" runs automatic weighting on the modifier with its defaults
  // where the text stops.
  BonesManager& weighting = *m_model.modifier->GetBonesManager();
  // Arguments fill the settings from the left: regenerate, remove rogue, smooth, links, links per
  // bone, smoothing amount, tolerance scale and range. "enhance(1,1)" thus changes the first two
  // from 0 to 1, and the other six read the same in both runs.
  for (const char* name : {"pragma enhance()", "pragma enhance(1,1)"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Queue(*m_param, name), IFX_SUCCESS);
    const bool given = std::string(name) == "pragma enhance(1,1)";
    U8 flags[4] = {};
    const U32 indices[4] = {kRegenerate, kRemoveRogue, kSmooth, kBoneLinks};
    for (U32 i = 0; i < 4; ++i) weighting.GetBool(indices[i], &flags[i]);
    EXPECT_EQ(flags[0], given ? 1 : 0);
    EXPECT_EQ(flags[1], given ? 1 : 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(flags[3], 1);
    I32 perBone = 0;
    weighting.GetInteger(kLinksPerBone, &perBone);
    EXPECT_EQ(perBone, 4);
    F32 values[3] = {};
    weighting.GetFloat(kSmoothingAmount, &values[0]);
    weighting.GetFloat(kToleranceScale, &values[1]);
    weighting.GetFloat(kToleranceRange, &values[2]);
    EXPECT_EQ(values[0], 0.2f);
    EXPECT_EQ(values[1], 0.001f);
    EXPECT_EQ(values[2], 100.0f);
  }
}

// An "enhance" whose overlap search stops at its entry limit leaves the
// weights as they were and says so, naming the model node and the limit.
TEST_F(ParamTest, AnEnhanceThatGivesUpSaysSo) {
  Attach();
  // The node is registered in the palette under a name because the message identifies the model by
  // it.
  m_scene.sceneGraph->Add(kNodePalette, "Dancer", m_node.Get());
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  Character* weighted = nullptr;
  m_model.modifier->GetBonesManager()->GetCharacter(&weighted);
  ASSERT_NE(weighted, nullptr);
  // The five vertices all lie within a tolerance of 1000 x 100: 20 entries.
  const char* enhance = "pragma enhance(0,0,1,1,4,0.2,1000,100)";
  // One less than the 20 entries needed, so the search has to stop. The later run with a limit of
  // exactly 20 has to finish: the limit itself is still allowed.
  weighted->SetOverlapLimit(19);
  {
    ProblemLineCatcher lines;
    ASSERT_EQ(Queue(*m_param, enhance), IFX_SUCCESS);
    EXPECT_TRUE(weighted->OverlapStopped());
    ASSERT_EQ(lines.Lines().size(), 1u);
    const std::string& said = lines.Lines()[0];
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test for the prefix.
    EXPECT_EQ(said.rfind("the automatic weighting of \"Dancer\"", 0), 0u) << said;
    EXPECT_NE(said.find("limit of 19 entries"), std::string::npos) << said;
  }
  weighted->SetOverlapLimit(20);
  // A fresh catcher, so the line from the first run is not counted against the second.
  ProblemLineCatcher lines;
  ASSERT_EQ(Queue(*m_param, enhance), IFX_SUCCESS);
  EXPECT_TRUE(lines.Lines().empty());
  // A run that completes clears the mark left by the one that stopped.
  EXPECT_FALSE(weighted->OverlapStopped());
}

// The first motion queued on a freshly attached parameter runs the
// modifier's initialising update once, at clock 0: the mesh is posed and the
// root's motion is in the node's matrix. Putting the meshes in the bind pose
// again brings the reference positions back.
TEST_F(ParamTest, TheFirstQueuedMotionInitialisesOnce) {
  Attach();
  // Cleared after attaching, so the flags found below were raised by the queuing.
  m_model.data->SetChangeFlags(0);
  // Played from motion time 1: the root and the spine stand at x = 1.
  const F32 localStart = 1.0f;
  ASSERT_EQ(m_param->QueueMotion(KitString("Walk"), nullptr, &localStart, nullptr, nullptr, nullptr, nullptr, 0, 0),
            IFX_SUCCESS);
  EXPECT_EQ(m_param->GetUpdateState(), kParamInitialised);
  EXPECT_EQ(m_model.data->GetChangeFlags() & 3u, 3u);
  Matrix4x4 node;
  ASSERT_EQ(m_node->GetMatrix(&node), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(node.GetColumn(3).x, 1.0f);  // the root one unit along x
  // The skin follows the bones: vertex (2, 0, 0) moved with the spine.
  EXPECT_NE(Position(0, 2), (Vector3{2, 0, 0}));

  ASSERT_EQ(m_model.modifier->DeformMeshes(m_model.Group()), IFX_SUCCESS);
  const Vector3 reference[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  for (U32 v = 0; v < 3; ++v) {
    const Vector3 p = Position(0, v);
    EXPECT_NEAR(p.x, reference[v].x, 1e-5f) << v;
    EXPECT_NEAR(p.y, reference[v].y, 1e-5f) << v;
  }

  // A second motion re-runs nothing.
  m_model.data->SetChangeFlags(0);
  // With the flags at 0 beforehand, any posing of the mesh by this call would show.
  ASSERT_EQ(Queue(*m_param, "Wave"), IFX_SUCCESS);
  EXPECT_EQ(m_param->GetUpdateState(), kParamInitialised);
  EXPECT_EQ(m_model.data->GetChangeFlags(), 0u);
}

// ---------------------------------------------------------------------------
// On the clock

TEST_F(ParamTest, ALoopingMotionMovesOnByWholePasses) {
  Attach();
  ASSERT_EQ(QueueLooping("Walk", 1), IFX_SUCCESS);
  IFXSkeletonMixer* entry = m_param->GetQueueEntry(0);
  // Read first and compared relatively, so the test does not depend on where queuing put the
  // start.
  const F32 offset = OffsetOf(entry);
  m_scene.SetSeconds(offset + 5.5f);  // local time 5.5 in a motion of 2 s
  EXPECT_EQ(m_param->Update(), 0u);
  // At local time 5.5 two passes of 2 s lie behind, so the offset grows by 4 and the motion stands
  // at 1.5. Moving by whole passes keeps the phase.
  EXPECT_FLOAT_EQ(OffsetOf(entry), offset + 4.0f);  // two passes
  EXPECT_EQ(m_param->GetMotionCount(), 1u);
}

TEST_F(ParamTest, AMotionAtItsEndIsHeldThereThenRemoved) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  IFXSkeletonMixer* entry = m_param->GetQueueEntry(0);
  // One second past the end of the 2 s motion. The first update pulls the offset along so that the
  // last key still shows, and the entry stays for that update; the next one moves it to the
  // history.
  m_scene.SetSeconds(3.0f);
  EXPECT_EQ(m_param->Update(), 1u);
  EXPECT_FLOAT_EQ(3.0f - OffsetOf(entry), 2.0f);  // held at its last key
  EXPECT_EQ(m_param->GetMotionCount(), 1u);
  m_scene.SetSeconds(3.5f);
  EXPECT_EQ(m_param->Update(), 1u);
  EXPECT_EQ(m_param->GetMotionCount(), 0u);
  EXPECT_EQ(m_param->GetHistoryCount(), 1u);
}

TEST_F(ParamTest, APausedParameterStandsStillAndCountsThePause) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  IFXSkeletonMixer* entry = m_param->GetQueueEntry(0);
  m_scene.SetSeconds(0.5f);
  m_param->Update();
  const F32 local = 0.5f - OffsetOf(entry);
  // `paused` holds the blend start at the moment of pausing, not a flag.
  const F32 paused = Float(kBlendStart);
  m_param->Pause();
  EXPECT_EQ(m_param->GetPlaying(), 0u);
  m_scene.SetSeconds(2.5f);
  m_param->Update();
  // The two seconds spent paused are added to the blend start and to the motion's offset alike.
  // Both keep their distance to the clock, so playing can go on from the same local time.
  EXPECT_FLOAT_EQ(Float(kBlendStart), paused + 2.0f);
  EXPECT_FLOAT_EQ(2.5f - OffsetOf(entry), local);
  m_param->Play();
  EXPECT_EQ(m_param->GetPlaying(), 1u);
}

TEST_F(ParamTest, MotionEventsCarryTheLocalTime) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  EXPECT_TRUE(Events().empty());  // the hand-over posts nothing
  m_scene.SetSeconds(0.5f);
  m_param->Update();
  m_scene.SetSeconds(1.0f);
  ASSERT_EQ(Queue(*m_param, "Wave"), IFX_SUCCESS);
  m_scene.SetSeconds(1.2f);
  m_param->Update();
  // The expected time is worked out from the offset after the update, as "Wave" was queued at 1.0
  // and not at clock 0.
  const F32 wave = 1.2f - OffsetOf(m_param->GetQueueEntry(0));
  ASSERT_EQ(Events().size(), 3u);
  // The first event of each motion comes with the first update after queuing. "Walk" gets its
  // second event at clock 1.2, yet it carries 1.0, the time at which "Wave" superseded it.
  const struct {
    U32 id;
    const char* name;
    F32 time;
  } expected[] = {{0x80000001u, "Walk", 0.5f}, {0x80000001u, "Wave", wave}, {0x80000002u, "Walk", 1.0f}};
  for (U32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Events()[i].kind, 7u);
    EXPECT_EQ(Events()[i].size, sizeof(NamedMessage));
    EXPECT_EQ(Events()[i].id, expected[i].id);
    EXPECT_EQ(Events()[i].name, expected[i].name);
    EXPECT_NEAR(Events()[i].time, expected[i].time, 1e-5f);
    // Compared by address, so the expected pointer takes its route to the base interface through
    // IFXNode.
    EXPECT_EQ(Events()[i].target, static_cast<IFXBaseInterface*>(static_cast<IFXNode*>(m_node.Get())));
  }
}

TEST_F(ParamTest, TheHistoryKeepsRemovalsForTwentySeconds) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  m_scene.SetSeconds(0.5f);
  m_param->Update();
  ASSERT_EQ(m_param->RemoveMotion(0), IFX_SUCCESS);
  ASSERT_EQ(Events().size(), 1u);
  // The entry was removed at 0.5, so it is 9.5 s old here and stays. At 21.0 it is 20.5 s old and
  // is dropped, and the dropping, not the removal, posts its second event.
  m_scene.SetSeconds(10.0f);
  m_param->Update();
  EXPECT_EQ(m_param->GetHistoryCount(), 1u);
  EXPECT_EQ(Events().size(), 1u);
  m_scene.SetSeconds(21.0f);
  m_param->Update();
  EXPECT_EQ(m_param->GetHistoryCount(), 0u);
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[1].id, 0x80000002u);
  EXPECT_NEAR(Events()[1].time, 21.0f, 1e-4f);
}

// The scheduler's task moves the node by the root's motion, unless the
// displacement is discarded.
TEST_F(ParamTest, TheTaskMovesTheNodeByTheRootUnlessDiscarded) {
  Attach();
  ASSERT_EQ(Queue(*m_param, "Walk"), IFX_SUCCESS);
  auto nodeX = [&] {
    Matrix4x4 matrix;
    m_node->GetMatrix(&matrix);
    return matrix.GetColumn(3).x;
  };
  EXPECT_NEAR(nodeX(), 0.0f, 1e-5f);
  m_scene.SetSeconds(1.0f);
  // The movement comes from running the scheduled task; the test never calls Update() itself.
  m_scene.scheduler->simulation->RunAll();
  EXPECT_NEAR(nodeX(), 1.0f, 1e-5f);
  // The accessor returns a reference, so the switch is set by assignment.
  m_param->GetDiscardDisplacement() = 1;
  m_scene.SetSeconds(1.5f);
  m_scene.scheduler->simulation->RunAll();
  EXPECT_NEAR(nodeX(), 1.0f, 1e-5f);
  m_param->GetDiscardDisplacement() = 0;
  m_scene.SetSeconds(1.75f);
  m_scene.scheduler->simulation->RunAll();
  // Just the step since the last run counts: 1.75 - 1.5 = 0.25 on top of 1.0. The half unit that
  // passed while discarding is lost, not made up for later.
  EXPECT_NEAR(nodeX(), 1.25f, 1e-5f);
}

TEST_F(ParamTest, TheTaskGoesWithTheParameterOrItsSceneGraph) {
  RecordingSimulation& simulation = *m_scene.scheduler->simulation;
  // The task was registered when the fixture made the parameter, before any attaching.
  ASSERT_EQ(simulation.added.size(), 1u);
  // Refers into the simulation's list, so it is read before SetSceneGraph() adds a second record.
  const AddedTask& task = simulation.added[0];
  EXPECT_EQ(std::vector<U32>({task.start, task.startKind, task.countLimit, task.interval, task.repeatKind}),
            std::vector<U32>({1, 0x21, 0, 1, 33}));
  // Setting the scene graph again, even the same one, swaps the task: the first is removed and a
  // new one added, so the parameter never has two running.
  ASSERT_EQ(m_param->SetSceneGraph(m_scene.sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(simulation.removed, std::vector<U32>{1});
  EXPECT_EQ(simulation.added.size(), 2u);
  Attach();
  // Drops the fixture's reference. The parameter's end must take back both its task and its count
  // on the modifier.
  m_param = nullptr;
  EXPECT_EQ(simulation.removed, (std::vector<U32>{1, 2}));
  EXPECT_TRUE(simulation.live.empty());
  EXPECT_EQ(m_model.modifier->GetParamCount(), 0u);
}

}  // namespace

}  // namespace cifx_skeleton_modifier_param_test

/*
 * Checks the bytes the modifier parameter writer produces for animation, progressive mesh and
 * physics parameters, and which entries it refuses. Fakes supply fixed values; Add passes one to
 * the writer under a name, and OnlyPayload drains the writer and returns the single block's
 * payload for comparison with expected bytes. An animation parameter has to be settled as skeleton
 * or key-frame form first, because the first interface asked of it decides its kind. The last test
 * goes through the node writer instead, to show parameter blocks following the node's own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIFXMarker.h"
#include "CIFXModifierParam.h"
#include "ComponentRegistry.h"
#include "IFXMRMGeneratorParam.h"
#include "IFXModel.h"
#include "IFXPhysicsModifierParam.h"
#include "IFXSkeletonMixer.h"
#include "SkeletonStubs.h"
#include "IFXSkeletonModifierParam.h"
#include "Matrix4x4.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_modifier_param_test {

namespace {

using namespace writer_test;
using w3d_test::ExpectedBytes;

using w3d_test::kSkeletonParamBlock;

class FakeMixer final : public IFXComponent<FakeMixer, fakes::SkeletonMixerStub> {
 public:
  using Answered = IFXInterfaceList<IFXSkeletonMixer, IFXMarker>;
  IFXRESULT GetName(KitString* out) override { return out->Assign(name.c_str()); }

  std::string name;
};

// The animation parameter with the values a built scene gives it. Like the
// real one it answers the skeleton or the key-frame interface, whichever is
// asked for first.
class FakeAnimation final : public IFXComponent<FakeAnimation, fakes::SkeletonModifierParamStub> {
 public:
  using Answered = IFXInterfaceList<IFXModifierParam, IFXMarker>;
  // The first query for either form settles mode, and from then on the other form answers null. A
  // test that needs the key-frame form must therefore ask for it before the writer sees the
  // parameter.
  void* QueryOther(const IFXIID& iid) {
    const bool skeleton = iid == IID_IFXSkeletonModifierParam;
    if (!skeleton && iid != IID_IFXKeyFrameModifierParam) return nullptr;
    if (mode == kUndecided) mode = skeleton ? kSkeleton : kKeyFrame;
    if (skeleton != (mode == kSkeleton)) return nullptr;
    // Each cast gives the address of the base asked for. With several interface bases these
    // addresses can differ, and a void pointer would hide a wrong one.
    return skeleton ? static_cast<IFXSkeletonModifierParam*>(this) : static_cast<IFXKeyFrameModifierParam*>(this);
  }

  U32 GetMotionCount() override { return static_cast<U32>(queue.size()); }
  bool IsKeyFrameMode() override { return mode == kKeyFrame; }
  // Index 0 is the newest motion. Null comes back past the end and also for the index in missing,
  // while GetMotionCount still counts that entry.
  IFXSkeletonMixer* GetQueueEntry(U32 index) override {
    return index < queue.size() && index != missing ? queue[index].Get() : nullptr;
  }

  // Queues a motion as the newest entry.
  FakeMixer& Queue(const char* name) {
    queue.insert(queue.begin(), fakes::Make<FakeMixer>());
    queue.front()->name = name;
    // The mixer lives behind a pointer, so the reference stays good when later inserts shift the
    // vector.
    return *queue.front();
  }

  enum Mode { kUndecided, kSkeleton, kKeyFrame };
  Mode mode = kUndecided;
  std::vector<IFXPtr<FakeMixer>> queue;  // the newest first
  U32 missing = 0xFFFFFFFF;              // GetQueueEntry answers null for it
};

class FakeMRMParam final : public IFXComponent<FakeMRMParam, CIFXModifierParam<IFXMRMGeneratorParam>> {
 public:
  using Answered = IFXInterfaceList<IFXMRMGeneratorParam, IFXModifierParam, IFXMarker>;
  // The value is written whatever the result is, so a test that sets wordResult shows that the
  // writer goes by the result.
  IFXRESULT GetWordSetting(U32* value) override {
    *value = 7;
    return wordResult;
  }
  IFXRESULT GetSetting(U32 index, F32* value) override {
    *value = index == 0 ? 0.25f : 2.0f;
    return IFX_SUCCESS;
  }
  IFXRESULT wordResult = IFX_SUCCESS;
};

class FakePhysicsParam final
    : public IFXComponent<FakePhysicsParam, CIFXModifierParam<IFXPhysicsModifierParam>> {
 public:
  using Answered = IFXInterfaceList<IFXPhysicsModifierParam, IFXModifierParam, IFXMarker>;
  // Switch 1 answers 1 and switch 3 answers 2. The expected mask is 0x02, bit 1 alone; if any
  // nonzero value counted as on, bit 3 would make it 0x0A.
  IFXRESULT GetSwitch(U32 index, U32* value) override {
    *value = index == 1 ? 1 : (index == 3 ? 2 : 0);  // only a value of 1 counts as on
    return IFX_SUCCESS;
  }
  IFXRESULT GetWordSetting(U32* value) override {
    *value = 9;
    return IFX_SUCCESS;
  }
  // Only column 3 is set, so the columns before it are what the caller passed in. The test expects
  // identity there, with 4, 5, 6 as elements 12 to 14 of the 16 written column by column.
  IFXRESULT GetTransform(Matrix4x4* transform) override {
    transform->SetColumn(3, {4.0f, 5.0f, 6.0f});
    return IFX_SUCCESS;
  }
};

class ParameterWriter : public ::testing::Test {
 protected:
  ParameterWriter() {
    IFXCreateComponent(CID_CIFXWriterModifierParam, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
  }

  IFXRESULT Add(IFXBaseInterface* param, const char* name = "Hero") {
    const KitString text(name);
    return m_writer->AddEntry(param, &text);
  }

  // A parameter already known as the skeleton form.
  static IFXPtr<FakeAnimation> Skeleton() {
    IFXPtr<FakeAnimation> param = fakes::Make<FakeAnimation>();
    // This pointer is let go on return, but mode keeps the choice, so later queries for the
    // key-frame form answer null.
    IFXPtr<IFXSkeletonModifierParam> asked;
    IFXQuery(static_cast<IFXModifierParam*>(param.Get()), asked);
    return param;
  }

  // The payload of the only block written.
  std::vector<U8> OnlyPayload(U32 type = kSkeletonParamBlock) {
    // Draining empties the writer, so one test can add and check several parameters in turn. The
    // count uses EXPECT and an early return because ASSERT needs a function returning void.
    const std::vector<DrainedBlock> blocks = Drain(*m_writer);
    EXPECT_EQ(blocks.size(), 1u);
    if (blocks.size() != 1) return {};
    EXPECT_EQ(blocks[0].type, type);
    EXPECT_EQ(blocks[0].priority, 0u);
    return blocks[0].payload;
  }

  WriterScene m_scene;
  IFXPtr<IFXWriter> m_writer;
};

TEST_F(ParameterWriter, AnEmptyMotionQueueWritesTheOptionsAlone) {
  IFXPtr<FakeAnimation> param = Skeleton();
  ASSERT_EQ(Add(static_cast<IFXModifierParam*>(param.Get())), IFX_SUCCESS);
  // Playing and setting 35: 0x01 | 0x08.
  EXPECT_EQ(OnlyPayload(), ExpectedBytes().String("Hero").U8(0x09).F32(1.0f).U32(0).F32(0.5f).U32(0).U32(0).Get());
}

// The queue counts from the newest entry; the records start at the oldest.
// The option mask comes before the option bits.
TEST_F(ParameterWriter, MotionRecordsRunFromTheOldestToTheNewest) {
  IFXPtr<FakeAnimation> param = Skeleton();
  FakeMixer& a = param->Queue("A");
  a.loop = 1;
  FakeMixer& b = param->Queue("B");
  b.sync = 5;
  b.startTime = 2.5f;
  b.timeScale = 0.5f;
  param->discardDisplacement = 1;
  param->setting35 = 0;
  param->optionMask = 3;
  param->optionBits = 0x70;
  param->playRate = 2.0f;
  ASSERT_EQ(Add(static_cast<IFXModifierParam*>(param.Get())), IFX_SUCCESS);
  // The flags 0x03 are playing (0x01) and discardDisplacement (0x02); 0x08 is gone because
  // setting35 is 0. In the records, A's loop gives 0x01, and B's sync of 5 gives just the bit
  // 0x02, not the value 5.
  EXPECT_EQ(OnlyPayload(), ExpectedBytes()
                               .String("Hero")
                               .U8(0x03)
                               .F32(2.0f)
                               .U32(2)
                               .String("A").U8(0x01).F32(0.0f).F32(1.0f)
                               .String("B").U8(0x02).F32(2.5f).F32(0.5f)
                               .F32(0.5f)
                               .U32(3)
                               .U32(0x70)
                               .Get());
}

TEST_F(ParameterWriter, TheKeyFrameFormSetsItsFlag) {
  IFXPtr<FakeAnimation> param = fakes::Make<FakeAnimation>();
  IFXPtr<IFXKeyFrameModifierParam> asked;
  ASSERT_EQ(IFXQuery(static_cast<IFXModifierParam*>(param.Get()), asked), IFX_SUCCESS);
  param->Queue("Bounce");
  ASSERT_EQ(Add(static_cast<IFXModifierParam*>(param.Get())), IFX_SUCCESS);
  // 0x0D is playing (0x01), the key-frame form (0x04) and setting 35 (0x08). The form shows only
  // in this flag byte; the layout is that of the skeleton form.
  EXPECT_EQ(OnlyPayload(), ExpectedBytes()
                               .String("Hero")
                               .U8(0x0D)
                               .F32(1.0f)
                               .U32(1)
                               .String("Bounce").U8(0).F32(0.0f).F32(1.0f)
                               .F32(0.5f).U32(0).U32(0)
                               .Get());
}

TEST_F(ParameterWriter, AMissingQueueEntryWritesNoBlock) {
  IFXPtr<FakeAnimation> param = Skeleton();
  param->Queue("A");
  param->Queue("B");
  param->missing = 1;  // the oldest, written first
  // With two motions queued, index 1 is A. The failure comes back from AddEntry itself, and
  // nothing of the block may be queued.
  EXPECT_EQ(Add(static_cast<IFXModifierParam*>(param.Get())), IFX_E_NOT_SET_UP);
  EXPECT_TRUE(Drain(*m_writer).empty());
}

TEST_F(ParameterWriter, TheProgressiveMeshAndPhysicsParametersHaveTheirOwnBlocks) {
  IFXPtr<FakeMRMParam> mrm = fakes::Make<FakeMRMParam>();
  ASSERT_EQ(Add(static_cast<IFXModifierParam*>(mrm.Get()), "Rock"), IFX_SUCCESS);
  EXPECT_EQ(OnlyPayload(0xFFFFFF94), ExpectedBytes().String("Rock").U32(7).F32(0.25f).F32(2.0f).Get());

  IFXPtr<FakePhysicsParam> physics = fakes::Make<FakePhysicsParam>();
  ASSERT_EQ(Add(static_cast<IFXModifierParam*>(physics.Get()), "Ball"), IFX_SUCCESS);
  EXPECT_EQ(OnlyPayload(0xFFFFFF95), ExpectedBytes().String("Ball").U32(0x02).U32(9).F32s(
                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}).Get());

  // A kind whose encoder answers IFX_E_NOT_SUPPORTED counts as written.
  mrm->wordResult = IFX_E_NOT_SUPPORTED;
  EXPECT_EQ(Add(static_cast<IFXModifierParam*>(mrm.Get()), "Rock"), IFX_SUCCESS);
  // Unlike the answer before it, this failure is handed back to the caller.
  mrm->wordResult = IFX_E_GENERAL;
  EXPECT_EQ(Add(static_cast<IFXModifierParam*>(mrm.Get()), "Rock"), IFX_E_GENERAL);
  // This holds for both calls: the parameter that counted as written gave no block either.
  EXPECT_TRUE(Drain(*m_writer).empty());
}

// This writer gives one answer to all these refusals: an unknown kind of parameter, a null entry,
// a null name and a writer that was never initialized.
TEST_F(ParameterWriter, RefusalsAnswerNotSupported) {
  IFXPtr<fakes::FakeModifierParam> plain = fakes::Make<fakes::FakeModifierParam>();
  EXPECT_EQ(Add(plain.Get()), IFX_E_NOT_SUPPORTED);
  IFXPtr<FakeAnimation> param = Skeleton();
  IFXModifierParam* known = param.Get();
  EXPECT_EQ(Add(nullptr), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(m_writer->AddEntry(known, nullptr), IFX_E_NOT_SUPPORTED);
  IFXPtr<IFXWriter> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXWriterModifierParam, fresh), IFX_SUCCESS);
  const KitString name("Hero");
  EXPECT_EQ(fresh->AddEntry(known, &name), IFX_E_NOT_SUPPORTED);
  EXPECT_TRUE(Drain(*m_writer).empty());
}

// Through the node writer: a model node's two parameters give two blocks
// behind the node's own, in chain order, both named after the node.
TEST_F(ParameterWriter, EachParameterOnAModelNodeGivesABlockNamedAfterTheNode) {
  IFXPtr<IFXModel> model;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXModel, model), IFX_SUCCESS);
  m_scene.Add(kNodePalette, "Walker", model.Get());
  IFXPtr<FakeAnimation> first = Skeleton();
  first->Queue("Walk");
  IFXPtr<FakeMRMParam> second = fakes::Make<FakeMRMParam>();
  // The chain must be complete before AddEntry below, which is given only the model and has to
  // find the parameters through it.
  ASSERT_EQ(model->AppendModifierParam(first.Get()), IFX_SUCCESS);
  ASSERT_EQ(model->AppendModifierParam(second.Get()), IFX_SUCCESS);

  IFXPtr<IFXWriter> nodes;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXWriterNode, nodes), IFX_SUCCESS);
  ASSERT_EQ(nodes->Initialize(m_scene.coreServices.Get()), IFX_SUCCESS);
  const KitString name("Walker");
  ASSERT_EQ(nodes->AddEntry(model.Get(), &name), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*nodes);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].type, 0xFFFFFF72u);
  EXPECT_EQ(blocks[1].type, kSkeletonParamBlock);
  EXPECT_EQ(blocks[2].type, 0xFFFFFF94u);
  // The first string of each parameter block is the node's name, Walker, and not Walk, the name of
  // the queued motion.
  for (int i = 1; i < 3; ++i) EXPECT_EQ(w3d_test::PayloadReader(blocks[i].payload).String(), "Walker");
}

}  // namespace

}  // namespace cifx_writer_modifier_param_test

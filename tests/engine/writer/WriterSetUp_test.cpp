/*
 * Checks how scene writers handle being set up, refused and set up again, both through the
 * registered components and through a small subclass of their shared base. One helper judges a
 * writer's state from what draining an empty queue answers, so queued blocks have to be drained
 * before it is asked. The table-driven tests walk each writer through null, failing, first and
 * repeated `Initialize` calls, setting it up again wherever a step has left it uninitialised. A
 * further test checks which interfaces the writers answer.
 */
#include <gtest/gtest.h>

#include "CIFXQueuedWriter.h"
#include "ComponentRegistry.h"
#include "IFXMaterialResource.h"
#include "IFXWriterQuality.h"
#include "WriterTestKit.h"

namespace writer_set_up_test {

namespace {

using namespace writer_test;

// Whether the writer counts as initialised: draining answers
// IFX_W_NO_MORE_BLOCKS rather than IFX_E_NOT_SET_UP.
bool Initialized(IFXWriter& writer) {
  IFXPtr<IFXDataBlock> block;
  // The call takes a block off the queue if one is waiting, and the answer is then false even for
  // an initialised writer.
  return writer.GetNextBlock(block.ReceiveTyped()) == IFX_W_NO_MORE_BLOCKS;
}

TEST(Writers, InitializeVariants) {
  struct Case {
    const char* writer;
    const IFXCID* cid;
    const IFXCID* collection;  // what Initialize makes
    bool keepsAfterNull;    // an initialised writer given null stays initialised
    bool keepsAfterSecond;  // ... and after a second call
    // Applies to each row that doesn't name its own; only the modifier parameter writer accepts a
    // second call.
    IFXRESULT second = IFX_E_ALREADY_SET_UP;  // what the second call answers
  };
  // An error code alone doesn't tell the state: material and node both answer IFX_E_ALREADY_SET_UP
  // to a second call, but material stays initialised while node does not.
  const Case cases[] = {
      {"material", &CID_CIFXWriterMaterial, &CID_CIFXDataBlockQueue, true, true},
      {"light", &CID_CIFXWriterLight, &CID_CIFXDataBlockQueue, true, true},
      {"node", &CID_CIFXWriterNode, &CID_CIFXDataBlockQueue, false, false},
      {"motion", &CID_CIFXWriterMotion, &CID_CIFXDataBlockQueue, false, false},
      {"modifier parameter", &CID_CIFXWriterModifierParam, &CID_CIFXDataBlockQueue, false, true, IFX_SUCCESS},
      {"shader", &CID_CIFXWriterShader, &CID_CIFXDataBlockQueue, true, true},
      {"texture", &CID_CIFXWriterTexture, &CID_CIFXPalette, true, true},
  };
  WriterScene scene;
  IFXCoreServices* coreServices = scene.coreServices.Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    IFXPtr<IFXWriter> writer;
    ASSERT_EQ(IFXCreateComponent(*c.cid, writer), IFX_SUCCESS);
    EXPECT_FALSE(Initialized(*writer));
    EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
    EXPECT_FALSE(Initialized(*writer));
    {
      // Scoped to this block so that the real factory is back for the next `Initialize`, which
      // must succeed after the failed attempt.
      fakes::ScopedFactory noCollection(*c.collection, FailingFactory<IFX_E_NO_MEMORY>);
      EXPECT_EQ(writer->Initialize(coreServices), IFX_E_NO_MEMORY);
      EXPECT_FALSE(Initialized(*writer));
    }

    ASSERT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    EXPECT_TRUE(Initialized(*writer));
    EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterNull);

    // Node, motion and modifier parameter were just reset by the null call. Without this the next
    // call would be a first one, and node and motion would answer IFX_SUCCESS instead of
    // `c.second`.
    if (!c.keepsAfterNull) {
      ASSERT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    }
    EXPECT_EQ(writer->Initialize(coreServices), c.second);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterSecond);
    // A writer left uninitialised starts afresh.
    if (!c.keepsAfterSecond) {
      EXPECT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    }
  }
}

// The motion and model writers also answer for their quality.
TEST(Writers, WritersAnswerOnlyTheWriterInterface) {
  for (const IFXCID* cid : {&CID_CIFXWriterMaterial, &CID_CIFXWriterLight, &CID_CIFXWriterNode, &CID_CIFXWriterMisc,
                            &CID_CIFXWriterShader, &CID_CIFXWriterTexture, &CID_CIFXWriterMotion,
                            &CID_CIFXWriterModel, &CID_CIFXWriterModifierParam}) {
    IFXPtr<IFXWriter> writer;
    ASSERT_EQ(IFXCreateComponent(*cid, writer), IFX_SUCCESS);
    IFXPtr<IFXBaseInterface> base;
    EXPECT_EQ(writer->QueryInterface(IID_IFXBaseInterface, base.Receive()), IFX_SUCCESS);
    IFXPtr<IFXMarker> other;
    EXPECT_EQ(writer->QueryInterface(IID_IFXMarker, other.Receive()), IFX_E_NOT_SUPPORTED);
    IFXPtr<IFXWriterQuality> quality;
    // Comparing addresses is enough, since the list holds pointers to these same CID objects.
    const bool hasQuality = cid == &CID_CIFXWriterMotion || cid == &CID_CIFXWriterModel;
    EXPECT_EQ(writer->QueryInterface(IID_IFXWriterQuality, quality.Receive()),
              hasQuality ? IFX_SUCCESS : IFX_E_NOT_SUPPORTED);
  }
}

}  // namespace

namespace {

// A writer on the shared base with chosen rules; every entry becomes one block
// holding the entry's name.
class RuledWriter final : public IFXComponent<RuledWriter, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  RuledWriter(SetUpRule setUp, EntryRule entry) { SetRules(setUp, entry); }
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override {
    // Has to come before the block is made, because the lambda dereferences `name`.
    const IFXRESULT result = CheckEntry(resource, name);
    if (IFXFAILURE(result)) return result;
    return ProduceBlock(0xFFFFFF10, [&](BlockFields& fields) { fields.StringField(*name); });
  }
};

TEST(Writers, TheSharedBaseFollowsItsRules) {
  using Rule = CIFXQueuedWriter::SetUpRule;
  struct Case {
    Rule rule;
    IFXRESULT second;
    bool keepsBlocks;  // the second call leaves the queued block
    bool keepsAfterSecond;
    bool keepsAfterNull;
  };
  const Case cases[] = {
      {CIFXQueuedWriter::kStandardSetUp, IFX_E_ALREADY_SET_UP, true, true, true},
      {CIFXQueuedWriter::kReleasingSetUp, IFX_E_ALREADY_SET_UP, false, false, false},
      {CIFXQueuedWriter::kRestartingSetUp, IFX_SUCCESS, false, true, false},
  };
  WriterScene scene;
  const KitString name("entry");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    IFXPtr<RuledWriter> writer(new RuledWriter(c.rule, CIFXQueuedWriter::kEntryNullOrNotSetUp));
    ASSERT_EQ(writer->Initialize(scene.coreServices.Get()), IFX_SUCCESS);
    // The core services merely serve as a non-null resource; the block holds only the name.
    ASSERT_EQ(writer->AddEntry(scene.coreServices.Get(), &name), IFX_SUCCESS);
    EXPECT_EQ(writer->Initialize(scene.coreServices.Get()), c.second);
    // Drained before the state is asked, as the standard rule still has its one block queued here.
    // The other two rules give 0: releasing ends uninitialised, restarting initialised with an
    // empty queue.
    EXPECT_EQ(Drain(*writer).size(), c.keepsBlocks ? 1u : 0u);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterSecond);
    if (!c.keepsAfterSecond) {
      ASSERT_EQ(writer->Initialize(scene.coreServices.Get()), IFX_SUCCESS);
    }
    EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterNull);
  }

  // Under this entry rule a missing set-up, a null resource and a null name all give the same
  // IFX_E_NOT_SUPPORTED.
  IFXPtr<RuledWriter> strict(new RuledWriter(CIFXQueuedWriter::kStandardSetUp, CIFXQueuedWriter::kEntryNotSupported));
  EXPECT_EQ(strict->AddEntry(scene.coreServices.Get(), &name), IFX_E_NOT_SUPPORTED);
  ASSERT_EQ(strict->Initialize(scene.coreServices.Get()), IFX_SUCCESS);
  EXPECT_EQ(strict->AddEntry(nullptr, &name), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(strict->AddEntry(scene.coreServices.Get(), nullptr), IFX_E_NOT_SUPPORTED);
  ASSERT_EQ(strict->AddEntry(scene.coreServices.Get(), &name), IFX_SUCCESS);
  IFXRESULT last = IFX_SUCCESS;
  const std::vector<DrainedBlock> blocks = Drain(*strict, &last);
  // One block from four `AddEntry` calls: the three refused ones queued nothing.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].priority, 0u);
  EXPECT_EQ(last, IFX_W_NO_MORE_BLOCKS);
}

}  // namespace

}  // namespace writer_set_up_test

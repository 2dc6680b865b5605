/*
 * Checks how the model writer drains the encoders it makes for its entries, with fakes on both
 * sides of it. A scoped factory makes the writer build a FakeEncoder for an accepted entry, and
 * the encoder takes its label, block count and one-time failure from the FakeModel passed to
 * AddEntry. Add feeds the writer; Calls empties it through GetNextBlock and turns the results into
 * one list of names, so a test sees order, last-block marks, failures and the end in a single
 * comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CIFXModifier.h"
#include "ComponentRegistry.h"
#include "IFXModifierEncoder.h"
#include "IFXWriterQuality.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_model_test {

namespace {

using namespace writer_test;
using Names = std::vector<std::string>;

// A model resource whose encoder gives `count` blocks named <label>1, <label>2, ...
class FakeModel final : public IFXComponent<FakeModel, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  std::string label;
  U32 count = 0;
  IFXRESULT failNext = IFX_SUCCESS;  // the next take answers this once
};

// Stands in for the modifier encoder: hands out its model's blocks.
class FakeEncoder final : public IFXComponent<FakeEncoder, IFXModifierEncoder> {
 public:
  using Answered = IFXInterfaceList<IFXModifierEncoder, IFXEncoder>;
  // The static_cast holds only because the models that reach an encoder here are FakeModels. The
  // name check shows that the writer hands on the name given to AddEntry, which Add makes equal to
  // the label.
  IFXRESULT Initialize(IFXModifier* head, const KitString* name) override {
    m_model = IFXPtr<FakeModel>(static_cast<FakeModel*>(head));
    EXPECT_EQ(std::string(name->Data()), m_model->label);
    return IFX_SUCCESS;
  }
  IFXRESULT SetQuality(U32 quality) override {
    qualities.push_back(quality);
    return IFX_SUCCESS;
  }
  IFXRESULT GetQuality(U32*) override { return IFX_E_NOT_SUPPORTED; }
  IFXRESULT Encode() override { return IFX_SUCCESS; }
  IFXRESULT GetNextBlock(IFXDataBlock** block) override {
    // The failure is taken before m_given moves, and the exchange clears it, so the next call
    // gives the block this one would have given.
    if (IFXFAILURE(m_model->failNext)) return std::exchange(m_model->failNext, IFX_SUCCESS);
    if (m_given == m_model->count) return IFX_E_QUEUE_EMPTY;
    IFXPtr<IFXDataBlock> made;
    IFXCreateComponent(CID_CIFXDataBlock, made);
    // Numbers start at 1 because m_given is raised before it is read: label A with nothing given
    // yet makes A1. The payload is one string, which Calls reads back as the block's name.
    const std::vector<U8> payload = w3d_test::ExpectedBytes().String(m_model->label + std::to_string(++m_given));
    made->SetSize(static_cast<U32>(payload.size()));
    U8* data = nullptr;
    made->GetData(&data);
    std::copy(payload.begin(), payload.end(), data);
    *block = made.Detach();
    // The last block carries its warning together with its data, so with a count of 1 the very
    // first call answers IFX_W_LAST_BLOCK.
    return m_given == m_model->count ? IFX_W_LAST_BLOCK : IFX_SUCCESS;
  }
  IFXRESULT IsDone(U32* done) override {
    *done = m_model->count > 0 && m_given == m_model->count ? 1 : 0;
    return IFX_SUCCESS;
  }

  // Static because the writer makes the encoders itself and the tests hold no pointer to them. The
  // list outlives each fixture, so the ModelWriter constructor clears it.
  static inline std::vector<U32> qualities;

 private:
  IFXPtr<FakeModel> m_model;
  U32 m_given = 0;
};

class ModelWriter : public ::testing::Test {
 protected:
  ModelWriter() {
    FakeEncoder::qualities.clear();
    IFXCreateComponent(CID_CIFXWriterModel, m_writer);
    m_writer->Initialize(m_scene.coreServices.Get());
  }

  IFXRESULT Add(const std::string& label, U32 count) {
    IFXPtr<FakeModel> model = fakes::Make<FakeModel>();
    model->label = label;
    model->count = count;
    m_models.push_back(model);
    const KitString name(label.c_str());
    return m_writer->AddEntry(model.Get(), &name);
  }

  void SetQuality(U32 quality) {
    IFXPtr<IFXWriterQuality> qualities;
    ASSERT_EQ(m_writer.Query(qualities), IFX_SUCCESS);
    ASSERT_EQ(qualities->SetQuality(quality), IFX_SUCCESS);
  }

  // What each call hands out: the block's name, "last" after the name of a
  // block that came with IFX_W_LAST_BLOCK; ends with "no more" or the
  // failure's code, or after `calls` calls.
  Names Calls(U32 calls = 1000) {
    Names names;
    for (U32 i = 0; i < calls; ++i) {
      IFXPtr<IFXDataBlock> block;
      const IFXRESULT result = m_writer->GetNextBlock(block.ReceiveTyped());
      if (block) names.push_back(w3d_test::PayloadReader(Describe(*block).payload).String());
      if (result == IFX_W_LAST_BLOCK) names.push_back("last");
      if (result == IFX_W_NO_MORE_BLOCKS) {
        EXPECT_FALSE(block);
        names.push_back("no more");
        break;
      }
      // A failure is noted and the loop goes on, so a test can see which encoder is asked next.
      if (IFXFAILURE(result)) names.push_back(std::to_string(result));
    }
    return names;
  }

  WriterScene m_scene;
  fakes::ScopedFactory m_encoders{CID_CIFXModifierEncoder, fakes::MakeFactory<FakeEncoder>};
  IFXPtr<IFXWriter> m_writer;
  std::vector<IFXPtr<FakeModel>> m_models;
};

TEST_F(ModelWriter, TheModelsTakeTurns) {
  ASSERT_EQ(Add("A", 3), IFX_SUCCESS);
  ASSERT_EQ(Add("B", 1), IFX_SUCCESS);
  ASSERT_EQ(Add("C", 2), IFX_SUCCESS);
  // Three rounds: A1 B1 C1, then A2 C2, then A3. B drops out after its only block, and C must
  // still follow at once without losing its turn.
  EXPECT_EQ(Calls(), (Names{"A1", "B1", "last", "C1", "A2", "C2", "last", "A3", "last", "no more"}));
  // The writer starts afresh.
  EXPECT_EQ(Calls(), (Names{"no more"}));
  ASSERT_EQ(Add("D", 1), IFX_SUCCESS);
  EXPECT_EQ(Calls(), (Names{"D1", "last", "no more"}));
}

TEST_F(ModelWriter, NoModelsGiveNoBlock) { EXPECT_EQ(Calls(), (Names{"no more"})); }

// An encoder added while the others are drained joins the turn at the end of
// the table.
TEST_F(ModelWriter, AModelAddedDuringTheDrainJoinsTheTurn) {
  ASSERT_EQ(Add("A", 3), IFX_SUCCESS);
  ASSERT_EQ(Add("B", 1), IFX_SUCCESS);
  EXPECT_EQ(Calls(2), (Names{"A1", "B1", "last"}));
  ASSERT_EQ(Add("C", 2), IFX_SUCCESS);
  EXPECT_EQ(Calls(), (Names{"C1", "A2", "C2", "last", "A3", "last", "no more"}));
}

// The error reaches the caller and A is asked again before B, so no block is lost and A1 still
// comes first.
TEST_F(ModelWriter, AFailingEncoderKeepsItsTurn) {
  ASSERT_EQ(Add("A", 2), IFX_SUCCESS);
  ASSERT_EQ(Add("B", 1), IFX_SUCCESS);
  m_models[0]->failNext = IFX_E_GENERAL;
  EXPECT_EQ(Calls(), (Names{std::to_string(IFX_E_GENERAL), "A1", "B1", "last", "A2", "last", "no more"}));
}

TEST_F(ModelWriter, AHundredAndOneModelsAreAllServed) {
  Names expected;
  for (U32 i = 0; i < 101; ++i) {
    ASSERT_EQ(Add("M" + std::to_string(i) + "-", 1), IFX_SUCCESS);
    expected.push_back("M" + std::to_string(i) + "-1");
    expected.push_back("last");
  }
  expected.push_back("no more");
  EXPECT_EQ(Calls(), expected);
}

// The quality reaches only the encoders made after it was set; until then
// encoders keep their own.
TEST_F(ModelWriter, TheQualityReachesEncodersMadeAfterIt) {
  ASSERT_EQ(Add("A", 1), IFX_SUCCESS);
  SetQuality(5000);
  ASSERT_EQ(Add("B", 1), IFX_SUCCESS);
  // One value only: A was made before the call and got none. The 5000 is passed on and stored as
  // it is, without an upper limit.
  EXPECT_EQ(FakeEncoder::qualities, (std::vector<U32>{5000}));
  IFXPtr<IFXWriterQuality> qualities;
  ASSERT_EQ(m_writer.Query(qualities), IFX_SUCCESS);
  U32 stored = 0;
  EXPECT_EQ(qualities->GetQuality(&stored), IFX_SUCCESS);
  EXPECT_EQ(stored, 5000u);
  EXPECT_EQ(qualities->GetQuality(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(ModelWriter, EntriesThatAreNoModifiersAreRefused) {
  const KitString name("M");
  IFXPtr<FakeModel> model = fakes::Make<FakeModel>();
  model->label = "M";
  EXPECT_EQ(m_writer->AddEntry(nullptr, &name), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->AddEntry(m_scene.sceneGraph.Get(), &name), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(m_writer->AddEntry(model.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  {
    // The factory's own error must come through AddEntry unchanged. The braces end this factory's
    // life before the checks that follow.
    fakes::ScopedFactory none(CID_CIFXModifierEncoder, FailingFactory<IFX_E_NO_MEMORY>);
    EXPECT_EQ(m_writer->AddEntry(model.Get(), &name), IFX_E_NO_MEMORY);
  }
  // None of the refused entries may leave an encoder behind in the table.
  EXPECT_EQ(Calls(), (Names{"no more"}));
  EXPECT_EQ(m_writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_writer->Initialize(m_scene.coreServices.Get()), IFX_SUCCESS);
  IFXPtr<IFXMarker> other;
  EXPECT_EQ(m_writer->QueryInterface(IID_IFXMarker, other.Receive()), IFX_E_NOT_SUPPORTED);
}

}  // namespace

}  // namespace cifx_writer_model_test

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "IFXMaterialResource.h"
#include "WriterTestKit.h"

namespace {

using namespace writer_test;

// Whether the writer counts as initialised: draining answers
// IFX_W_NO_MORE_BLOCKS rather than IFX_E_NOT_SET_UP.
bool Initialized(IFXWriter& writer) {
  IFXPtr<IFXDataBlock> block;
  return writer.GetNextBlock(block.ReceiveTyped()) == IFX_W_NO_MORE_BLOCKS;
}

TEST(Writers, InitializeVariants) {
  struct Case {
    const char* writer;
    const IFXCID* cid;
    const IFXCID* collection;  // what Initialize makes
    bool keepsAfterNull;    // an initialised writer given null stays initialised
    bool keepsAfterSecond;  // ... and after a second call
  };
  const Case cases[] = {
      {"material", &CID_CIFXWriterMaterial, &CID_CIFXDataBlockQueue, true, true},
      {"light", &CID_CIFXWriterLight, &CID_CIFXDataBlockQueue, true, true},
      {"node", &CID_CIFXWriterNode, &CID_CIFXDataBlockQueue, false, false},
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
      scene_test::ScopedFactory noCollection(*c.collection, FailingFactory<IFX_E_NO_MEMORY>);
      EXPECT_EQ(writer->Initialize(coreServices), IFX_E_NO_MEMORY);
      EXPECT_FALSE(Initialized(*writer));
    }

    ASSERT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    EXPECT_TRUE(Initialized(*writer));
    EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterNull);

    if (!c.keepsAfterNull) {
      ASSERT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    }
    EXPECT_EQ(writer->Initialize(coreServices), IFX_E_ALREADY_SET_UP);
    EXPECT_EQ(Initialized(*writer), c.keepsAfterSecond);
    // A writer left uninitialised starts afresh.
    if (!c.keepsAfterSecond) {
      EXPECT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
    }
  }
}

TEST(Writers, WritersAnswerOnlyTheWriterInterface) {
  for (const IFXCID* cid : {&CID_CIFXWriterMaterial, &CID_CIFXWriterLight, &CID_CIFXWriterNode,
                            &CID_CIFXWriterMisc, &CID_CIFXWriterTexture}) {
    IFXPtr<IFXWriter> writer;
    ASSERT_EQ(IFXCreateComponent(*cid, writer), IFX_SUCCESS);
    IFXPtr<IFXBaseInterface> base;
    EXPECT_EQ(writer->QueryInterface(IID_IFXBaseInterface, base.Receive()), IFX_SUCCESS);
    IFXPtr<IFXMarker> other;
    EXPECT_EQ(writer->QueryInterface(IID_IFXMarker, other.Receive()), IFX_E_NOT_SUPPORTED);
  }
}

}  // namespace

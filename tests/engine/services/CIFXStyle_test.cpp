/*
 * Checks how a style stores one shader index per mesh and turns an index into a name. The fixture
 * prepares a scene whose shader palette holds "DefaultShader" at 0 and "Blue" at 1. A style has no
 * meshes and no scene until SetSize gives it both, so each test calls that before it sets indices
 * or asks for names.
 */
#include "CIFXStyle.h"

#include <gtest/gtest.h>

#include "KitString.h"
#include "SceneFakes.h"

namespace {

class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, m_sceneGraph), IFX_SUCCESS);
    ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
    IFXPtr<IFXPalette> shaders;
    ASSERT_EQ(m_sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped()), IFX_SUCCESS);
    U32 index = 0;
    ASSERT_EQ(shaders->AddByText("Blue", &index), IFX_SUCCESS);
    ASSERT_EQ(index, 1u);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXStyle, m_style), IFX_SUCCESS);
  }

  // Reads until the first refused index, so the length of the result is the style's size as seen
  // through GetShaderIndex.
  std::vector<U32> Indices() {
    std::vector<U32> indices;
    U32 shader = 0;
    for (U32 i = 0; m_style->GetShaderIndex(i, &shader) == IFX_SUCCESS; ++i) indices.push_back(shader);
    return indices;
  }

  fakes::ScopedFakes m_fakes{fakes::ScopedFakes::kSceneDefaults};
  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXStyle> m_style;
};

TEST_F(StyleTest, SetSizeKeepsTheFirstIndicesAndZeroesNewOnes) {
  EXPECT_TRUE(Indices().empty());
  EXPECT_EQ(m_style->SetSize(3, nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(m_style->SetSize(3, m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(Indices(), (std::vector<U32>{0, 0, 0}));
  // The values 7, 8 and 9 are accepted although the shader palette has two entries: only the
  // position is checked, not the shader index stored there.
  for (U32 i = 0; i < 3; ++i) ASSERT_EQ(m_style->SetShaderIndex(i, 7 + i), IFX_SUCCESS);
  ASSERT_EQ(m_style->SetSize(3, m_sceneGraph.Get()), IFX_SUCCESS);  // same size: unchanged
  EXPECT_EQ(Indices(), (std::vector<U32>{7, 8, 9}));
  ASSERT_EQ(m_style->SetSize(5, m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(Indices(), (std::vector<U32>{7, 8, 9, 0, 0}));
  ASSERT_EQ(m_style->SetSize(2, m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(Indices(), (std::vector<U32>{7, 8}));
  ASSERT_EQ(m_style->SetSize(0, m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_TRUE(Indices().empty());
}

TEST_F(StyleTest, IndicesAtOrBeyondTheCountAreRefused) {
  ASSERT_EQ(m_style->SetSize(3, m_sceneGraph.Get()), IFX_SUCCESS);
  U32 shader = 0;
  KitString name;
  char text[16] = {};
  // On input the length is the room for characters without the terminator, here 15 of 16 bytes.
  U32 length = sizeof(text) - 1;
  EXPECT_EQ(m_style->GetShaderIndex(3, &shader), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_style->GetShaderName(3, &name), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_style->GetShaderNameText(3, text, &length), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(m_style->SetShaderIndex(3, 1), IFX_E_OUT_OF_RANGE);
  // Position 0 is valid here, so the null argument is the only reason for the refusal.
  EXPECT_EQ(m_style->GetShaderIndex(0, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_style->GetShaderName(3, nullptr), IFX_E_NULL_ARGUMENT);  // tested first
  EXPECT_EQ(m_style->GetShaderNameText(3, nullptr, &length), IFX_E_NULL_ARGUMENT);
}

TEST_F(StyleTest, ShaderNamesComeFromTheScenesShaderPalette) {
  ASSERT_EQ(m_style->SetSize(3, m_sceneGraph.Get()), IFX_SUCCESS);
  ASSERT_EQ(m_style->SetShaderIndex(1, 1), IFX_SUCCESS);
  ASSERT_EQ(m_style->SetShaderIndex(2, 5), IFX_SUCCESS);  // names no shader
  KitString name;
  ASSERT_EQ(m_style->GetShaderName(0, &name), IFX_SUCCESS);
  EXPECT_EQ(name.View(), "DefaultShader");
  ASSERT_EQ(m_style->GetShaderName(1, &name), IFX_SUCCESS);
  EXPECT_EQ(name.View(), "Blue");
  // Position 2 exists in the style; the refusal comes from its stored index 5, which lies past the
  // two shaders in the palette.
  EXPECT_EQ(m_style->GetShaderName(2, &name), IFX_E_OUT_OF_RANGE);

  // Filled with 'x' so that a missing terminator would show in the string comparison.
  char text[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  U32 length = 7;
  ASSERT_EQ(m_style->GetShaderNameText(1, text, &length), IFX_SUCCESS);
  EXPECT_STREQ(text, "Blue");
  EXPECT_EQ(length, 4u);
  length = 3;  // room for three characters: cut
  ASSERT_EQ(m_style->GetShaderNameText(0, text, &length), IFX_SUCCESS);
  EXPECT_STREQ(text, "Def");
  // The length returned is that of the whole name, 13 for "DefaultShader", not the 3 characters
  // written, so a caller can see the cut by comparing it with the room it offered.
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(m_style->GetShaderNameText(0, text, nullptr), IFX_E_NULL_ARGUMENT);
}

}  // namespace

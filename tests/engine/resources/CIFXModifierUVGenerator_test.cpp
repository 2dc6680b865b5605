/*
 * Checks when the UV generator writes texture coordinates into a mesh and when it leaves them
 * alone. The fixture makes a unit square with one texture layer the modifier's data source; the
 * tests render and then read u back from the mesh. Drawing fails in this set-up even after a
 * successful generation, so the coordinates and the dirty state show what happened, not the result
 * of Render. A setting marks the modifier dirty, and the next Render does the work.
 */
#include "CIFXModifierUVGenerator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXLight.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXSceneGraph.h"
#include "IFXView.h"
#include "MeshFactory.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"

namespace {


class ModifierUVGeneratorTest : public ::testing::Test {
 protected:
  // The modifier gets its data source here but no scene graph. Tests that want coordinates
  // generated must call SetSceneGraph themselves, which leaves the state without one open to
  // testing.
  void SetUp() override {
    // A model data holding the unit square with one texture layer.
    MeshFactory* factory = nullptr;
    ASSERT_EQ(m_sceneGraph->GetMeshFactory(&factory), IFX_SUCCESS);
    IFXMesh* mesh = factory->CreateMesh();
    ASSERT_EQ(mesh->Allocate(0x13, 4, 2), IFX_SUCCESS);
    MeshIterator positions;
    mesh->GetPositionIterator(positions);
    const F32 square[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // Next returns the current vertex and moves on, so the four corners land in vertex order.
    // Vertex 3 is (1, 1, 0), the far end in x, which is why the tests watch its u.
    for (const auto& p : square) std::memcpy(positions.Next(), p, sizeof p);
    IFXMeshGroup* group = new IFXMeshGroup();
    ASSERT_EQ(group->Allocate(1), IFX_SUCCESS);
    ASSERT_EQ(group->SetMesh(0, mesh), IFX_SUCCESS);
    ASSERT_EQ(m_data->SetMeshGroup(group, m_sceneGraph.Get()), IFX_SUCCESS);
    ASSERT_EQ(m_modifier->SetDataSource(m_data.Get()), IFX_SUCCESS);
  }

  // The cast gives access to IsDirty on the concrete class and holds because m_modifier is created
  // from that class's id.
  CIFXModifierUVGenerator& Modifier() { return *static_cast<CIFXModifierUVGenerator*>(m_modifier.Get()); }

  // All the required arguments are present here, so an error comes from the state of the modifier
  // or of the drawing, not from an argument check.
  IFXRESULT Render() { return m_modifier->Render(m_layer.Get(), m_model.Get(), nullptr, 1, m_lights, m_view.Get()); }

  // Layer 0's u of the square's vertex.
  F32 U(U32 vertex) {
    IFXMeshGroup* group = nullptr;
    m_data->GetMeshGroup(&group);
    MeshIterator coordinates;
    group->GetMesh(0)->GetTexCoordIterator(coordinates, 0);
    F32 uv[2];
    // Steps by the iterator's stride, since other vertex data may lie between two coordinates, and
    // copies the bytes out instead of casting the address to a float pointer.
    std::memcpy(uv, static_cast<U8*>(coordinates.GetPointer()) + vertex * coordinates.GetStride(), sizeof uv);
    return uv[0];
  }
  void ClearLayer() {
    IFXMeshGroup* group = nullptr;
    m_data->GetMeshGroup(&group);
    MeshIterator coordinates;
    group->GetMesh(0)->GetTexCoordIterator(coordinates, 0);
    // Eight bytes are one u and v pair of 32-bit floats. After this a u of 0 means that nothing
    // was generated, because generation puts 0.99 at vertex 3.
    for (U32 v = 0; v < 4; ++v) std::memset(coordinates.Next(), 0, 8);
  }

  IFXPtr<IFXSceneGraph> m_sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  IFXPtr<IFXModelData> m_data = Make<IFXModelData>(CID_CIFXModelData);
  IFXPtr<IFXModifierUVGenerator> m_modifier = Make<IFXModifierUVGenerator>(CID_CIFXModifierUVGenerator);
  IFXPtr<IFXModel> m_model = Make<IFXModel>(CID_CIFXModel);
  IFXPtr<IFXView> m_view = Make<IFXView>(CID_CIFXView);
  // One empty slot: Render requires the array itself, and a null light inside it does not make it
  // fail the argument check.
  IFXLight* m_lights[1] = {nullptr};
  IFXPtr<fakes::RecordingRenderLayer> m_layer = fakes::Make<fakes::RecordingRenderLayer>();
};

TEST_F(ModifierUVGeneratorTest, SettingsStartPlanarAndScheduleAGeneration) {
  U32 value = 9;
  ASSERT_EQ(m_modifier->GetSource(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(m_modifier->GetMapperMode(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(m_modifier->GetTextureLayer(&value), IFX_SUCCESS);
  EXPECT_EQ(value, 0u);
  Matrix4x4 transform;
  // Makes the matrix differ from a default one, so the equality below proves that the getter wrote
  // it.
  transform.m[1] = 7.0f;
  ASSERT_EQ(m_modifier->GetTextureTransform(&transform), IFX_SUCCESS);
  EXPECT_EQ(transform, Matrix4x4());
  for (auto null : {&IFXModifierUVGenerator::GetSource, &IFXModifierUVGenerator::GetMapperMode,
                     &IFXModifierUVGenerator::GetTextureLayer}) {
    EXPECT_EQ((m_modifier.Get()->*null)(nullptr), IFX_E_NULL_ARGUMENT);
  }
  EXPECT_EQ(m_modifier->GetTextureTransform(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_modifier->SetTextureTransform(nullptr), IFX_E_NULL_ARGUMENT);
  // A new modifier is dirty from the start, so its first Render with a scene graph generates
  // without any setting being changed.
  EXPECT_EQ(Modifier().IsDirty(), 1u);

  // The matrix given comes back as given.
  Matrix4x4 given;
  // Sixteen different values, so a matrix returned transposed would be noticed: m[1] is 2 while
  // m[4] is 5.
  for (U32 i = 0; i < 16; ++i) given.m[i] = static_cast<F32>(i + 1);
  ASSERT_EQ(m_modifier->SetTextureTransform(&given), IFX_SUCCESS);
  ASSERT_EQ(m_modifier->GetTextureTransform(&transform), IFX_SUCCESS);
  EXPECT_EQ(transform, given);

  for (const IFXIID* iid : {&IID_IFXBaseInterface, &IID_IFXModifier, &IID_IFXMarker}) {
    IFXPtr<IFXBaseInterface> answered;
    EXPECT_EQ(m_modifier->QueryInterface(*iid, answered.Receive()), IFX_SUCCESS);
  }
}

// Render generates once the modifier has a scene graph, then draws through
// the modifier base (which fails here: the scene graph is not initialised).
TEST_F(ModifierUVGeneratorTest, RenderGeneratesTheLayerOnceItHasAGenerator) {
  EXPECT_EQ(m_modifier->Render(nullptr, m_model.Get(), nullptr, 1, m_lights, m_view.Get()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_modifier->Render(m_layer.Get(), nullptr, nullptr, 1, m_lights, m_view.Get()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_modifier->Render(m_layer.Get(), m_model.Get(), nullptr, 1, nullptr, m_view.Get()), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_modifier->Render(m_layer.Get(), m_model.Get(), nullptr, 1, m_lights, nullptr), IFX_E_NULL_ARGUMENT);
  // Without a scene graph there is no generator, so Render stops before it touches the coordinates
  // and u stays 0.
  EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);
  EXPECT_EQ(U(3), 0.0f);

  ASSERT_EQ(m_modifier->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);  // drawing needs the scene graph's palettes
  // The unit square is mapped slightly inside the texture: x = 0 gives u = 0.01 and x = 1 gives
  // 0.99.
  EXPECT_FLOAT_EQ(U(3), 0.99f);
  // The dirty state is cleared by the generation itself, even though the drawing after it failed.
  EXPECT_EQ(Modifier().IsDirty(), 0u);

  // The texture transform is kept transposed: a bottom-row 1 given moves u.
  Matrix4x4 given;
  given.m[3] = 1.0f;
  ASSERT_EQ(m_modifier->SetTextureTransform(&given), IFX_SUCCESS);
  EXPECT_EQ(Modifier().IsDirty(), 1u);
  EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);  // drawing needs the scene graph's palettes
  // Vertex 0 had u = 0.01, and the 1 in the matrix is subtracted, which gives -0.99.
  EXPECT_FLOAT_EQ(U(0), 0.01f - 1.0f);
}

// Once generated, only a change of the settings or a change flag 0x01 or
// 0x20 of the model data generates again.
TEST_F(ModifierUVGeneratorTest, SettingsAndGeometryChangesGenerateAgain) {
  ASSERT_EQ(m_modifier->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
  // This first Render uses up the initial dirty state. Without it the first case, which changes
  // nothing, would generate.
  EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);  // drawing needs the scene graph's palettes
  const struct {
    const char* what;
    U32 changeFlags;
    IFXRESULT (*setting)(IFXModifierUVGenerator&);
    bool generates;
  } cases[] = {
      {"nothing", 0, nullptr, false},
      {"flag 0x02", 0x02, nullptr, false},
      {"flag 0x01", 0x01, nullptr, true},
      {"flag 0x20", 0x20, nullptr, true},
      {"same layer", 0, [](IFXModifierUVGenerator& m) { return m.SetTextureLayer(0); }, false},
      {"other layer and back", 0,
       [](IFXModifierUVGenerator& m) {
         // The move to layer 1 marks the modifier dirty and the way back does not undo that. Layer
         // 0 must be restored before Render, as the square has no second layer.
         m.SetTextureLayer(1);
         return m.SetTextureLayer(0);
       },
       true},
      {"layer 8", 0,
       [](IFXModifierUVGenerator& m) {
         // The refusal is what this case expects, so it is turned into success for the common
         // check in the loop. A refused layer must not mark the modifier dirty.
         return m.SetTextureLayer(8) == IFX_E_OUT_OF_RANGE ? IFX_SUCCESS : IFX_E_GENERAL;
       },
       false},
      {"source", 0, [](IFXModifierUVGenerator& m) { return m.SetSource(0); }, true},
      {"mode", 0, [](IFXModifierUVGenerator& m) { return m.SetMapperMode(0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the flags of the case before. Otherwise the 0x20 of one case would make the next
    // one generate too.
    ASSERT_EQ(m_data->SetChangeFlags(c.changeFlags), IFX_SUCCESS);
    if (c.setting) {
      ASSERT_EQ(c.setting(*m_modifier), IFX_SUCCESS);
    }
    ClearLayer();
    EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);  // drawing needs the scene graph's palettes
    if (c.generates) {
      EXPECT_FLOAT_EQ(U(3), 0.99f);
    } else {
      // An exact comparison, because the zero written by ClearLayer must still be there untouched.
      EXPECT_EQ(U(3), 0.0f);
    }
  }
  U32 layer = 9;
  // The refused layer 8 has left no trace, and the case that switched layers ended on 0.
  ASSERT_EQ(m_modifier->GetTextureLayer(&layer), IFX_SUCCESS);
  EXPECT_EQ(layer, 0u);
}

}  // namespace

#include "CIFXShaderParticle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ComponentRegistry.h"
#include "IFXSceneGraph.h"
#include "IFXShaderData.h"
#include "IFXShaderLitTexture.h"
#include "IFXView.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"

namespace {

// Apart from its render pass (which needs the render layer) the particle
// shader is its shader base; it is never transparent.
TEST(ShaderParticle, IsItsShaderBaseAndNeverTransparent) {
  IFXPtr<IFXShaderParticle> particle;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderParticle, particle), IFX_SUCCESS);
  EXPECT_EQ(particle->IsTransparent(), 0u);
  EXPECT_EQ(particle->GetEnabled(), 1u);
  particle->SetEnabled(0);
  EXPECT_EQ(particle->GetShaderWord(), 0u);  // the enabled word
  EXPECT_EQ(particle->GetRenderFlag(), 1u);
  particle->SetRenderMode(3);
  EXPECT_EQ(particle->GetRenderMode(), 3u);
  I32 index = 0;
  ASSERT_EQ(particle->SetIndex(4), IFX_SUCCESS);
  ASSERT_EQ(particle->GetIndex(&index), IFX_SUCCESS);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(particle->Render(nullptr, nullptr, nullptr, 0), IFX_SUCCESS);  // disabled, and no next shader
  EXPECT_EQ(particle->GetPriority(), 256u);

  for (const IFXIID* iid : {&IID_IFXBaseInterface, &IID_IFXShader, &IID_IFXMarker}) {
    IFXPtr<IFXBaseInterface> answered;
    EXPECT_EQ(particle->QueryInterface(*iid, answered.Receive()), IFX_SUCCESS);
  }
  void* other = &other;
  EXPECT_EQ(particle->QueryInterface(IID_IFXShaderLitTexture, &other), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(particle->QueryInterface(IID_IFXShader, nullptr), IFX_E_NULL_ARGUMENT);
}

// ---------------------------------------------------------------------------
// The render pass, with the scene graph's own particle shader.

class ParticleRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, m_sceneGraph), IFX_SUCCESS);
    ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
    ASSERT_EQ(m_sceneGraph->GetParticleShader(IID_IFXShaderParticle, m_shader.Receive()), IFX_SUCCESS);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderData, m_data), IFX_SUCCESS);
    ASSERT_EQ(IFXCreateComponent(CID_CIFXView, m_view), IFX_SUCCESS);
    ASSERT_EQ(m_data->SetWord4(reinterpret_cast<std::uintptr_t>(&m_list)), IFX_SUCCESS);
    ASSERT_EQ(m_shader->SetShaderData(m_data.Get()), IFX_SUCCESS);
    m_list.startColor = {1.0f, 0.0f, 0.0f, 1.0f};
    m_list.endColor = {0.0f, 1.0f, 0.0f, 0.0f};
    m_list.startSize = 2.0f;
    m_list.endSize = 4.0f;
    m_list.lifetime = 4.0f;
    m_list.words[0] = 7;
    m_list.words[4] = 11;
  }

  // Particles at the given positions and ages.
  void SetParticles(const std::vector<Vector3>& positions, const std::vector<F32>& ages) {
    m_bytes.assign(positions.size() * ParticleList::kRecordSize, 0xEE);
    for (std::size_t i = 0; i < positions.size(); ++i) {
      U8* record = m_bytes.data() + i * ParticleList::kRecordSize;
      const F32 xyz[3] = {positions[i].x, positions[i].y, positions[i].z};
      std::memcpy(record + ParticleList::kPositionOffset, xyz, sizeof xyz);
      std::memcpy(record + ParticleList::kAgeOffset, &ages[i], sizeof(F32));
    }
    m_list.count = static_cast<U32>(positions.size());
    m_list.particles = m_bytes.data();
  }

  IFXRESULT Render() { return m_shader->Render(m_layer.Get(), m_view.Get(), m_lights, 0); }

  IFXPtr<IFXSceneGraph> m_sceneGraph;
  IFXPtr<IFXShaderParticle> m_shader;
  IFXPtr<IFXShaderData> m_data;
  IFXPtr<IFXView> m_view;
  IFXPtr<fakes::RecordingRenderLayer> m_layer = fakes::Make<fakes::RecordingRenderLayer>();
  IFXLight* m_lights[1] = {nullptr};
  ParticleList m_list;
  std::vector<U8> m_bytes;
};

// Sizes and colours by age over the lifetime, or by where the squared
// distance from the origin lies between the list's nearest and farthest;
// equal ends give every particle the start values.
TEST_F(ParticleRenderTest, SizesAndColoursAlongTheParticlesLife) {
  const std::vector<Vector3> positions = {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}};  // d = 1, 9, 4
  const std::vector<F32> ages = {0.0f, 1.0f, 4.0f};
  SetParticles(positions, ages);
  const struct {
    const char* what;
    U32 byAge;
    F32 lifetime;
    bool equalEnds;
    std::vector<F32> t;
  } cases[] = {
      {"age", 1, 4.0f, false, {0.0f, 0.25f, 1.0f}},
      {"age, no lifetime", 1, 0.0f, false, {0.0f, 0.0f, 0.0f}},
      {"distance", 0, 4.0f, false, {0.0f, 1.0f, 0.375f}},
      {"equal ends", 1, 4.0f, true, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_list.byAge = c.byAge;
    m_list.lifetime = c.lifetime;
    m_list.endSize = c.equalEnds ? m_list.startSize : 4.0f;
    m_list.endColor = c.equalEnds ? m_list.startColor : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    m_layer->points.clear();
    m_layer->pointSizes.clear();
    m_layer->pointColors.clear();
    m_layer->pointPositions.clear();
    ASSERT_EQ(Render(), IFX_SUCCESS);
    ASSERT_EQ(m_layer->points.size(), 1u);
    const RenderPoints& drawn = m_layer->points[0];
    EXPECT_EQ(drawn.count, 3u);
    EXPECT_EQ(drawn.words[0], 7u);
    EXPECT_EQ(drawn.words[4], 11u);
    EXPECT_EQ(drawn.sizes == nullptr, c.equalEnds);
    EXPECT_EQ(drawn.colors == nullptr, c.equalEnds);
    for (U32 i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const F32 t = c.t[i];
      EXPECT_FLOAT_EQ(m_layer->pointSizes[0][i], 2.0f + t * 2.0f);
      const Vector4 colour = m_layer->pointColors[0][i];
      EXPECT_FLOAT_EQ(colour.x, 1.0f - t);
      EXPECT_FLOAT_EQ(colour.y, c.equalEnds ? 0.0f : t);
      EXPECT_FLOAT_EQ(colour.w, c.equalEnds ? 1.0f : 1.0f - t);
      EXPECT_EQ(m_layer->pointPositions[0][i], positions[i]);
    }
  }
}

// By distance with nothing between nearest and farthest (one particle, or
// all alike) every particle is at its start; a list whose every squared
// distance passes 1e8 measures from 1e8.
TEST_F(ParticleRenderTest, DistanceWithoutSpreadOrBeyondTheNearestStart) {
  m_list.byAge = 0;
  const struct {
    const char* what;
    std::vector<Vector3> positions;
    std::vector<F32> t;
  } cases[] = {
      {"one", {{3, 4, 0}}, {0.0f}},
      {"alike", {{0, 5, 0}, {3, 4, 0}}, {0.0f, 0.0f}},
      {"far", {{2.0e4f, 0, 0}, {3.0e4f, 0, 0}}, {(4.0e8f - 1.0e8f) / (9.0e8f - 1.0e8f), 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetParticles(c.positions, std::vector<F32>(c.positions.size(), 0.0f));
    m_layer->pointSizes.clear();
    ASSERT_EQ(Render(), IFX_SUCCESS);
    ASSERT_EQ(m_layer->pointSizes.size(), 1u);
    for (std::size_t i = 0; i < c.t.size(); ++i) EXPECT_FLOAT_EQ(m_layer->pointSizes[0][i], 2.0f + c.t[i] * 2.0f);
  }
}

// The texture of the list on unit 0, multiplied in, blending around the
// points; a missing texture switches texturing off. Then the next shader.
TEST_F(ParticleRenderTest, StatesAroundThePointsAndTheNextShader) {
  SetParticles({{1, 0, 0}}, {1.0f});
  m_list.textureId = 0;  // the scene graph's default texture
  ASSERT_EQ(Render(), IFX_SUCCESS);
  ASSERT_EQ(m_layer->bound.size(), 1u);
  EXPECT_EQ(m_layer->bound[0].unit, 0u);
  EXPECT_EQ(m_layer->units.at(0).blendFunction, static_cast<U32>(kBlendMultiply));
  EXPECT_EQ(m_layer->entry, reinterpret_cast<std::uintptr_t>(&m_list));
  const long drawn = m_layer->Find("DrawPoints(1)");
  ASSERT_GE(drawn, 0);
  EXPECT_LT(m_layer->Find("Enable(2,0)"), drawn);
  EXPECT_LT(m_layer->Find("Enable(6,0)"), drawn);
  EXPECT_GT(m_layer->Find("Disable(2,0)", static_cast<std::size_t>(drawn)), drawn);
  EXPECT_GT(m_layer->Find("Disable(6,0)", static_cast<std::size_t>(drawn)), drawn);

  m_list.textureId = 99;
  m_layer->calls.clear();
  ASSERT_EQ(Render(), IFX_SUCCESS);
  EXPECT_EQ(m_layer->Find("Enable(2,0)"), -1);
  EXPECT_LT(m_layer->Find("Disable(2,0)"), m_layer->Find("DrawPoints(1)"));

  // Missing arguments or data; a disabled shader still runs the next one
  // with its shader data.
  EXPECT_EQ(m_shader->Render(m_layer.Get(), nullptr, m_lights, 0), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_shader->Render(m_layer.Get(), m_view.Get(), nullptr, 0), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(m_data->SetWord4(0), IFX_SUCCESS);
  EXPECT_EQ(Render(), IFX_E_NOT_SET_UP);
  ASSERT_EQ(m_data->SetWord4(reinterpret_cast<std::uintptr_t>(&m_list)), IFX_SUCCESS);
  IFXPtr<IFXShaderParticle> next;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderParticle, next), IFX_SUCCESS);
  ASSERT_EQ(m_shader->SetNextShader(next.Get()), IFX_SUCCESS);
  m_shader->SetEnabled(0);
  m_layer->points.clear();
  ASSERT_EQ(Render(), IFX_SUCCESS);
  EXPECT_EQ(m_layer->points.size(), 1u);  // the next shader's
  IFXShaderData* data = nullptr;
  ASSERT_EQ(next->GetShaderData(&data), IFX_SUCCESS);
  EXPECT_EQ(data, m_data.Get());
  ASSERT_EQ(m_shader->SetNextShader(nullptr), IFX_SUCCESS);
}

}  // namespace

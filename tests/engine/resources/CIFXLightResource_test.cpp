/*
 * Checks the light resource's stored settings, the range it derives from them and the lines it
 * draws. SetColor and a successful SetAttenuation recompute the range, while the other setters
 * just store their value, so the order of calls decides what GetRange returns. Each test creates
 * its own light through the component registry, and the drawing test passes it a recording layer
 * whose call list is compared as text.
 */
#include "CIFXLightResource.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "ComponentRegistry.h"
#include "IFXMaterialResource.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"

namespace {

IFXPtr<IFXLightResource> NewLight() {
  IFXPtr<IFXLightResource> light;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXLightResource, light), IFX_SUCCESS);
  return light;
}

struct Attenuation {
  F32 constant, linear, quadratic;
};

Attenuation AttenuationOf(IFXLightResource* light) {
  // Starts from -1, a factor SetAttenuation refuses, so a getter that reports success without
  // writing shows up in the comparison.
  F32 factors[3] = {-1, -1, -1};
  EXPECT_EQ(light->GetAttenuation(factors), IFX_SUCCESS);
  return {factors[0], factors[1], factors[2]};
}

TEST(LightResource, ANewLightHasItsDefaults) {
  IFXPtr<IFXLightResource> light = NewLight();
  ASSERT_TRUE(light);
  EXPECT_EQ(light->GetType(), 2u);
  EXPECT_EQ(light->GetAttributes(), 3u);
  // The nines differ from every expected component, so the comparison below proves that GetColor
  // wrote all four.
  Vector4 color{9, 9, 9, 9};
  ASSERT_EQ(light->GetColor(&color), IFX_SUCCESS);
  EXPECT_EQ(color, (Vector4{0.75f, 0.75f, 0.75f, 1.0f}));
  const Attenuation a = AttenuationOf(light.Get());
  EXPECT_EQ(a.constant, 1.0f);
  EXPECT_EQ(a.linear, 0.0f);
  EXPECT_EQ(a.quadratic, 0.0f);
  EXPECT_EQ(light->GetSpotAngle(), 90.0f);
  EXPECT_EQ(light->GetLightValue(), 1u);
  // The defaults would give 0.75e9; the range keeps its first value until
  // colour or attenuation are set.
  EXPECT_EQ(light->GetRange(), 1.0e9f);
  // Setting the colour the light already has still recomputes the range: 1e9 times the brightest
  // component, 0.75.
  ASSERT_EQ(light->SetColor({0.75f, 0.75f, 0.75f, 1.0f}), IFX_SUCCESS);
  EXPECT_EQ(light->GetRange(), 0.75e9f);
}

// The range is where the intensity 1 / (c + l r + q r^2) falls to a tenth,
// at most 1e9, times the brightest colour component; 0 when it never falls
// that far (a constant factor above 10).
TEST(LightResource, RangeFollowsColourAndAttenuation) {
  const F32 nan = std::numeric_limits<F32>::quiet_NaN();
  struct Case {
    Vector4 color;
    // Empty means SetAttenuation is not called and the factors stay {1, 0, 0}; the intensity then
    // never drops, and the range is the 1e9 cap times the colour.
    std::optional<Attenuation> attenuation;
    IFXRESULT result;
    F32 range;
  };
  // With {1, 0.1, 0} the intensity is a tenth where 1 + 0.1 r = 10, so r = 90, and a brightest
  // component of 0.5 halves that to 45. With {1, 0, 0.01}, r squared is 900 and r is 30. A
  // constant of 10 is at a tenth already at distance 0, so the range is 0. All-zero, negative and
  // NaN factors are refused.
  const Case cases[] = {
      {{1, 1, 1, 1}, std::nullopt, IFX_SUCCESS, 1.0e9f},
      {{0.5f, 0.2f, 0.1f, 1}, std::nullopt, IFX_SUCCESS, 0.5e9f},
      {{1, 1, 1, 1}, Attenuation{1, 0.1f, 0}, IFX_SUCCESS, 90.0f},
      {{1, 1, 1, 1}, Attenuation{1, 0, 0.01f}, IFX_SUCCESS, 30.0f},
      {{0.5f, 0.2f, 0.1f, 1}, Attenuation{1, 0.1f, 0}, IFX_SUCCESS, 45.0f},
      {{1, 1, 1, 1}, Attenuation{0, 0, 0}, IFX_E_OUT_OF_RANGE, 1.0e9f},
      {{1, 1, 1, 1}, Attenuation{1, -1, 0}, IFX_E_OUT_OF_RANGE, 1.0e9f},
      {{1, 1, 1, 1}, Attenuation{nan, 1, 0}, IFX_E_OUT_OF_RANGE, 1.0e9f},
      {{1, 1, 1, 1}, Attenuation{1, 0, nan}, IFX_E_OUT_OF_RANGE, 1.0e9f},
      {{1, 1, 1, 1}, Attenuation{11, 1, 0}, IFX_SUCCESS, 0.0f},
      {{1, 1, 1, 1}, Attenuation{11, 0, 1}, IFX_SUCCESS, 0.0f},
      {{1, 1, 1, 1}, Attenuation{10, 1, 0}, IFX_SUCCESS, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.color.x << " " << (c.attenuation ? c.attenuation->constant : -1) << " "
                                    << (c.attenuation ? c.attenuation->linear : -1) << " "
                                    << (c.attenuation ? c.attenuation->quadratic : -1));
    IFXPtr<IFXLightResource> light = NewLight();
    // The colour is set first so that the range has been computed once; a refused attenuation must
    // then leave that value, 1e9, in place.
    ASSERT_EQ(light->SetColor(c.color), IFX_SUCCESS);
    if (c.attenuation) {
      const F32 factors[3] = {c.attenuation->constant, c.attenuation->linear, c.attenuation->quadratic};
      EXPECT_EQ(light->SetAttenuation(factors), c.result);
      const Attenuation kept = AttenuationOf(light.Get());
      // A refusal is all or nothing: after {1, -1, 0} the light still holds {1, 0, 0}, with no
      // factor partly stored.
      const Attenuation expected = c.result == IFX_SUCCESS ? *c.attenuation : Attenuation{1, 0, 0};
      EXPECT_EQ(kept.constant, expected.constant);
      EXPECT_EQ(kept.linear, expected.linear);
      EXPECT_EQ(kept.quadratic, expected.quadratic);
    }
    // Floats are compared exactly, so reordering the range arithmetic can fail here through
    // rounding alone.
    EXPECT_EQ(light->GetRange(), c.range);
  }
}

TEST(LightResource, SettersStoreWithoutChecksAndColourKeepsAlphaOne) {
  IFXPtr<IFXLightResource> light = NewLight();
  ASSERT_EQ(light->SetColor({0.2f, 0.3f, 0.4f, 0.5f}), IFX_SUCCESS);
  Vector4 color;
  ASSERT_EQ(light->GetColor(&color), IFX_SUCCESS);
  EXPECT_EQ(color, (Vector4{0.2f, 0.3f, 0.4f, 1.0f}));
  const F32 range = light->GetRange();
  // The brightest of red, green and blue is 0.4. The alpha of 0.5 takes no part, or the range
  // would be 0.5e9.
  EXPECT_EQ(range, 0.4e9f);

  // Neither an unlisted type nor a spot angle of -720 is refused or clamped, so code that reads
  // these values back must cope with any number.
  EXPECT_EQ(light->SetType(7), IFX_SUCCESS);
  EXPECT_EQ(light->GetType(), 7u);
  EXPECT_EQ(light->GetRange(), range);  // the type does not touch the range
  EXPECT_EQ(light->SetAttributes(0x04), IFX_SUCCESS);
  EXPECT_EQ(light->GetAttributes(), 0x04u);
  EXPECT_EQ(light->SetSpotAngle(-720.0f), IFX_SUCCESS);
  EXPECT_EQ(light->GetSpotAngle(), -720.0f);
  EXPECT_EQ(light->SetLightValue(0xDEADBEEF), IFX_SUCCESS);
  EXPECT_EQ(light->GetLightValue(), 0xDEADBEEFu);

  EXPECT_EQ(light->GetColor(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(light->GetAttenuation(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(light->SetAttenuation(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(light->DrawColor(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(light->DrawRange(nullptr), IFX_E_NULL_ARGUMENT);

  // The light answers for the marker interface but not for an unrelated resource, so a failed
  // query is a normal way to tell resources apart.
  IFXPtr<IFXMarker> marker;
  EXPECT_EQ(light.Query(marker), IFX_SUCCESS);
  IFXPtr<IFXMaterialResource> material;
  EXPECT_EQ(light.Query(material), IFX_E_NOT_SUPPORTED);
}

// The colour goes to the device for every type, with the direction line
// of a directional light; only point and spot lights draw their range.
TEST(LightResource, DrawingHandsColourDirectionAndRange) {
  // The alpha of 0 passed in below reaches the device as 1, because SetColor replaces it.
  // DrawLines counts end points, not segments: the direction line is one segment and is recorded
  // as 2.
  const struct {
    U32 type;
    std::vector<std::string> color, range;
  } cases[] = {
      {kLightAmbient, {"SetLineColor(0.5,0.25,1,1)"}, {}},
      {kLightDirectional, {"SetLineColor(0.5,0.25,1,1)", "DrawLines(2)"}, {}},
      {kLightPoint, {"SetLineColor(0.5,0.25,1,1)"}, {"DrawLines(380)"}},
      {kLightSpot, {"SetLineColor(0.5,0.25,1,1)"}, {"DrawLines(380)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    IFXPtr<IFXLightResource> light = NewLight();
    light->SetType(c.type);
    const Vector4 colour{0.5f, 0.25f, 1.0f, 0.0f};
    light->SetColor(colour);
    IFXPtr<fakes::RecordingRenderLayer> layer = fakes::Make<fakes::RecordingRenderLayer>();
    ASSERT_EQ(light->DrawColor(layer.Get()), IFX_SUCCESS);
    EXPECT_EQ(layer->calls, c.color);
    if (c.type == kLightDirectional) {
      // The direction line runs from the light's origin 100 units down its negative z axis.
      EXPECT_EQ(layer->lines.at(0), (std::vector<Vector3>{{0, 0, 0}, {0, 0, -100}}));
    }
    // Cleared so that the next comparison sees DrawRange alone; for ambient and directional lights
    // it must succeed and still record nothing.
    layer->calls.clear();
    ASSERT_EQ(light->DrawRange(layer.Get()), IFX_SUCCESS);
    EXPECT_EQ(layer->calls, c.range);
  }
}

}  // namespace

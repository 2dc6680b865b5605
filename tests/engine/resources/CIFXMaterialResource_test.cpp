/*
 * Checks a material through its public interface: the values it starts with, what each setter
 * keeps, which inputs are refused and which interfaces it answers. The four colours go through the
 * same steps by way of a table of member function pointers, whose rows also carry the expected
 * starting colour. Each test creates its own material from the component registry, so nothing set
 * in one test reaches another. Out values start with a number the getter is not expected to write,
 * so a getter that reports success without writing is noticed.
 */
#include "CIFXMaterialResource.h"

#include <gtest/gtest.h>

#include <limits>

#include "ComponentRegistry.h"
#include "IFXLightResource.h"

namespace {

using ColorGetter = IFXRESULT (IFXMaterialResource::*)(Vector4*);
using ColorSetter = IFXRESULT (IFXMaterialResource::*)(Vector4);
using FactorGetter = IFXRESULT (IFXMaterialResource::*)(F32*);
using FactorSetter = IFXRESULT (IFXMaterialResource::*)(F32);

struct ColorCase {
  const char* name;
  ColorGetter get;
  ColorSetter set;
  // Three components, because the fourth is not stored; the test adds it when it compares.
  Vector3 initial;
};

const ColorCase kColors[] = {
    {"ambient", &IFXMaterialResource::GetAmbient, &IFXMaterialResource::SetAmbient, {0.25f, 0.25f, 0.25f}},
    {"diffuse", &IFXMaterialResource::GetDiffuse, &IFXMaterialResource::SetDiffuse, {0.5f, 0.5f, 0.5f}},
    {"specular", &IFXMaterialResource::GetSpecular, &IFXMaterialResource::SetSpecular, {1.0f, 1.0f, 1.0f}},
    {"emission", &IFXMaterialResource::GetEmission, &IFXMaterialResource::SetEmission, {0.0f, 0.0f, 0.0f}},
};

IFXPtr<IFXMaterialResource> NewMaterial() {
  IFXPtr<IFXMaterialResource> material;
  // EXPECT and not ASSERT, since gtest's ASSERT macros return void and cannot be used in a
  // function that returns a value. After a failure the caller may get an empty pointer.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMaterialResource, material), IFX_SUCCESS);
  return material;
}

F32 Factor(IFXMaterialResource* material, FactorGetter get) {
  F32 value = -9.0f;
  EXPECT_EQ((material->*get)(&value), IFX_SUCCESS);
  return value;
}

TEST(MaterialResource, ANewMaterialHasItsDefaults) {
  IFXPtr<IFXMaterialResource> material = NewMaterial();
  ASSERT_TRUE(material);
  EXPECT_EQ(material->GetAttributes(), 0x3Fu);
  for (const ColorCase& c : kColors) {
    SCOPED_TRACE(c.name);
    // The getter must overwrite three of the four nines: ambient is expected back as 0.25, 0.25,
    // 0.25, 9.
    Vector4 color{9, 9, 9, 9};
    ASSERT_EQ((material.Get()->*c.get)(&color), IFX_SUCCESS);
    EXPECT_EQ(color, (Vector4{c.initial.x, c.initial.y, c.initial.z, 9}));
  }
  EXPECT_EQ(Factor(material.Get(), &IFXMaterialResource::GetOpacity), 1.0f);
  EXPECT_EQ(Factor(material.Get(), &IFXMaterialResource::GetReflectivity), 0.3f);
  EXPECT_EQ(Factor(material.Get(), &IFXMaterialResource::GetExtraFactor), 0.5f);
  U32 transparent = 9;
  ASSERT_EQ(material->GetTransparent(&transparent), IFX_SUCCESS);
  EXPECT_EQ(transparent, 1u);
  EXPECT_EQ(material->GetPriority(), 256u);
}

// Only red, green and blue are kept; a read leaves the caller's fourth
// component alone. Colours are not range-checked.
TEST(MaterialResource, ColoursKeepThreeComponents) {
  IFXPtr<IFXMaterialResource> material = NewMaterial();
  for (const ColorCase& c : kColors) {
    SCOPED_TRACE(c.name);
    // The 0.9 passed as fourth component is dropped: the read below finds the caller's 9 there,
    // not 0.9.
    ASSERT_EQ((material.Get()->*c.set)({0.1f, 0.2f, 0.3f, 0.9f}), IFX_SUCCESS);
    Vector4 color{9, 9, 9, 9};
    ASSERT_EQ((material.Get()->*c.get)(&color), IFX_SUCCESS);
    EXPECT_EQ(color, (Vector4{0.1f, 0.2f, 0.3f, 9}));
    ASSERT_EQ((material.Get()->*c.set)({-2.0f, 5.0f, 0.0f, 1.0f}), IFX_SUCCESS);
    ASSERT_EQ((material.Get()->*c.get)(&color), IFX_SUCCESS);
    EXPECT_EQ(color, (Vector4{-2.0f, 5.0f, 0.0f, 9}));
    EXPECT_EQ((material.Get()->*c.get)(nullptr), IFX_E_NULL_ARGUMENT);
  }
}

TEST(MaterialResource, OpacityAndReflectivityStayWithinZeroAndOne) {
  struct Setting {
    const char* name;
    FactorGetter get;
    FactorSetter set;
  };
  const Setting settings[] = {
      {"opacity", &IFXMaterialResource::GetOpacity, &IFXMaterialResource::SetOpacity},
      {"reflectivity", &IFXMaterialResource::GetReflectivity, &IFXMaterialResource::SetReflectivity},
  };
  struct Case {
    F32 value;
    bool accepted;
  };
  // 1.0000001f rounds to the next F32 above 1, so the upper limit is tested to the last bit. NaN
  // has its own row because every ordered comparison with it is false: a check that only looked
  // for values below 0 or above 1 would let it through.
  const Case cases[] = {
      {1.0f, true},         {0.0f, true},          {0.75f, true},
      {1.0000001f, false},  {-0.0000001f, false},  {std::numeric_limits<F32>::quiet_NaN(), false},
      {std::numeric_limits<F32>::infinity(), false},
  };
  for (const Setting& s : settings) {
    for (const Case& c : cases) {
      // std::to_string prints six decimals, so the row for 1.0000001 appears as 1.000000 in a
      // failure message, just like the row for 1.0.
      SCOPED_TRACE(std::string(s.name) + " " + std::to_string(c.value));
      IFXPtr<IFXMaterialResource> material = NewMaterial();
      // 0.25 is neither a default (1.0 and 0.3) nor a value in the table, so finding it after a
      // refusal shows that the earlier setting was kept, not clamped or reset.
      ASSERT_EQ((material.Get()->*s.set)(0.25f), IFX_SUCCESS);
      EXPECT_EQ((material.Get()->*s.set)(c.value), c.accepted ? IFX_SUCCESS : IFX_E_OUT_OF_RANGE);
      EXPECT_EQ(Factor(material.Get(), s.get), c.accepted ? c.value : 0.25f);
    }
  }
}

TEST(MaterialResource, TheOtherValuesAreStoredUnchecked) {
  IFXPtr<IFXMaterialResource> material = NewMaterial();
  // 0x7F has one bit more than the default 0x3F, so the setter does not mask to the default bits.
  // It returns the attributes themselves, not a result code.
  EXPECT_EQ(material->SetAttributes(0x7F), 0x7Fu);
  EXPECT_EQ(material->GetAttributes(), 0x7Fu);
  EXPECT_EQ(material->SetTransparent(7), IFX_SUCCESS);
  U32 transparent = 0;
  ASSERT_EQ(material->GetTransparent(&transparent), IFX_SUCCESS);
  EXPECT_EQ(transparent, 7u);
  EXPECT_EQ(material->SetExtraFactor(-3.5f), IFX_SUCCESS);
  EXPECT_EQ(Factor(material.Get(), &IFXMaterialResource::GetExtraFactor), -3.5f);

  for (FactorGetter get :
       {&IFXMaterialResource::GetOpacity, &IFXMaterialResource::GetReflectivity, &IFXMaterialResource::GetExtraFactor}) {
    EXPECT_EQ((material.Get()->*get)(nullptr), IFX_E_NULL_ARGUMENT);
  }
  EXPECT_EQ(material->GetTransparent(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(MaterialResource, AnswersItsInterfacesOnly) {
  IFXPtr<IFXMaterialResource> material = NewMaterial();
  IFXPtr<IFXMarker> marker;
  EXPECT_EQ(material.Query(marker), IFX_SUCCESS);
  // Both pointers are converted to the same base type before they are compared, to show that the
  // query led back to the same object.
  EXPECT_EQ(static_cast<IFXBaseInterface*>(marker.Get()), static_cast<IFXBaseInterface*>(material.Get()));
  IFXPtr<IFXLightResource> light;
  EXPECT_EQ(material.Query(light), IFX_E_NOT_SUPPORTED);
  // A refused query must leave the receiving pointer null, so a caller can test the pointer as
  // well as the code.
  EXPECT_EQ(light, nullptr);
}

}  // namespace

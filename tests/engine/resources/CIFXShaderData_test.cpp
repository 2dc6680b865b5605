/*
 * Checks an object that stores seven pointer-sized words, and that every modifier creates one of
 * its own. A table pairs each word's getter and setter as member pointers, so the loops put all
 * seven through the same checks, and Read fetches a word through whichever getter it is given.
 */
#include "CIFXShaderData.h"

#include <gtest/gtest.h>

#include "CIFXModifier.h"
#include "ComponentRegistry.h"
#include "IFXComponent.h"

namespace cifx_shader_data_test {

namespace {

using Getter = IFXRESULT (IFXShaderData::*)(uintptr_t*);
using Setter = IFXRESULT (IFXShaderData::*)(uintptr_t);

struct Word {
  int number;
  Getter get;
  Setter set;
  bool takesZero;
};

// The last column tells whether the setter accepts 0. Where it is false, 0 counts as a null
// address and is refused.
const Word kWords[] = {
    {1, &IFXShaderData::GetWord1, &IFXShaderData::SetWord1, false},
    {2, &IFXShaderData::GetWord2, &IFXShaderData::SetWord2, false},
    {3, &IFXShaderData::GetWord3, &IFXShaderData::SetWord3, false},
    {4, &IFXShaderData::GetWord4, &IFXShaderData::SetWord4, true},
    {5, &IFXShaderData::GetWord5, &IFXShaderData::SetWord5, false},
    {6, &IFXShaderData::GetWord6, &IFXShaderData::SetWord6, false},
    {7, &IFXShaderData::GetWord7, &IFXShaderData::SetWord7, true},
};

uintptr_t Read(IFXShaderData* data, Getter get) {
  uintptr_t value = 99;
  EXPECT_EQ((data->*get)(&value), IFX_SUCCESS);
  return value;
}

TEST(ShaderData, WordsStartAtZeroAndOnlyFourAndSevenTakeZero) {
  IFXPtr<IFXShaderData> data;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderData, data), IFX_SUCCESS);
  for (const Word& w : kWords) {
    SCOPED_TRACE(w.number);
    EXPECT_EQ(Read(data.Get(), w.get), 0u);
    // The value differs for each word, 101 for the first and 107 for the last, so a setter that
    // wrote into a later word would break that word's zero check. A refused 0 must leave this
    // value in place.
    ASSERT_EQ((data.Get()->*w.set)(uintptr_t{100} + w.number), IFX_SUCCESS);
    EXPECT_EQ((data.Get()->*w.set)(0), w.takesZero ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT);
    EXPECT_EQ(Read(data.Get(), w.get), w.takesZero ? 0u : uintptr_t{100} + w.number);
    EXPECT_EQ((data.Get()->*w.get)(nullptr), IFX_E_NULL_ARGUMENT);
  }
}

// Words carry addresses: a pointer comes back whole, all of its bits.
TEST(ShaderData, APointerComesBackWhole) {
  IFXPtr<IFXShaderData> data;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXShaderData, data), IFX_SUCCESS);
  static int target = 0;
  const auto address = reinterpret_cast<uintptr_t>(&target);
  // All ones but for the lowest four bits. Storage narrower than a pointer would lose the upper
  // part.
  const uintptr_t high = ~uintptr_t{0} - 0x0F;  // every high bit set
  for (const Word& w : kWords) {
    SCOPED_TRACE(w.number);
    ASSERT_EQ((data.Get()->*w.set)(address), IFX_SUCCESS);
    EXPECT_EQ(reinterpret_cast<int*>(Read(data.Get(), w.get)), &target);
    ASSERT_EQ((data.Get()->*w.set)(high), IFX_SUCCESS);
    EXPECT_EQ(Read(data.Get(), w.get), high);
  }
}

// A modifier made now holds a shader-data object of its own.
class BareModifier final : public IFXComponent<BareModifier, CIFXModifier<IFXModifier>> {
 public:
  using Answered = IFXInterfaceList<IFXModifier, IFXMarker>;
  // Gives the tests access to the inherited member; the modifier keeps ownership of the object.
  IFXShaderData* ShaderData() const { return m_shaderData.Get(); }
};

TEST(ShaderData, EveryModifierHoldsOne) {
  IFXPtr<BareModifier> first(new BareModifier);
  IFXPtr<BareModifier> second(new BareModifier);
  ASSERT_NE(first->ShaderData(), nullptr);
  ASSERT_NE(second->ShaderData(), nullptr);
  // Two separate objects, so words set for one modifier cannot appear in another.
  EXPECT_NE(first->ShaderData(), second->ShaderData());
  EXPECT_EQ(Read(first->ShaderData(), &IFXShaderData::GetWord1), 0u);
}

}  // namespace

}  // namespace cifx_shader_data_test

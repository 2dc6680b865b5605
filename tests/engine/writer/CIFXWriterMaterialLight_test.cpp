/*
 * Checks the material, light and misc writers one at a time, without the write manager. A writer
 * is made and initialised with the core services of a scene, given resources with AddEntry and
 * emptied through Drain or GetNextBlock; the payloads are then compared byte by byte. Further
 * checks feed the material and light writers null arguments, the wrong kind of resource, a failing
 * getter and a failing stream factory, and expect nothing to be left in the queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "SceneFakes.h"
#include "CIFXMarker.h"
#include "W3dFileReader.h"
#include "WriterTestKit.h"

namespace cifx_writer_material_light_test {

namespace {

using fakes::MaterialResourceStub;

using namespace writer_test;
using Bytes = std::vector<U8>;

using w3d_test::kLightResourceBlock;
using w3d_test::kMaterialBlock;

IFXPtr<IFXWriter> MakeWriter(const IFXCID& cid, IFXCoreServices* coreServices) {
  IFXPtr<IFXWriter> writer;
  EXPECT_EQ(IFXCreateComponent(cid, writer), IFX_SUCCESS);
  EXPECT_EQ(writer->Initialize(coreServices), IFX_SUCCESS);
  return writer;
}

IFXPtr<IFXMaterialResource> Material(U32 attributes) {
  IFXPtr<IFXMaterialResource> material;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXMaterialResource, material), IFX_SUCCESS);
  material->SetAttributes(attributes);
  // The fourth component is 0 in each colour, while the expected blocks hold 1.0 in its place, so
  // that value does not come from what is set here.
  material->SetAmbient({0.25f, 0.5f, 0.75f, 0.0f});
  material->SetDiffuse({1.0f, 0.0f, 0.5f, 0.0f});
  material->SetSpecular({0.0f, 0.25f, 1.0f, 0.0f});
  material->SetEmission({0.5f, 0.5f, 0.0f, 0.0f});
  material->SetReflectivity(0.25f);
  material->SetOpacity(0.75f);
  material->SetExtraFactor(2.0f);
  return material;
}

class MaterialAndLightWriters : public ::testing::Test {
 protected:
  WriterScene m_scene;
};

TEST_F(MaterialAndLightWriters, MaterialBlocksCarryTheFieldsTheirAttributesSelect) {
  // Little-endian single-precision bits: 0.25 = 3E800000, 0.5 = 3F000000,
  // 0.75 = 3F400000, 1.0 = 3F800000, 2.0 = 40000000.
  const Bytes kName = {0x01, 0x00, 'M'};
  const Bytes kAllColoursThenReflectivityThenOpacity = {
      0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // ambient
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // diffuse
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // specular
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // emission
      0x00, 0x00, 0x80, 0x3E,                                                                          // reflectivity
      0x00, 0x00, 0x40, 0x3F};                                                                         // opacity
  struct Case {
    U32 attributes;
    Bytes after;  // the fields after the name
  };
  Bytes full = {0x3F, 0x00, 0x00, 0x00};
  full.insert(full.end(), kAllColoursThenReflectivityThenOpacity.begin(),
              kAllColoursThenReflectivityThenOpacity.end());
  // The low four bits select the colours, 0x10 and 0x20 together reflectivity and opacity, 0x40 a
  // word of zeros and 0x80 the extra factor. So 0xC0 gives the attributes, a zero word and 2.0,
  // and 0x3F gives 4 + 64 + 8 = 76 bytes after the name. Fields left out take no room: with no bit
  // set only the attributes follow the name.
  const Case cases[] = {
      {0x3F, full},
      {0x40, {0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0x00, {0x00, 0x00, 0x00, 0x00}},
      {0xC0, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}},
      {0x30, {0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    IFXPtr<IFXWriter> writer = MakeWriter(CID_CIFXWriterMaterial, m_scene.coreServices.Get());
    const KitString name("M");
    // The material is a temporary, released when this statement ends, so whatever the block needs
    // has to be secured by AddEntry.
    ASSERT_EQ(writer->AddEntry(Material(c.attributes).Get(), &name), IFX_SUCCESS);
    IFXRESULT last = IFX_SUCCESS;
    const std::vector<DrainedBlock> blocks = Drain(*writer, &last);
    EXPECT_EQ(last, IFX_W_NO_MORE_BLOCKS);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].type, kMaterialBlock);
    EXPECT_EQ(blocks[0].priority, 0u);
    Bytes expected = kName;
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(blocks[0].payload, expected);
  }
}

TEST_F(MaterialAndLightWriters, ALightBlockIsTheNameAndThirtyFourBytes) {
  IFXPtr<IFXLightResource> light;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXLightResource, light), IFX_SUCCESS);
  light->SetType(kLightSpot);
  light->SetAttributes(kLightEnabled | kLightSpotDecay);
  // Three components go into the block and the fourth is dropped, unlike in a material, where each
  // colour takes four floats.
  light->SetColor({1.0f, 0.5f, 0.25f, 0.0f});
  const F32 attenuation[3] = {1.0f, 0.5f, 0.25f};
  ASSERT_EQ(light->SetAttenuation(attenuation), IFX_SUCCESS);
  light->SetSpotAngle(30.0f);

  IFXPtr<IFXWriter> writer = MakeWriter(CID_CIFXWriterLight, m_scene.coreServices.Get());
  const KitString name("L");
  ASSERT_EQ(writer->AddEntry(light.Get(), &name), IFX_SUCCESS);
  const std::vector<DrainedBlock> blocks = Drain(*writer);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, kLightResourceBlock);
  EXPECT_EQ(blocks[0].priority, 0u);
  // One byte of type, 1 of attributes, 12 of colour, 12 of attenuation, 4 of angle and 4 of zeros
  // make the 34. The attributes take a single byte here but four in a material block.
  const Bytes expected = {0x01, 0x00, 'L',                                      // name
                          0x03, 0x05,                                           // type, attributes
                          0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E,  // colour
                          0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E,  // attenuation
                          0x00, 0x00, 0xF0, 0x41,                               // spot angle 30
                          0x00, 0x00, 0x00, 0x00};                              // always 0
  EXPECT_EQ(blocks[0].payload, expected);
  EXPECT_EQ(blocks[0].payload.size(), 3u + 34u);
}

TEST_F(MaterialAndLightWriters, BlocksLeaveInEntryOrderAndTheLastComesWithNoMoreBlocks) {
  IFXPtr<IFXWriter> writer = MakeWriter(CID_CIFXWriterMaterial, m_scene.coreServices.Get());
  IFXPtr<IFXDataBlock> block;
  // An empty writer and the last block give the same result, so a caller has to look at the
  // pointer to know whether a block came.
  EXPECT_EQ(writer->GetNextBlock(block.ReceiveTyped()), IFX_W_NO_MORE_BLOCKS);
  EXPECT_FALSE(block);
  const KitString first("First");
  const KitString second("Second");
  ASSERT_EQ(writer->AddEntry(Material(0).Get(), &first), IFX_SUCCESS);
  ASSERT_EQ(writer->AddEntry(Material(0).Get(), &second), IFX_SUCCESS);
  ASSERT_EQ(writer->GetNextBlock(block.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(w3d_test::PayloadReader(Describe(*block).payload).String(), "First");
  // The warning comes together with the last block, so a loop that stops on it without using the
  // block would lose Second.
  ASSERT_EQ(writer->GetNextBlock(block.ReceiveTyped()), IFX_W_NO_MORE_BLOCKS);
  ASSERT_TRUE(block);
  EXPECT_EQ(w3d_test::PayloadReader(Describe(*block).payload).String(), "Second");
  EXPECT_EQ(writer->GetNextBlock(block.ReceiveTyped()), IFX_W_NO_MORE_BLOCKS);
  EXPECT_FALSE(block);
  EXPECT_EQ(writer->GetNextBlock(nullptr), IFX_E_NULL_ARGUMENT);
}

// Reflectivity fails; everything before it succeeds.
class FailingMaterial final : public IFXComponent<FailingMaterial, CIFXMarker<MaterialResourceStub>> {
 public:
  using Answered = IFXInterfaceList<IFXMaterialResource, IFXMarker>;
  // Selecting ambient as well makes the writer take in a field before it meets the failure, so the
  // test shows that a half-built block is dropped and not queued.
  U32 GetAttributes() override { return kMaterialAmbient | kMaterialReflectivity; }
  IFXRESULT GetAmbient(Vector4* out) override {
    *out = Vector4{};
    return IFX_SUCCESS;
  }
  IFXRESULT GetReflectivity(F32*) override { return IFX_E_GENERAL; }
};

TEST_F(MaterialAndLightWriters, RefusalsAndFailuresQueueNothing) {
  IFXPtr<IFXWriter> materials = MakeWriter(CID_CIFXWriterMaterial, m_scene.coreServices.Get());
  IFXPtr<IFXWriter> lights = MakeWriter(CID_CIFXWriterLight, m_scene.coreServices.Get());
  IFXPtr<IFXMaterialResource> material = Material(0x3F);
  IFXPtr<IFXLightResource> light;
  IFXCreateComponent(CID_CIFXLightResource, light);
  const KitString name("X");

  for (IFXWriter* writer : {materials.Get(), lights.Get()}) {
    EXPECT_EQ(writer->AddEntry(nullptr, &name), IFX_E_NULL_ARGUMENT);
    // For the light writer the material is also the wrong kind, yet the null name is what is
    // reported: null checks come before the type check.
    EXPECT_EQ(writer->AddEntry(material.Get(), nullptr), IFX_E_NULL_ARGUMENT);
  }
  EXPECT_EQ(materials->AddEntry(light.Get(), &name), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(lights->AddEntry(material.Get(), &name), IFX_E_NOT_SUPPORTED);
  IFXPtr<FailingMaterial> failing = fakes::Make<FailingMaterial>();
  EXPECT_EQ(materials->AddEntry(failing.Get(), &name), IFX_E_GENERAL);
  {
    // The writers were initialised before this and still fail, so the stream is made during
    // AddEntry. The factory is put back at the end of this scope, before the final checks.
    fakes::ScopedFactory noStream(CID_CIFXBitStream, FailingFactory<IFX_E_NO_MEMORY>);
    EXPECT_EQ(materials->AddEntry(material.Get(), &name), IFX_E_NO_MEMORY);
    EXPECT_EQ(lights->AddEntry(light.Get(), &name), IFX_E_NO_MEMORY);
  }
  EXPECT_TRUE(Drain(*materials).empty());
  EXPECT_TRUE(Drain(*lights).empty());

  for (const IFXCID* cid : {&CID_CIFXWriterMaterial, &CID_CIFXWriterLight}) {
    IFXPtr<IFXWriter> fresh;
    IFXCreateComponent(*cid, fresh);
    // The light writer is given a material here too and still answers IFX_E_NOT_SET_UP, so set-up
    // is checked before the kind of resource.
    EXPECT_EQ(fresh->AddEntry(material.Get(), &name), IFX_E_NOT_SET_UP);
    IFXPtr<IFXDataBlock> block;
    EXPECT_EQ(fresh->GetNextBlock(block.ReceiveTyped()), IFX_E_NOT_SET_UP);
  }
}

TEST(MiscWriter, KeepsTheCoreServicesAndNeverHasABlock) {
  WriterScene scene;
  IFXPtr<IFXWriter> writer;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXWriterMisc, writer), IFX_SUCCESS);
  EXPECT_EQ(writer->Initialize(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(writer->Initialize(scene.coreServices.Get()), IFX_SUCCESS);
  EXPECT_EQ(writer->Initialize(scene.coreServices.Get()), IFX_SUCCESS);
  const KitString name("N");
  EXPECT_EQ(writer->AddEntry(nullptr, &name), IFX_SUCCESS);
  // Any non-null value will do; it is never dereferenced and only shows that GetNextBlock
  // overwrites the pointer with null.
  IFXDataBlock* block = reinterpret_cast<IFXDataBlock*>(0x1);
  // Plain success with a null block: unlike the material and light writers, this one does not
  // answer IFX_W_NO_MORE_BLOCKS, nor does it refuse a null argument.
  EXPECT_EQ(writer->GetNextBlock(&block), IFX_SUCCESS);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(writer->GetNextBlock(nullptr), IFX_SUCCESS);
}

}  // namespace

}  // namespace cifx_writer_material_light_test

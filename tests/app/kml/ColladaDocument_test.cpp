// A COLLADA document: its frame, default lights, images and materials, and
// the paths an unpacked archive allows.

#include <gtest/gtest.h>

#include <cmath>

#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXPalette.h"
#include "IFXShaderLitTexture.h"
#include "KmlTestKit.h"
#include "Pi.h"

namespace fs = std::filesystem;

namespace {

// A geometry and a node showing it, so that a document reads to its end.
std::string Tail() {
  // The one triangle uses all three positions, so it is kept as a face and mesh "m.g" and node
  // "m.n" exist after a good run. Tests look for "m.n" to learn whether the reader got past the
  // part they put in front.
  return Library("library_geometries", Geometry("g", "0 0 0 1 0 0 0 1 0", Triangles("g", "x", "0 1 2"))) +
         VisualScene("<node id=\"n\"><instance_geometry url=\"#g\"/></node>");
}

// Materials keep red, green and blue.
struct Colours {
  // The fourth component the material getters return is dropped here, so an alpha has to be
  // checked through opacity.
  Vector3 ambient, diffuse, specular;
  F32 opacity = 0, reflectivity = 0;
};

// Reads the named shader's material back from the finished scene. A missing material is reported
// here under the shader's name, because the zero opacity then returned would satisfy a test that
// expects a fully transparent material.
Colours ColoursOf(SceneBuilder& scene, const std::string& shader) {
  Colours colours;
  IFXPtr<IFXMaterialResource> material = MaterialOf(scene, shader);
  EXPECT_TRUE(material) << shader;
  // EXPECT_TRUE does not leave the function, so this return keeps the getters below from being
  // called through a null pointer.
  if (!material) return colours;
  Vector4 colour;
  material->GetAmbient(&colour);
  colours.ambient = {colour.x, colour.y, colour.z};
  material->GetDiffuse(&colour);
  colours.diffuse = {colour.x, colour.y, colour.z};
  material->GetSpecular(&colour);
  colours.specular = {colour.x, colour.y, colour.z};
  material->GetOpacity(&colours.opacity);
  material->GetReflectivity(&colours.reflectivity);
  return colours;
}

// Looks the light up by name in the light palette. An unknown name gives a null pointer and no
// test failure, so callers must check the result before they use it.
IFXPtr<IFXLightResource> Light(SceneBuilder& scene, const char* name) {
  IFXPtr<IFXLightResource> light;
  U32 index = 0;
  if (IFXSUCCESS(scene.lightPalette->FindByText(name, &index))) {
    scene.lightPalette->GetResourceInterface(index, IID_IFXLightResource, light.Receive());
  }
  return light;
}

using ColladaDocumentTest = KmlReaderTest;

// Two models read the same document in one run, so the default lights are asked for twice. The
// palette must still hold each of them once.
TEST_F(ColladaDocumentTest, EveryDocumentAddsTheTwoDefaultLights) {
  WriteText(Folder() / "model.dae", Collada(Tail()));
  const ConversionRun run = Run("<kml><Model id=\"a\"><Link><href>model.dae</href></Link></Model>"
                                "<Model id=\"b\"><Link><href>model.dae</href></Link></Model></kml>");
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // The whole list is compared, so a second copy of a light, a renamed one or a changed order
  // fails. "DefaultLight" stands in front of the two that reading a document adds.
  EXPECT_EQ(PaletteNames(*Scene().lightPalette),
            (std::vector<std::string>{"DefaultLight", "DefaultAmbient", "DefaultDirectional"}));
  EXPECT_EQ(run.out.find("Default"), std::string::npos) << "no line for the default lights";
  IFXPtr<IFXLightResource> ambient = Light(Scene(), "DefaultAmbient");
  IFXPtr<IFXLightResource> directional = Light(Scene(), "DefaultDirectional");
  // An assertion that ends the test, since both pointers are dereferenced below.
  ASSERT_TRUE(ambient && directional);
  Vector4 colour;
  EXPECT_EQ(ambient->GetType(), 0u);
  ambient->GetColor(&colour);
  EXPECT_EQ(colour, (Vector4{0.7f, 0.7f, 0.7f, 1.0f}));
  EXPECT_EQ(directional->GetType(), 1u);
  directional->GetColor(&colour);
  EXPECT_EQ(colour, (Vector4{1.0f, 1.0f, 1.0f, 1.0f}));
  // A light in the palette lights nothing by itself; a node has to place it. This one hangs
  // directly under "World", outside the scene nodes of the models, so their unit scale does not
  // reach it.
  const NodeView node = Node("DefaultDirectional");
  EXPECT_EQ(node.kind, "Light");
  EXPECT_EQ(node.parent, "World");
  // Ry(-27) Rx(-35).
  const double x = -35.0 * kPi64 / 180.0, y = -27.0 * kPi64 / 180.0;
  Matrix4x4 expected;
  // The elements are passed row by row as the product Ry * Rx. With x = -35 and y = -27 degrees
  // the first row is about 0.891, 0.260, -0.372, and the second row's -sin(x) is about +0.574.
  // Swapping the two rotations would move the zero out of the second row.
  expected.SetElements(static_cast<F32>(std::cos(y)), static_cast<F32>(std::sin(y) * std::sin(x)),
                       static_cast<F32>(std::sin(y) * std::cos(x)), 0, 0, static_cast<F32>(std::cos(x)),
                       static_cast<F32>(-std::sin(x)), 0, static_cast<F32>(-std::sin(y)),
                       static_cast<F32>(std::cos(y) * std::sin(x)), static_cast<F32>(std::cos(y) * std::cos(x)), 0,
                       0, 0, 0, 1);
  // The expected elements are computed in double and then rounded to F32, hence the small
  // tolerance. The ambient light has no direction to set, so its matrix must equal the default one
  // exactly.
  EXPECT_TRUE(MatricesNear(node.matrix, expected, 1e-6f));
  EXPECT_TRUE(MatricesNear(Node("DefaultAmbient").matrix, Matrix4x4(), 0.0f));
}

TEST_F(ColladaDocumentTest, MaterialsTakeTheDiffuseColourAndTheTransparency) {
  // "full" sets more than is taken over and "bare" sets nothing. "lam" has a diffuse alpha of 0.5.
  // "bli" puts blinn before phong with different transparencies, so the opacity tells which of
  // them was read.
  const std::string effects =
      PhongEffect("full", "<diffuse><color>0.2 0.4 0.6 1</color></diffuse><specular><color>1 1 1 1</color>"
                          "</specular><reflectivity><float>0.8</float></reflectivity><transparency><float>0.25"
                          "</float></transparency>") +
      PhongEffect("bare", "") +
      "<effect id=\"lam\"><profile_COMMON><technique><lambert><diffuse><color>0.5 0.5 0.5 0.5</color></diffuse>"
      "</lambert></technique></profile_COMMON></effect>"
      "<effect id=\"bli\"><profile_COMMON><technique><blinn><transparency><float>0.1</float></transparency></blinn>"
      "<phong><transparency><float>0.9</float></transparency></phong></technique></profile_COMMON></effect>"
      "<effect id=\"con\"><profile_COMMON><technique><constant><transparency><float>1</float></transparency>"
      "</constant></technique></profile_COMMON></effect>";
  // The references vary on purpose: "bare" has no leading "#", "LAM" differs in case from the id
  // "lam", and m5 has an empty name, so its shader is named after the id, "m.m5".
  const std::string materials = Material("m1", "Full", "full") + "<material id=\"m2\" name=\"Bare\"><instance_effect url=\"bare\"/></material>" +
                                Material("m3", "Lam", "LAM") + Material("m4", "Bli", "bli") +
                                Material("m5", "", "con");
  const ConversionRun run = RunModel(
      Collada(Library("library_effects", effects) + Library("library_materials", materials) + Tail()));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(converter->shaders, (std::vector<std::string>{"m.Full", "m.Bare", "m.Lam", "m.Bli", "m.m5"}));
  const Colours full = ColoursOf(Scene(), "m.Full");
  EXPECT_EQ(full.diffuse, (Vector3{0.2f, 0.4f, 0.6f}));
  // Ambient is not given in the effect; it repeats the diffuse colour.
  EXPECT_EQ(full.ambient, full.diffuse);
  // The effect's white specular colour is not taken over, and neither is its reflectivity of 0.8
  // below; both read back as zero.
  EXPECT_EQ(full.specular, (Vector3{0.0f, 0.0f, 0.0f}));
  // Opacity is one minus transparency: 1 - 0.25 = 0.75, which is exact in binary, so plain
  // equality holds.
  EXPECT_EQ(full.opacity, 0.75f);
  EXPECT_EQ(full.reflectivity, 0.0f);
  const Colours bare = ColoursOf(Scene(), "m.Bare");
  // Without a diffuse element the ambient colour is a grey of 0.4, and without a transparency
  // element the material is opaque.
  EXPECT_EQ(bare.ambient, (Vector3{0.4f, 0.4f, 0.4f}));
  EXPECT_EQ(bare.opacity, 1.0f);
  // A newly created material supplies the expected reflectivity, so the test does not depend on
  // the number the library starts with.
  IFXPtr<IFXMaterialResource> fresh;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXMaterialResource, fresh), IFX_SUCCESS);
  F32 defaultReflectivity = 0;
  fresh->GetReflectivity(&defaultReflectivity);
  EXPECT_EQ(bare.reflectivity, defaultReflectivity) << "kept without a reflectivity element";
  EXPECT_EQ(ColoursOf(Scene(), "m.Lam").diffuse, (Vector3{0.5f, 0.5f, 0.5f}));
  // phong wins although blinn comes first in the document: its 0.9 leaves about 0.1, where blinn's
  // 0.1 would leave about 0.9. The subtraction is written out because 1.0f - 0.9f is not the same
  // float as 0.1f.
  EXPECT_EQ(ColoursOf(Scene(), "m.Bli").opacity, 1.0f - 0.9f) << "phong comes first";
  EXPECT_EQ(ColoursOf(Scene(), "m.m5").opacity, 0.0f);
  // The last material's line is followed directly by the geometry's, which shows that all
  // materials are made before the first geometry is read.
  EXPECT_NE(run.out.find("Material m.m5\nGeometry m.g\n"), std::string::npos) << run.out;
}

TEST_F(ColladaDocumentTest, AMaterialWithoutAKnownEffectIsSkippedAndTheDocumentGoesOn) {
  // Three ways to fail beside one good effect: "glsl" has no common profile and "odd" has a
  // technique of an unknown kind, while material A below refers to an id that no effect has.
  const std::string effects =
      PhongEffect("fine", "") + "<effect id=\"glsl\"><profile_GLSL/></effect>"
                                "<effect id=\"odd\"><profile_COMMON><technique><toon/></technique></profile_COMMON>"
                                "</effect>";
  const std::string materials = Material("a", "A", "missing") + Material("b", "B", "glsl") +
                                Material("c", "C", "odd") + Material("d", "D", "fine");
  const ConversionRun run = RunModel(
      Collada(Library("library_effects", effects) + Library("library_materials", materials) + Tail()));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // The good material comes last, so it is made only if none of the three failures ends the loop
  // over materials.
  EXPECT_EQ(converter->shaders, (std::vector<std::string>{"m.D"}));
  // Comparing the whole of standard error proves one line per skipped material, in document order,
  // and no line for "m.D". A missing effect is worded differently from one without a usable
  // technique.
  EXPECT_EQ(run.err,
            "w3dconv: model.dae: material \"m.A\": its effect is missing; no shader made\n"
            "w3dconv: model.dae: material \"m.B\": its effect has no phong, blinn, lambert or constant technique; "
            "no shader made\n"
            "w3dconv: model.dae: material \"m.C\": its effect has no phong, blinn, lambert or constant technique; "
            "no shader made\n");
  EXPECT_TRUE(Node("m.n").found) << "geometry and nodes after the skipped materials are read";
}

TEST_F(ColladaDocumentTest, AShaderThatCannotBeMadeEndsTheRun) {
  // Makes the converter refuse one shader by name. Unlike a material with an unusable effect,
  // which is skipped, this is an error that stops the conversion.
  converter->failingShader = "m.B";
  const ConversionRun run = RunModel(Collada(
      Library("library_effects", PhongEffect("e", "")) +
      Library("library_materials", Material("a", "A", "e") + Material("b", "B", "e") + Material("c", "C", "e")) +
      Tail()));
  // The result comes out of the run unchanged; it is not turned into a general failure.
  EXPECT_EQ(run.result, IFX_E_OUT_OF_RANGE);
  // The refused shader is recorded as an attempt, and "m.C" is missing because nothing is tried
  // after the failure.
  EXPECT_EQ(converter->shaders, (std::vector<std::string>{"m.A", "m.B"}));
  EXPECT_EQ(run.err, "w3dconv: model.dae: material \"m.B\": the shader cannot be made (result 0x80000006: a value out of range)\n");
  // Shaders are made before geometries and nodes, so stopping here must leave no mesh and no node,
  // and no file may be written.
  EXPECT_TRUE(converter->meshes.empty());
  EXPECT_FALSE(Node("m.n").found);
  EXPECT_EQ(run.out.find("Compiling"), std::string::npos);
  EXPECT_EQ(KmlTestEngine::writes, 0);
}

TEST_F(ColladaDocumentTest, ImagesBecomeTexturesAndShadersFindThem) {
  // Image paths are resolved from the document's folder, so the picture has to lie beside
  // model.dae.
  fs::copy_file(SourceFolder() / "examples" / "planks.png", Folder() / "planks.png");
  // "IdOnly" has no name and goes by its id. "Sampled" names a folder that does not exist, yet
  // loads, because planks.png itself is found beside the document. "Gone" is found nowhere, and
  // "Empty" names no file at all.
  const std::string images =
      "<image id=\"i1\" name=\"Own\"><init_from>planks.png</init_from></image>"
      "<image id=\"i2\" name=\"Suffixed-image\"><init_from>planks.png</init_from></image>"
      "<image id=\"IdOnly\"><init_from>./planks.png</init_from></image>"
      "<image id=\"i4\" name=\"Sampled\"><init_from>missing/planks.png</init_from></image>"
      "<image id=\"i5\" name=\"Gone\"><init_from>gone.png</init_from></image>"
      "<image id=\"i6\" name=\"Empty\"/>";
  // The parameters go in front of the technique, inside the same profile, where a sampler name
  // used by the texture element is looked up.
  const auto textured = [](const std::string& id, const std::string& texture, const std::string& params) {
    return "<effect id=\"" + id + "\"><profile_COMMON>" + params + "<technique><phong><diffuse><texture texture=\"" +
           texture + "\" texcoord=\"UV\"/></diffuse></phong></technique></profile_COMMON></effect>";
  };
  // The chain for "SAMP" runs from sampler "samp" by its source "SURF" to surface "surf", whose
  // init_from is image "i4", which is texture "m.Sampled". Names match without regard to case at
  // both steps.
  const std::string params =
      "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>i4</init_from></surface></newparam>"
      "<newparam sid=\"samp\"><sampler2D><source>SURF</source></sampler2D></newparam>";
  // "nothing" names no image and no parameter, so e1 and e2 leave it to the material's own name to
  // find a texture. e3 uses an image id in another case, e5 an image that did not load, and e6 has
  // parameters its texture does not refer to.
  const std::string effects = textured("e1", "nothing", "") + textured("e2", "nothing", "") +
                              textured("e3", "idonly", "") + textured("e4", "SAMP", params) +
                              textured("e5", "i5", "") + textured("e6", "nothing", params);
  const std::string materials = Material("m1", "Own", "e1") + Material("m2", "Suffixed", "e2") +
                                Material("m3", "ById", "e3") + Material("m4", "BySampler", "e4") +
                                Material("m5", "Missing", "e5") + Material("m6", "None", "e6");
  const ConversionRun run = RunModel(Collada(Library("library_images", images) +
                                             Library("library_effects", effects) +
                                             Library("library_materials", materials) + Tail()));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  // "DefaultTexture" holds index 0, so the document's textures count from 1. An image that is left
  // out takes no index: "m.Sampled" is 4.
  EXPECT_EQ(PaletteNames(*Scene().texturePalette),
            (std::vector<std::string>{"DefaultTexture", "m.Own", "m.Suffixed-image", "m.IdOnly", "m.Sampled"}));
  ASSERT_EQ(converter->textures.size(), 4u);
  EXPECT_EQ(converter->textures[0].width, 32u);
  EXPECT_EQ(converter->textures[0].height, 32u);
  EXPECT_NE(run.out.find("Texture m.Own\nTexture m.Suffixed-image\nTexture m.IdOnly\nTexture m.Sampled\nMaterial"),
            std::string::npos)
      << run.out;
  // Only the image whose file is not found gets a line. The one without an init_from is passed
  // over silently, and so is the detour "Sampled" took.
  EXPECT_EQ(run.err, "w3dconv: model.dae: image \"m.Gone\": cannot load gone.png; left out\n");
  // Each number is the texture's palette index. Material "Suffixed" found image "Suffixed-image"
  // by name, and "Missing" and "None" have no entry because nothing was found for them.
  EXPECT_EQ(converter->baseTextures, (std::vector<std::pair<std::string, U32>>{
                                         {"m.Own", 1}, {"m.Suffixed", 2}, {"m.ById", 3}, {"m.BySampler", 4}}));
  // On the shader: the base layer's texture, its channel on, blended at 1.
  IFXPtr<IFXShaderLitTexture> shader = ShaderOf(Scene(), "m.BySampler");
  ASSERT_TRUE(shader);
  U32 texture = 0;
  F32 blend = 0;
  EXPECT_EQ(shader->GetTextureID(kChannelBase, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 4u);
  EXPECT_EQ(shader->GetChannels() & kChannelBase, kChannelBase);
  EXPECT_EQ(shader->GetChannels() & kChannelMaterial, kChannelMaterial);
  EXPECT_EQ(shader->GetBlendConstant(kChannelBase, &blend), IFX_SUCCESS);
  EXPECT_EQ(blend, 1.0f);
  IFXPtr<IFXShaderLitTexture> plain = ShaderOf(Scene(), "m.None");
  ASSERT_TRUE(plain);
  // Asking a shader without a texture still succeeds and gives 0, the index of the default
  // texture. Only the channel mask tells the two apart, so it is compared whole: the base bit must
  // be off.
  EXPECT_EQ(plain->GetTextureID(kChannelBase, &texture), IFX_SUCCESS);
  EXPECT_EQ(texture, 0u);
  EXPECT_EQ(plain->GetChannels(), U32{kChannelMaterial});
}

// "init_from" is a URI: a "file:" scheme and percent escapes name files too.
TEST_F(ColladaDocumentTest, ImageLinksAreReadAsUris) {
  fs::copy_file(SourceFolder() / "examples" / "planks.png", Folder() / "planks.png");
  // This name holds a space and a lone percent sign, so it can be reached both through an escape
  // and as plain text.
  fs::copy_file(SourceFolder() / "examples" / "planks.png", Folder() / "old planks%.png");
  const std::string absolute = (Folder() / "planks.png").string();
  // In "d" the backslash counts as a slash and %73 is "s", which gives ./planks.png. In "e" %20
  // becomes a space while "%.p" is no escape and stays as it is. "g" holds an escaped zero byte,
  // which no file name can contain.
  const std::string images =
      "<image id=\"a\"><init_from>file://planks.png</init_from></image>"
      "<image id=\"b\"><init_from>FILE:./planks.png</init_from></image>"
      "<image id=\"c\"><init_from>file://" + absolute + "</init_from></image>"
      "<image id=\"d\"><init_from>file:.\\plank%73.png</init_from></image>"
      "<image id=\"e\"><init_from>old%20planks%.png</init_from></image>"
      "<image id=\"f\"><init_from>old planks%.png</init_from></image>"
      "<image id=\"g\"><init_from>plank%00s.png</init_from></image>";
  const ConversionRun run = RunModel(Collada(Library("library_images", images) + Tail()));
  ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(PaletteNames(*Scene().texturePalette),
            (std::vector<std::string>{"DefaultTexture", "m.a", "m.b", "m.c", "m.d", "m.e", "m.f"}));
  // The message quotes the link as it was written, with its escape undecoded, so that it can be
  // found in the document.
  EXPECT_EQ(run.err, "w3dconv: model.dae: image \"m.g\": cannot load plank%00s.png; left out\n");
}

TEST_F(ColladaDocumentTest, TheUnitScalesTheVisualScene) {
  const struct {
    std::string asset;
    // The expected length of the scene node's axes, which is the unit's size in metres where that
    // can be used.
    F32 scale;
  } cases[] = {
      {"<asset><unit meter=\"0.0254\" name=\"inch\"/></asset>", 0.0254f},
      {"<asset><unit meter=\"2\"/></asset>", 2.0f},
      {"<asset><unit/></asset>", 1.0f},  // unit 0: too small to scale by
      {"<asset/>", 1.0f},
      {"", 1.0f},
  };
  for (const auto& c : cases) {
    // A new converter for each case, so that no record or scene of the previous case is checked by
    // mistake.
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(Collada(c.asset + Tail()));
    ASSERT_EQ(run.result, IFX_SUCCESS) << run.err;
    Vector3 lengths;
    // The scale sits in the matrix of the visual scene's own node, above all nodes of the
    // document, so its axis lengths are the scale itself.
    Node("m.scene").matrix.GetAxisLengths(lengths);
    EXPECT_FLOAT_EQ(lengths.x, c.scale) << c.asset;
    EXPECT_FLOAT_EQ(lengths.z, c.scale) << c.asset;
  }
  // Still the converter of the last case, which had no asset element: the unit is then one metre.
  EXPECT_EQ(converter->unitMeter, 1.0);
  converter = std::make_unique<RecordingConverter>();
  RunModel(Collada("<asset><unit/></asset>" + Tail()));
  // The converter is told the unit as read, 0 for a missing meter attribute, although the scene
  // itself was scaled by 1.
  EXPECT_EQ(converter->unitMeter, 0.0);
}

// Column 30 follows from the text: "<COLLADA>" has 9 characters and "<library_geometries>" 20, so
// the wrong end tag begins at the 30th. The second case shows that the top-level name, unlike the
// ids, is compared with its case.
TEST_F(ColladaDocumentTest, DocumentsThatCannotBeReadFailTheModel) {
  const struct {
    std::string content;
    std::string line;
  } cases[] = {
      {"<COLLADA><library_geometries></COLLADA>",
       "cannot read the COLLADA document: not well-formed XML (line 1, column 30: Error reading end tag.)"},
      {"<collada/>", "cannot read the COLLADA document: its top-level element is not \"COLLADA\""},
      {"", "cannot read the COLLADA document: empty document"},
  };
  for (const auto& c : cases) {
    converter = std::make_unique<RecordingConverter>();
    const ConversionRun run = RunModel(c.content);
    EXPECT_EQ(run.result, IFX_E_GENERAL);
    EXPECT_EQ(run.err, "w3dconv: model.dae: " + c.line + "\n");
    EXPECT_EQ(KmlTestEngine::writes, 0);
  }
}

// ---------------------------------------------------------------------------
// An unpacked archive

class ArchiveTest : public KmlReaderTest {
 protected:
  void SetUp() override {
    // Two folders deep, so that "../x.dae" and "../../x.dae" both stay inside the test's own
    // folder and both lead to files that exist.
    root = Folder() / "unpacked" / "archive";
    converter->archiveFolder = root;
    fs::create_directories(root / "models");
    // A readable model just outside the archive, that must never be read.
    WriteText(Folder() / "unpacked" / "x.dae", Collada(Tail()));
    WriteText(Folder() / "x.dae", Collada(Tail()));
    // The picture lies both outside and inside the archive, so that the path decides whether it is
    // loaded.
    fs::copy_file(SourceFolder() / "examples" / "planks.png", Folder() / "planks.png");
    fs::copy_file(SourceFolder() / "examples" / "planks.png", root / "planks.png");
  }
  // The KML file lies at the root of the archive, so a model's link is resolved from there, while
  // image paths start from the COLLADA document's folder.
  ConversionRun RunArchive(const std::string& kml) {
    WriteText(root / "doc.kml", kml);
    return RunConverter(*converter, root / "doc.kml");
  }
  fs::path root;
};

TEST_F(ArchiveTest, LinksOutOfTheArchiveAreNotOpened) {
  // Every target exists and is readable, so a failing run shows the link being refused and not a
  // file being missing.
  const std::string outside = (Folder() / "x.dae").string();
  for (const std::string& href : {std::string("../../x.dae"), std::string("..\\x.dae"), outside,
                                  std::string("models/../../x.dae")}) {
    converter = std::make_unique<RecordingConverter>();
    // A new converter does not know the archive, so the folder has to be set again after each
    // replacement. Without it the links would not be held to the archive.
    converter->archiveFolder = root;
    const ConversionRun run = RunArchive(OneModelKml("m", href));
    EXPECT_EQ(run.result, IFX_E_GENERAL) << href;
    // Only the link "..\x.dae" is shown differently from how it was written, with a forward slash;
    // the condition picks out that case.
    EXPECT_EQ(run.err, "w3dconv: " + (href[0] == '.' && href[1] == '.' && href[2] == '\\' ? "../x.dae" : href) +
                           ": the link leads out of the archive; not opened\n");
    EXPECT_FALSE(Node("m.n").found) << href;
    EXPECT_EQ(KmlTestEngine::writes, 0);
  }
  WriteText(root / "models" / "in.dae", Collada(Tail()));
  converter = std::make_unique<RecordingConverter>();
  converter->archiveFolder = root;
  // Climbing is allowed as long as the path ends inside: this one leaves "models" and enters it
  // again, with mixed separators.
  const ConversionRun run = RunArchive(OneModelKml("m", "models/../models\\in.dae"));
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_TRUE(Node("m.n").found);
}

TEST_F(ArchiveTest, ImagesOutOfTheArchiveAreLeftOut) {
  const std::string outside = (Folder() / "planks.png").string();
  // From "models", "../../planks.png" ends one folder above the root, and "../planks.png" is the
  // copy in the root itself.
  const std::string images = "<image id=\"a\"><init_from>../../planks.png</init_from></image>"
                             "<image id=\"b\"><init_from>" + outside + "</init_from></image>"
                             "<image id=\"c\"><init_from>../planks.png</init_from></image>";
  WriteText(root / "models" / "m.dae", Collada(Library("library_images", images) + Tail()));
  const ConversionRun run = RunArchive(OneModelKml("m", "models/m.dae"));
  // An image that leads out costs only that image; a model's link that does so fails the run.
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  EXPECT_EQ(run.err, "w3dconv: models/m.dae: image \"m.a\": the path ../../planks.png leads out of the archive; "
                     "left out\nw3dconv: models/m.dae: image \"m.b\": the path " + outside +
                     " leads out of the archive; left out\n");
  ASSERT_EQ(converter->textures.size(), 1u);
  EXPECT_EQ(converter->textures[0].name, "m.c");
}

TEST_F(ArchiveTest, TheResourceMapNamesTheFilesOfTheDocumentsPaths) {
  fs::create_directories(root / "photos");
  // Only the target of the first alias exists. Nothing lies at "files/Wood.jpg" or
  // "photos/other.png", so a texture for "mapped" proves that the map was used and that the first
  // of two aliases for one source wins.
  fs::copy_file(root / "planks.png", root / "photos" / "wood.png");
  // "away" is written with backslashes and its alias with slashes, and they still match. "plain"
  // has no alias and keeps its own path.
  const std::string images = "<image id=\"a\" name=\"mapped\"><init_from>../files/Wood.jpg</init_from></image>"
                             "<image id=\"b\" name=\"away\"><init_from>..\\files\\away.jpg</init_from></image>"
                             "<image id=\"c\" name=\"plain\"><init_from>../planks.png</init_from></image>";
  WriteText(root / "models" / "m.dae", Collada(Library("library_images", images) + Tail()));
  const ConversionRun run = RunArchive(
      "<kml><Model id=\"m\"><Link><href>models/m.dae</href></Link><ResourceMap>"
      "<Alias><targetHref>../photos/wood.png</targetHref><sourceHref>../files/Wood.jpg</sourceHref></Alias>"
      "<Alias><targetHref>../photos/other.png</targetHref><sourceHref>../files/Wood.jpg</sourceHref></Alias>"
      "<Alias><targetHref>../../../planks.png</targetHref><sourceHref>../files/away.jpg</sourceHref></Alias>"
      "</ResourceMap></Model></kml>");
  EXPECT_EQ(run.result, IFX_SUCCESS) << run.err;
  ASSERT_EQ(converter->textures.size(), 2u);
  EXPECT_EQ(converter->textures[0].name, "m.mapped");
  EXPECT_EQ(converter->textures[1].name, "m.plain");
  // The archive rule is applied to the path after mapping, so the message names the alias's target
  // and not the harmless path in the document. That target exists outside the archive.
  EXPECT_EQ(run.err, "w3dconv: models/m.dae: image \"m.away\": the path ../../../planks.png leads out of the "
                     "archive; left out\n");
}

}  // namespace

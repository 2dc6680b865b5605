// The scene dump of -D: its text for a whole scene and for an empty one,
// names as they stand, and its file beside the output, which never changes
// the W3D file and never stops a conversion.

#include "SceneDebugDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "AuthorBone.h"
#include "FileTestKit.h"
#include "IFXLightResource.h"
#include "IFXNode.h"
#include "IFXPtr.h"
#include "IFXShaderLitTexture.h"
#include "Matrix4x4.h"
#include "SceneBuilder.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "Vector4.h"

namespace fs = std::filesystem;

namespace {

// The golden texts are written with "\t" for a tab.
std::string Tabs(std::string text) {
  // Each hit of the two characters backslash and t becomes one tab, so the text shrinks by one and
  // the search goes on at the character after that tab. The golden texts are raw strings, where
  // the compiler leaves such a pair as it is.
  for (std::size_t at = text.find("\\t"); at != std::string::npos; at = text.find("\\t", at + 1)) {
    text.replace(at, 2, "\t");
  }
  return text;
}

// The second line holds the local time: it must look like asctime's text and
// is then masked.
std::string MaskTime(const std::string& dump) {
  // With fewer than two line ends there is no complete second line. The dump then goes back
  // unmasked, and the caller's comparison fails showing the whole text.
  const std::size_t first = dump.find('\n');
  const std::size_t second = first == std::string::npos ? first : dump.find('\n', first + 1);
  if (second == std::string::npos) return dump;
  const std::string line = dump.substr(first + 1, second - first - 1);
  // asctime pads a one-digit day with a space, so the day is matched as a space or digit followed
  // by a digit: both " 5" and "15" pass.
  static const std::regex kAsctime(R"(Dumped at:  [A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4})");
  // A non-fatal check: a badly formed time is reported with the line itself, and the masking still
  // goes on, so the rest of the dump is compared too.
  EXPECT_TRUE(std::regex_match(line, kAsctime)) << line;
  // The first part keeps its line end and the last part starts with the one that closed the time
  // line, so the masked dump has as many lines as before.
  return dump.substr(0, first + 1) + "Dumped at:  <time>" + dump.substr(second);
}

// Replaces every mark in the text. The search goes on behind the inserted value, so a value that
// contains the mark is not expanded again. The mark must not be empty, since an empty one is found
// at every position.
std::string Substitute(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
  return text;
}

// Writes an uncompressed true-colour TGA in which every pixel byte is 0x40. Width and height go
// into the low bytes of their 16-bit header fields and the high bytes stay 0, which is why U8 is
// wide enough and 255 is the largest side.
void WriteTga(const fs::path& path, U8 width, U8 height, U8 bits) {
  // The 18 header bytes come from an initializer list, because a string literal would end at its
  // first zero. Byte 2 is the image type, bytes 12 and 14 the size, byte 16 the bits per pixel,
  // and byte 17 the number of alpha bits: 8 for a 32-bit image, otherwise 0.
  std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(width), 0, static_cast<char>(height), 0,
                       static_cast<char>(bits), static_cast<char>(bits == 32 ? 8 : 0)};
  // Multiplying before dividing by 8 keeps the count exact: 2 x 1 at 24 bits gives 6 bytes, 1 x 2
  // at 32 bits gives 8.
  bytes.append(static_cast<std::size_t>(width) * height * bits / 8, '\x40');
  WriteFile(path, bytes);
}

// A spot light with a point light below it, a view, a model over a two-bone
// skinned triangle played by a motion, a textured and a material-only
// shader, and two textures.
constexpr const char* kScene = R"(brxfile { 1 0 }
texture { "Red" "red.tga" }
texture { "Glass" "glass.tga" }
material { "Painted" color { 0.5 0.5 0.5 } 1 color { 1 0 0 } 1 color { 0.25 0.25 0.25 } 1 0.5 1 color { 0 0 0 }
  "Red" 0.75 "" 0 "" 0 "" 0 "" 0 }
material { "Plain" color { 0 0 0 } 1 color { 0 0 1 } 1 color { 0 0 0 } 1 0 1 color { 0.5 0 0 }
  "" 0 "" 0 "" 0 "" 0 "" 0 }
geometry { "Arm" skeleton [2] {
    bone { "Upper" "<NULL>" 2 point3 { 0 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } }
    bone { "Lower" "Upper" 1 point3 { 2 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } } }
  meshgroup [1] { mesh { meshformat { 1 0 0 0 0 3 1 0 0 1 } facepositions [1] { 0 1 2 }
    facetexcoords [1] { 0 0 0 } facematerials [1] { 0 }
    positions [3] { point3 { 0 0 0 } point3 { 1 0 0 } point3 { 0 1 0 } }
    normals [1] { point3 { 0 0 1 } }
    vertexweights [3] { weights [1] { weight { 0 1 } } weights [1] { weight { 0 1 } }
      weights [2] { weight { 0 0.5 } weight { 1 0.5 } } } } } }
motion { "Wave" trackarray [1] { track { "Lower" keys [2] {
  key { 0 point3 { 2 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } }
  key { 1 point3 { 2 0 0 } quat { 0 0 1 0 } point3 { 1 1 1 } } } } } }
light { "Spot" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 5 } }
  "spot" color { 1 1 0.5 } point3 { 1 0.5 0.25 } 30 }
light { "Bulb" "Spot" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 1 2 3 } }
  "point" color { 0.25 0.5 1 } point3 { 2 0 0 } 0 }
camera { "Eye" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 10 } }
  "perspective" 45 2 500 color { 0.25 0.5 0.75 } 0 color { 0 0 0 } "linear" 1 2 }
model { "Body" "<NULL>" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 0 0 0 } }
  "Arm" materialarray [1] { "Painted" } "" "Wave" }
)";

// The first three lines of a matrix without rotation or scale.
const std::string kIdentityRows =
    "\\t\\t(  1.000000,    0.000000,    0.000000,    0.000000)\n"
    "\\t\\t(  0.000000,    1.000000,    0.000000,    0.000000)\n"
    "\\t\\t(  0.000000,    0.000000,    1.000000,    0.000000)\n";

// Worked out from the dump's formats: entry 0 of every palette is its
// default entry; the light resources keep their default attribute bits
// (enabled, specular); the model node stands at the file's matrix because
// the motion does not drive the top bone; the bones' rotations are the
// conjugates of the file's quats (so their zeros are negative); the sphere is
// the triangle's: centre (0.5, 0.5, 0), radius sqrt(0.5); a lone triangle is
// one resolution step without face updates; the key of a half turn about z
// shows 180 x f32(pi) / 3.1416 = 179.999584 degrees.
const std::string kGolden = Tabs(std::string(R"(Debug Info for @OUT@
Dumped at:  <time>


*****************
Node Palette
*****************
\t*** Entry 0:  Index: 0   Name:World
)") + kIdentityRows + R"(\t\t(  0.000000,    0.000000,    0.000000,    1.000000)
\t-----------------------
\t*** Entry 1:  Index: 1   Name:Spot    NodeType:  Light   PaletteID:  1
)" + kIdentityRows + R"(\t\t(  0.000000,    0.000000,    5.000000,    1.000000)
\t-----------------------
\t*** Entry 2:  Index: 2   Name:Bulb    NodeType:  Light   PaletteID:  2
)" + kIdentityRows + R"(\t\t(  1.000000,    2.000000,    3.000000,    1.000000)
\t-----------------------
\t*** Entry 3:  Index: 3   Name:Eye    NodeType:  View (camera)
\t\tView Parameters:  Perspective view, field of view 45.000000 degrees
\t\t\tOffset:  X=0.000000, Y=0.000000; Size:  X=1.000000, Y=1.000000
\t\t\tNear Clip:  2.000000;  Far Clip:  500.000000
\t\t\tClear State:  BufferColor=True, BufferDepth=True
\t\t\tBuffer Color = (  0.250000,    0.500000,    0.750000,    0.000000)
\t\t\tBuffer Accumulator = (  0.000000,    0.000000,    0.000000,    0.000000)
\t\t\tBuffer Depth = 1.000000, Buffer Stencil = 0.000000
)" + kIdentityRows + R"(\t\t(  0.000000,    0.000000,   10.000000,    1.000000)
\t-----------------------
\t*** Entry 4:  Index: 4   Name:Body    NodeType:  Model   PaletteID:  1   StyleID:  1
\t\tModifier Param Chain:  MRM_Modifier, Skeleton (Wave)
)" + kIdentityRows + R"(\t\t(  0.000000,    0.000000,    0.000000,    1.000000)
\t-----------------------

\t*****************
\tHierarchy display
\t*****************
\t   World
\t      Spot
\t         Bulb
\t      Eye
\t      Body


*****************
Light Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultLight
\t\tLight Resource:
\t\t\t-- Point light
\t\t\tR: 0.750000, G: 0.750000, B: 0.750000, Alpha ignored
\t\t\tAttenuation:  Const = 1.000000, Linear = 0.000000, Quadradic = 0.000000
\t\t\tAttributes: Enabled Specular
\t-----------------------
\t*** Entry 1:  Index: 1\t  Name:Spot
\t\tLight Resource:
\t\t\t-- Spot light
\t\t\tR: 1.000000, G: 1.000000, B: 0.500000, Alpha ignored
\t\t\tAttenuation:  Const = 1.000000, Linear = 0.500000, Quadradic = 0.250000
\t\t\tSpot Angle:  30.000000
\t\t\tAttributes: Enabled Specular
\t-----------------------
\t*** Entry 2:  Index: 2\t  Name:Bulb
\t\tLight Resource:
\t\t\t-- Point light
\t\t\tR: 0.250000, G: 0.500000, B: 1.000000, Alpha ignored
\t\t\tAttenuation:  Const = 2.000000, Linear = 0.000000, Quadradic = 0.000000
\t\t\tAttributes: Enabled Specular
\t-----------------------

*****************
Model Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultModel

\t-------------------------------------------------------
\t*** Entry 1:  Index: 1\t  Name:Arm
\t\tModel Resource
\t\t\tThis IFXMeshGroup contains 1 IFXMesh(es) and 1 Update records.
\t\t\tMesh statistics:
\t\t\t\t0:  Faces:  1  Verts: 3  Res Changes: 1  Face Updates: 0
\t\tBounding Sphere at 0.500000, 0.500000, 0.000000, radius 0.707107
\t\tModifier Chain:  MRM_Modifier
Skeleton Bone 0
Bone Name: Upper
Parent ID: -1
Bone Length: F32: 2.000000
Bone Disp: X: 0.000000, Y: 0.000000, Z: 0.000000
Bone Rotation: Quat: 1.000000, -0.000000, -0.000000, -0.000000 (X: 0.000000, Y:-0.000000, Z:0.000000)

Skeleton Bone 1
Bone Name: Lower
Parent ID: 0
Bone Length: F32: 1.000000
Bone Disp: X: 2.000000, Y: 0.000000, Z: 0.000000
Bone Rotation: Quat: 1.000000, -0.000000, -0.000000, -0.000000 (X: 0.000000, Y:-0.000000, Z:0.000000)

Weight Data:
\tMesh 0:  TotalWeights = 4
, Skeleton
\t\t*****************
\t\tStyle Palette
\t\t*****************
\t\t*** Entry 0:  Index: 0\t  Name:default
\t\t\t0:  ShaderID: 0
\t\t*** Entry 1:  Index: 1\t  Name:Body
\t\t\t0:  ShaderID: 1

\t-------------------------------------------------------

*****************
Shader Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultShader
\t\tShader Properties
\t\t\tEnabled Channels:  Material  Base
\t\t\tMaterial ID:  0
\t\t\tBase ID:  0    Base (Diffuse) Intensity: 1.000000
\t\t\t\tBlend Function:  Multiply,  Blend Source:  Constant
\t\t\t\tTexture Mode:  None, Blend Constant: 0.500000
\t-----------------------
\t*** Entry 1:  Index: 1\t  Name:Painted
\t\tShader Properties
\t\t\tEnabled Channels:  Material  Base
\t\t\tMaterial ID:  1
\t\t\tBase ID:  1    Base (Diffuse) Intensity: 1.000000
\t\t\t\tBlend Function:  Multiply,  Blend Source:  Constant
\t\t\t\tTexture Mode:  None, Blend Constant: 0.750000
\t-----------------------
\t*** Entry 2:  Index: 2\t  Name:Plain
\t\tShader Properties
\t\t\tEnabled Channels:  Material
\t\t\tMaterial ID:  2
\t-----------------------

*****************
Material Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultMaterial
\t\tMaterial Resource:
\t\t\tAmbient:  0.250000 0.250000 0.250000    Diffuse:  0.500000 0.500000 0.500000
\t\t\tSpecular:  1.000000 1.000000 1.000000    Emission:  0.000000 0.000000 0.000000
\t\t\tOpacity:  1.000000    Transparent    Reflectivity:  0.000000

\t-----------------------
\t*** Entry 1:  Index: 1\t  Name:Paintedmat
\t\tMaterial Resource:
\t\t\tAmbient:  0.500000 0.500000 0.500000    Diffuse:  1.000000 0.000000 0.000000
\t\t\tSpecular:  0.250000 0.250000 0.250000    Emission:  0.000000 0.000000 0.000000
\t\t\tOpacity:  1.000000    Transparent    Reflectivity:  0.500000

\t-----------------------
\t*** Entry 2:  Index: 2\t  Name:Plainmat
\t\tMaterial Resource:
\t\t\tAmbient:  0.000000 0.000000 0.000000    Diffuse:  0.000000 0.000000 1.000000
\t\t\tSpecular:  0.000000 0.000000 0.000000    Emission:  0.500000 0.000000 0.000000
\t\t\tOpacity:  1.000000    Transparent    Reflectivity:  0.000000

\t-----------------------
\t*** Entry 3:  Index: 3\t  Name:Default Layer Material
\t\tMaterial Resource:
\t\t\tAmbient:  0.000000 0.000000 0.000000    Diffuse:  0.000000 0.000000 0.000000
\t\t\tSpecular:  0.000000 0.000000 0.000000    Emission:  1.000000 1.000000 1.000000
\t\t\tOpacity:  1.000000    Transparent    Reflectivity:  0.000000

\t-----------------------

*****************
Texture Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultTexture
\t*** Entry 1:  Index: 1\t  Name:Red
\t\tWidth:  2, Height: 1,  Format:  24-bit RGB
\t*** Entry 2:  Index: 2\t  Name:Glass
\t\tWidth:  1, Height: 2,  Format:  32-bit RGBA

*****************
Motion Palette
*****************
    ********************************************************
    ********************************************************
\t*** Entry 0:  Index: 0\t  Name:DefaultIFXMotion
Dumping IFXMotion Object with 0 Tracks.
    ********************************************************
    ********************************************************
\t*** Entry 1:  Index: 1\t  Name:Wave
Dumping IFXMotion Object with 1 Tracks.
Track: Lower
\tKeyFrame Time: 0.000000 POSITION:X: 2.000000, Y: 0.000000, Z: 0.000000 ROTATION: Quat: 1.000000, -0.000000, -0.000000, -0.000000 (X: 0.000000, Y:-0.000000, Z:0.000000)
\t\tSCALE:X: 1.000000, Y: 1.000000, Z: 1.000000
\tKeyFrame Time: 1.000000 POSITION:X: 2.000000, Y: 0.000000, Z: 0.000000 ROTATION: Quat: 0.000000, -0.000000, -0.000000, -1.000000 (X: 0.000000, Y:-0.000000, Z:179.999584)
\t\tSCALE:X: 1.000000, Y: 1.000000, Z: 1.000000
)");

// Runs the real program on files in a temporary folder. GoogleTest builds a new fixture for each
// test, so each one starts with just the scene and its two textures, and output left by one test
// cannot satisfy another.
class DumpedConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Here() / "scene.brx", kScene);
    // The two images differ in width, height and depth, so a dump that swapped the sides or mixed
    // up the textures would not match the golden lines "Width:  2, Height: 1" with 24 bits and
    // "Width:  1, Height: 2" with 32 bits.
    WriteTga(Here() / "red.tga", 2, 1, 24);
    WriteTga(Here() / "glass.tga", 1, 2, 32);
  }
  const fs::path& Here() const { return m_folder.Path(); }

  TempTestFolder m_folder;
};

TEST_F(DumpedConversion, TheDumpListsEveryPaletteWithItsEntries) {
  // The command line and the texture names inside the scene are relative, so the current folder
  // has to be the test folder while the program runs.
  ScopedCurrentFolder current(Here());
  const ProgramRun run = RunW3dconv("scene.brx scene.w3d -D");
  // Checked first and fatally: without a finished conversion the comparison below would only show
  // a confusing difference, while the program's own output tells the cause.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string dump = ReadFile(Here() / "scene.w3d.DebugInfo.txt");
  // The arguments name the output as "scene.w3d", yet the dump's title is expected to show the
  // full path. That path changes with the temporary folder, so it is put into the golden text
  // here, just as the time is masked out of the dump.
  EXPECT_EQ(MaskTime(dump), Substitute(kGolden, "@OUT@", (Here() / "scene.w3d").string()));
}

// A 6 x 6 sheet of 72 triangles skinned to two bones, whose motion bends
// and moves them at its first key: many resolution steps, and a first
// measure of the bounding sphere that moves the vertices.
std::string SkinnedSheet() {
  // Builds the sheet as scene text: 7 x 7 = 49 vertices and 6 x 6 squares of two triangles each.
  // All counts are derived from kSide, so changing the side keeps the lists and their stated
  // lengths in step.
  constexpr int kSide = 6;
  std::string positions, weights, faces, corners, materials;
  for (int j = 0; j <= kSide; ++j) {
    for (int i = 0; i <= kSide; ++i) {
      // Vertices stand 0.5 apart, row by row, with i running fastest; the face indices below rely
      // on that order. The height is 0, 0.1 or 0.2, so the sheet is not flat: i = 2, j = 1 gives 2
      // % 3 x 0.1 = 0.2.
      positions += "point3 { " + std::to_string(i * 0.5) + " " + std::to_string(j * 0.5) + " " +
                   std::to_string((i * j) % 3 * 0.1) + " } ";
      // The share of the second bone grows from 0 at the left edge to 1 at the right one.
      const double t = static_cast<double>(i) / kSide;
      // The edge columns name one bone with full weight, so no zero weight is written. Between
      // them the two shares add up to 1: column 2 gets 0.666667 for bone 0 and 0.333333 for bone
      // 1.
      weights += i == 0       ? "weights [1] { weight { 0 1 } } "
                 : i == kSide ? "weights [1] { weight { 1 1 } } "
                              : "weights [2] { weight { 0 " + std::to_string(1 - t) + " } weight { 1 " +
                                    std::to_string(t) + " } } ";
    }
  }
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i < kSide; ++i) {
      // a and b are neighbours in one row, c and d the vertices above them, one row of kSide + 1
      // further on. The first square has a = 0, b = 1, c = 7, d = 8 and gives the faces 0 1 8 and
      // 0 8 7. Both run counter-clockwise seen from +z, in line with the single normal (0, 0, 1).
      const int a = j * (kSide + 1) + i, b = a + 1, c = a + kSide + 1, d = c + 1;
      faces += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " " + std::to_string(a) +
               " " + std::to_string(d) + " " + std::to_string(c) + " ";
      // Each square adds two faces: six texture coordinate indices, three per face, and two
      // material indices. All are 0.
      corners += "0 0 0 0 0 0 ";
      materials += "0 0 ";
    }
  }
  const std::string vertices = std::to_string((kSide + 1) * (kSide + 1));
  const std::string triangles = std::to_string(2 * kSide * kSide);
  // The triangle and vertex counts appear in the mesh format and again as list lengths, from the
  // same two strings. The first keys differ from the rest pose: "Tip" is turned 45 degrees about z
  // (0.3826834 is the sine of 22.5 degrees), and "Root" is moved from (0.25, 0, 0) to (0.5, 0.25,
  // 0) and turned about y. The tracks stand in the opposite order to the bones.
  return "brxfile { 1 0 }\n"
         "geometry { \"Sheet\" skeleton [2] {"
         " bone { \"Root\" \"<NULL>\" 1.5 point3 { 0.25 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } }"
         " bone { \"Tip\" \"Root\" 1.5 point3 { 1.5 0 0 } point3 { 0 0 0 } quat { 0 0 0 1 } } }"
         " meshgroup [1] { mesh { meshformat { " + triangles + " 0 0 0 0 " + vertices + " 1 0 0 1 }"
         " facepositions [" + triangles + "] { " + faces + "} facetexcoords [" + triangles + "] { " + corners +
         "} facematerials [" + triangles + "] { " + materials + "} positions [" + vertices + "] { " + positions +
         "} normals [1] { point3 { 0 0 1 } } vertexweights [" + vertices + "] { " + weights + "} } } }\n"
         "motion { \"Bend\" trackarray [2] { track { \"Tip\" keys [2] {"
         " key { 0.5 point3 { 1.5 0 0 } quat { 0 0 0.3826834 0.9238795 } point3 { 1 1 1 } }"
         " key { 1 point3 { 1.5 0 0 } quat { 0 0 0 1 } point3 { 1 1 1 } } } }"
         " track { \"Root\" keys [1] { key { 0.5 point3 { 0.5 0.25 0 } quat { 0 0.2 0 0.98 } point3 { 1 1 1 } } } } } }\n"
         "model { \"Body\" \"<NULL>\" matrix3 { point3 { 1 0 0 } point3 { 0 1 0 } point3 { 0 0 1 } point3 { 3 0 0 } }"
         " \"Sheet\" materialarray [0] { } \"\" \"Bend\" }\n";
}

// The dump reads the scene at full resolution, leaves it at its lowest and
// measures the bounding spheres before the writer does: the file is the
// same, for the whole scene and for a skinned mesh of many steps.
TEST_F(DumpedConversion, TheW3dFileIsTheSameWithAndWithoutTheDump) {
  ScopedCurrentFolder current(Here());
  WriteFile(Here() / "sheet.brx", SkinnedSheet());
  for (const std::string input : {"scene", "sheet"}) {
    // Both outputs are overwritten on the second pass. A failed run ends the test at once, so
    // files left from the "scene" pass are never compared as if they belonged to "sheet".
    ASSERT_EQ(RunW3dconv(input + ".brx plain.w3d").exitCode, 0) << input;
    // Without -D no dump may appear, not even an empty one.
    EXPECT_FALSE(fs::exists(Here() / "plain.w3d.DebugInfo.txt"));
    ASSERT_EQ(RunW3dconv(input + ".brx dumped.w3d -D").exitCode, 0) << input;
    EXPECT_TRUE(fs::exists(Here() / "dumped.w3d.DebugInfo.txt"));
    const std::string plain = ReadFile(Here() / "plain.w3d");
    // Guards the comparison below: two empty or cut-off files would be equal as well and prove
    // nothing.
    EXPECT_GT(plain.size(), 1000u) << input;
    // Compared with == inside EXPECT_TRUE so that a mismatch reports the input's name instead of
    // printing two binary files.
    EXPECT_TRUE(plain == ReadFile(Here() / "dumped.w3d")) << input;
    // Removed so that the existence check of the next pass can only be met by a dump written in
    // that pass.
    fs::remove(Here() / "dumped.w3d.DebugInfo.txt");
  }
}

// A dump file that cannot be made (a folder stands in its place) silences
// the dump only; a dump made before a write that fails stays.
TEST_F(DumpedConversion, TheDumpNeverDecidesTheConversion) {
  ScopedCurrentFolder current(Here());
  // A folder under the dump's exact name makes opening the dump file fail, even for a user who may
  // write everywhere.
  fs::create_directory(Here() / "blocked.w3d.DebugInfo.txt");
  const ProgramRun blocked = RunW3dconv("scene.brx blocked.w3d -D");
  EXPECT_EQ(blocked.exitCode, 0) << blocked.output;
  // The program must leave the obstacle in place and still write the W3D file.
  EXPECT_TRUE(fs::is_directory(Here() / "blocked.w3d.DebugInfo.txt"));
  EXPECT_FALSE(ReadFile(Here() / "blocked.w3d").empty());
  // The user has to learn that the dump is missing, as the exit code stays 0. The message names
  // the full path and gives the system's reason, here the POSIX text for opening a folder as a
  // file.
  EXPECT_NE(blocked.output.find("w3dconv: cannot write " + (Here() / "blocked.w3d.DebugInfo.txt").string() +
                                ": Is a directory; the conversion goes on without the dump\n"),
            std::string::npos)
      << blocked.output;

  fs::create_directory(Here() / "taken.w3d");  // the output cannot be written
  // The dump's name is the output's with a suffix, so it lies beside the folder "taken.w3d", not
  // inside it, and can be written although the output cannot.
  const ProgramRun failed = RunW3dconv("scene.brx taken.w3d -D");
  EXPECT_EQ(failed.exitCode, 255) << failed.output;
  // rfind with position 0 can match only at the start of the text, which makes it a prefix test;
  // it yields npos when the dump is missing its title.
  EXPECT_EQ(ReadFile(Here() / "taken.w3d.DebugInfo.txt").rfind("Debug Info for ", 0), 0u);
}

// ---------------------------------------------------------------------------
// In the process

class DumpFile : public ::testing::Test {
 protected:
  // Only the base of the dump's name. The tests of this fixture call the dump code directly and
  // write no W3D file there.
  std::string Output() const { return (m_folder.Path() / "out.w3d").string(); }
  std::string Text() const { return ReadFile(Output() + ".DebugInfo.txt"); }
  // The text after the two title lines and their blank line.
  std::string Body() const {
    // The first double line end closes the time line and its blank line. A newline after it stays
    // in the result, because each palette heading begins with one; this is why the expected
    // palette texts start with an empty line. Without a double line end the whole text is
    // returned, so a failed comparison shows what was there.
    const std::string text = Text();
    const std::size_t start = text.find("\n\n");
    return start == std::string::npos ? text : text.substr(start + 2);
  }

  TempTestFolder m_folder;
};

// Every palette's default entry; only the default texture has no property
// block.
TEST_F(DumpFile, AnEmptySceneListsTheDefaultEntries) {
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  // Needed for the expected text, which lists the default material with a reflectivity of 0.
  ASSERT_EQ(builder.ClearDefaultReflectivity(), IFX_SUCCESS);
  // WriteDebugDump looks at this flag itself, so it must be set before the call; the builder
  // starts with it off.
  builder.debugDump = true;
  ASSERT_EQ(builder.WriteDebugDump(Output()), IFX_SUCCESS);
  const std::string expected = Tabs(std::string(R"(
*****************
Node Palette
*****************
\t*** Entry 0:  Index: 0   Name:World
)") + kIdentityRows + R"(\t\t(  0.000000,    0.000000,    0.000000,    1.000000)
\t-----------------------

\t*****************
\tHierarchy display
\t*****************
\t   World


*****************
Light Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultLight
\t\tLight Resource:
\t\t\t-- Point light
\t\t\tR: 0.750000, G: 0.750000, B: 0.750000, Alpha ignored
\t\t\tAttenuation:  Const = 1.000000, Linear = 0.000000, Quadradic = 0.000000
\t\t\tAttributes: Enabled Specular
\t-----------------------

*****************
Model Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultModel

\t-------------------------------------------------------

*****************
Shader Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultShader
\t\tShader Properties
\t\t\tEnabled Channels:  Material  Base
\t\t\tMaterial ID:  0
\t\t\tBase ID:  0    Base (Diffuse) Intensity: 1.000000
\t\t\t\tBlend Function:  Multiply,  Blend Source:  Constant
\t\t\t\tTexture Mode:  None, Blend Constant: 0.500000
\t-----------------------

*****************
Material Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultMaterial
\t\tMaterial Resource:
\t\t\tAmbient:  0.250000 0.250000 0.250000    Diffuse:  0.500000 0.500000 0.500000
\t\t\tSpecular:  1.000000 1.000000 1.000000    Emission:  0.000000 0.000000 0.000000
\t\t\tOpacity:  1.000000    Transparent    Reflectivity:  0.000000

\t-----------------------

*****************
Texture Palette
*****************
\t*** Entry 0:  Index: 0\t  Name:DefaultTexture

*****************
Motion Palette
*****************
    ********************************************************
    ********************************************************
\t*** Entry 0:  Index: 0\t  Name:DefaultIFXMotion
Dumping IFXMotion Object with 0 Tracks.
)");
  // The raw string begins with a line end on purpose: it stands for the newline in front of the
  // first heading, which Body leaves in.
  EXPECT_EQ(Body(), expected);
  // Body cuts the title off, so it is checked here, up to the place where the changing time
  // begins.
  EXPECT_EQ(Text().rfind("Debug Info for " + Output() + "\nDumped at:  ", 0), 0u);
}

TEST_F(DumpFile, WithoutTheSwitchNothingIsWritten) {
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  // A dump that was not asked for counts as success, so a caller can make this call without
  // testing the flag first.
  EXPECT_EQ(builder.WriteDebugDump(Output()), IFX_SUCCESS);
  EXPECT_FALSE(fs::exists(Output() + ".DebugInfo.txt"));
}

// The file name has no length of its own: an output path of more than 1,009
// characters still gets its dump.
TEST_F(DumpFile, ALongOutputPathGetsItsDump) {
  // The path grows by folders of 200 characters, because common file systems allow about 255
  // characters for one name but far more for a whole path. Each step adds 201 characters with the
  // separator, so the loop ends between 1,100 and 1,300 when it starts from a short folder.
  fs::path folder = m_folder.Path();
  while (folder.string().size() < 1100) folder /= std::string(200, 'f');
  // Creates every level of the chain; the dump itself is expected to make only the file.
  fs::create_directories(folder);
  const std::string output = (folder / "out.w3d").string();
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  builder.debugDump = true;
  ASSERT_EQ(builder.WriteDebugDump(output), IFX_SUCCESS);
  // The line end belongs to the prefix: it shows that the title holds the complete path and not
  // just its beginning.
  EXPECT_EQ(ReadFile(output + ".DebugInfo.txt").rfind("Debug Info for " + output + "\n", 0), 0u);
}

// Names go out as the palettes hold them: a '%' stays, and a long name is
// cut to 1023 bytes (a bone's to 254) without splitting a character.
TEST_F(DumpFile, NamesAreWrittenAsTheyStand) {
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  // Used as a printf format, this name would have its parts read as conversions; it comes out
  // unchanged only if it is passed as an argument.
  const std::string percent = "100% %s %d %n";
  // The two-byte character occupies bytes 1022 and 1023, counted from 0. A plain cut after 1023
  // bytes would keep its first half, so the dump has to step back to 1022 bytes.
  const std::string longName = std::string(1022, 'a') + "\xC3\xA9" + std::string(976, 'b');  // 2,000 bytes
  NodeDesc desc;
  // This parent name places both groups directly under the world node, which gives them the
  // six-space indent searched for in the hierarchy below.
  desc.parentName = "<NULL>";
  desc.name = percent;
  ASSERT_EQ(builder.AddGroup(desc), IFX_SUCCESS);
  desc.name = longName;
  ASSERT_EQ(builder.AddGroup(desc), IFX_SUCCESS);
  builder.debugDump = true;
  ASSERT_EQ(builder.WriteDebugDump(Output()), IFX_SUCCESS);
  const std::string text = Text();
  // A group has neither a node type nor a palette ID, so the line ends right after its name. The
  // next check finds the same name in the hierarchy display, which prints it separately.
  EXPECT_NE(text.find("Name:" + percent + "\n"), std::string::npos);
  EXPECT_NE(text.find("\t      " + percent + "\n"), std::string::npos);
  // The line end directly after the last 'a' proves that no stray half of the cut character was
  // written.
  EXPECT_NE(text.find("Name:" + std::string(1022, 'a') + "\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(1023, 'a')), std::string::npos);

  // The bone is dumped on its own, with no model or skeleton around it, so its shorter limit can
  // be tested directly.
  SceneDebugDump dump;
  ASSERT_EQ(dump.Open(Output()), IFX_SUCCESS);
  AuthorBone bone;
  // 251 letters and the '%' fill 252 bytes. The limit of 254 would take two of the euro's three
  // bytes, so the name must end at the '%'.
  const std::string boneName = std::string(251, 'c') + "%\xE2\x82\xAC" + std::string(40, 'd');  // bytes 252-254: a euro
  ASSERT_EQ(bone.name.Assign(boneName.c_str()), IFX_SUCCESS);
  dump.DumpBone(bone);
  // The dump has to be closed before the file is read back, otherwise buffered text could still be
  // missing.
  dump.Close();
  // The parent ID of -1 is the bone's initial value; having it in the search text shows that the
  // output goes on normally after the shortened name.
  EXPECT_NE(Body().find("Bone Name: " + std::string(251, 'c') + "%\nParent ID: -1\n"), std::string::npos);
}

TEST_F(DumpFile, ValuesAndSwitches) {
  SceneDebugDump dump;
  // 0 and 22 lie just outside the accepted numbers at either end. The switches can be used before
  // Open.
  EXPECT_EQ(dump.SetCategory(0, 1), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(dump.SetCategory(22, 1), IFX_E_OUT_OF_RANGE);
  // Must do nothing rather than fail; the text is absent from the expected body below.
  dump.Print("nothing before Open");
  ASSERT_EQ(dump.Open(Output()), IFX_SUCCESS);
  Quaternion identity;
  // W comes first in the output. The identity gives a Y angle of -0.000000, and that sign is part
  // of the expected text.
  dump.PrintQuaternion(identity);
  dump.Print("\n");
  Vector4 v{1.0f, 2.0f, 3.0f, 4.0f};
  dump.PrintVector4(v);
  dump.Print("\n");
  // Tries the limits of the column format: -1.5 is padded to 10 characters, 12345.5 needs 12 and
  // widens its column without being cut, and 1e-7 rounds to 0.000000.
  dump.PrintRow(-1.5f, 12345.5f, 0.0f, 1e-7f);
  dump.Print("\n");
  // Category 5 prints without having been switched on. After it is set to 0 the next line in the
  // same category disappears.
  dump.PrintCategory(5, "category %d\n", 5);
  EXPECT_EQ(dump.SetCategory(5, 0), IFX_SUCCESS);
  dump.PrintCategory(5, "hidden\n");
  // Plain Print follows category 1, so switching that off silences it too. This has to come last,
  // as the earlier lines are separated by Print.
  EXPECT_EQ(dump.SetCategory(1, 0), IFX_SUCCESS);
  dump.Print("hidden\n");
  dump.Close();
  EXPECT_EQ(Body(),
            "Quat: 1.000000, 0.000000, 0.000000, 0.000000 (X: 0.000000, Y:-0.000000, Z:0.000000)\n"
            "W: 1.000000, X: 2.000000, Y: 3.000000, Z: 4.000000\n"
            "( -1.500000,  12345.500000,    0.000000,    0.000000)\n"
            "category 5\n");
}

// Every channel of a shader, in the dump's order, with layer values the
// dump has words for and values it has none for; a shader without channels;
// a light of no known type with every attribute bit.
TEST_F(DumpFile, RareShaderAndLightValues) {
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  IFXPtr<IFXShaderLitTexture> shader;
  ASSERT_EQ(builder.AddShader("S", nullptr, &shader, nullptr), IFX_SUCCESS);
  // The values combine to 0x1F00FF. The eight low bits stand for the eight channels listed in the
  // expected text, and five of the channels carry a high bit of their own as well.
  ASSERT_EQ(shader->SetChannels(0x1 | 0x10002 | 0x4 | 0x8 | 0x80010 | 0x100080 | 0x20020 | 0x40040), IFX_SUCCESS);
  // No material with this ID was added: DumpShader prints the bare number.
  shader->SetMaterialID(7);
  // The rows follow the dump's order of channels. Texture IDs and intensities differ from row to
  // row, so a value read from the wrong channel shows up, and the fractions are exact in binary,
  // so they print without rounding. The last row's function 7 and source 5 have no words.
  const struct {
    U32 channel, texture;
    F32 intensity;
    U32 function, source, mode;
    F32 constant;
  } layers[] = {
      {0x10002, 1, 0.5f, 1, 0, 1, 0.25f},     {0x80010, 3, 0.25f, 3, 1, 3, 0.125f},
      {0x100080, 4, 1.0f, 0, 0, 6, 0.5f},     {0x20020, 2, 0.75f, 2, 1, 5, 0.75f},
      {0x40040, 5, 0.125f, 7, 5, 4, 1.0f},
  };
  // A texture set for a channel also sets blending of its own: the layer
  // values come after every texture.
  for (const auto& layer : layers) {
    ASSERT_EQ(shader->SetTextureID(layer.channel, layer.texture), IFX_SUCCESS);
    ASSERT_EQ(shader->SetIntensity(layer.channel, layer.intensity), IFX_SUCCESS);
  }
  for (const auto& layer : layers) {
    ASSERT_EQ(shader->SetBlendFunction(layer.channel, layer.function), IFX_SUCCESS);
    ASSERT_EQ(shader->SetBlendSource(layer.channel, layer.source), IFX_SUCCESS);
    ASSERT_EQ(shader->SetTextureMode(layer.channel, layer.mode), IFX_SUCCESS);
    ASSERT_EQ(shader->SetBlendConstant(layer.channel, layer.constant), IFX_SUCCESS);
  }
  // The opacity channel is dumped with its texture and intensity only, so no blending is set for
  // it. The bump channel, 0x8, gets no values at all and is expected to show 0 for both.
  ASSERT_EQ(shader->SetTextureID(0x4, 9), IFX_SUCCESS);
  ASSERT_EQ(shader->SetIntensity(0x4, 0.5f), IFX_SUCCESS);
  IFXPtr<IFXLightResource> light;
  ASSERT_EQ(builder.AddLightResource("L", nullptr, &light), IFX_SUCCESS);
  // 7 is a type the dump has no word for, so it prints "Unknown". Colour and attenuation are left
  // alone and appear with their initial values.
  light->SetType(7);
  light->SetAttributes(0x07);

  SceneDebugDump dump;
  ASSERT_EQ(dump.Open(Output()), IFX_SUCCESS);
  dump.DumpShader(shader.Get());
  // The same shader is dumped a second time with its channels cleared: the layer blocks vanish,
  // while the material ID is still printed.
  shader->SetChannels(0);
  dump.DumpShader(shader.Get());
  dump.DumpLight(light.Get());
  dump.Close();
  // For the reflection channel neither the blend words nor their line end are written. The four
  // tabs of that line therefore run into the four of the next one, which gives the eight tabs
  // before "Texture Mode".
  EXPECT_EQ(Body(), Tabs(R"(\t\tShader Properties
\t\t\tEnabled Channels:  Material  Base  Opacity  Bump  Gloss  SpecularLighting  DiffuseLighting  Reflection
\t\t\tMaterial ID:  7
\t\t\tBase ID:  1    Base (Diffuse) Intensity: 0.500000
\t\t\t\tBlend Function:  Add,  Blend Source:  Alpha
\t\t\t\tTexture Mode:  Planar, Blend Constant: 0.250000
\t\t\tOpacity ID:  9    Opacity Intensity:  0.500000
\t\t\tBump ID:  0    Bump Intensity:  0.000000
\t\t\tGlossID:  3    Gloss Intensity:  0.250000
\t\t\t\tBlend Function:  Blend,  Blend Source:  Constant
\t\t\t\tTexture Mode:  Spherical, Blend Constant: 0.125000
\t\t\tSpecular Lighting ID:  4    Specular Lighting Intensity:  1.000000
\t\t\t\tBlend Function:  Replace,  Blend Source:  Alpha
\t\t\t\tTexture Mode:  Specular Lighting, Blend Constant: 0.500000
\t\t\tDiffuse Lighting ID:  2    Diffuse Lighing Intensity:  0.750000
\t\t\t\tBlend Function:  Multiply,  Blend Source:  Constant
\t\t\t\tTexture Mode:  Diffuse Lighting, Blend Constant: 0.750000
\t\t\tReflection ID:  5    Reflection Intensity:  0.125000
\t\t\t\t\t\t\t\tTexture Mode:  Reflection, Blend Constant: 1.000000
\t-----------------------
\t\tShader Properties
\t\t\tEnabled Channels:None
\t\t\tMaterial ID:  7
\t-----------------------
\t\tLight Resource:
\t\t\t-- Unknown
\t\t\tR: 0.750000, G: 0.750000, B: 0.750000, Alpha ignored
\t\t\tAttenuation:  Const = 1.000000, Linear = 0.000000, Quadradic = 0.000000
\t\t\tAttributes: Enabled Specular SpotDecay
\t-----------------------
)"));
}

// With the property switch off, entries show their names only.
TEST_F(DumpFile, ThePropertySwitchHidesTheBlocks) {
  SceneBuilder builder;
  ASSERT_EQ(builder.Initialize(), IFX_SUCCESS);
  SceneDebugDump dump;
  // The dump is opened directly, not through the builder, because the switch must be set between
  // opening and writing.
  ASSERT_EQ(dump.Open(Output()), IFX_SUCCESS);
  ASSERT_EQ(dump.SetCategory(SceneDebugDump::kPropertySwitch, 0), IFX_SUCCESS);
  dump.DumpLightPalette(builder.lightPalette.Get());
  // A null palette writes nothing, not even a heading: the expected text holds the light heading
  // once.
  dump.DumpLightPalette(nullptr);
  dump.Close();
  // The dashed line that closes an entry belongs to the property block, so it is hidden together
  // with it.
  EXPECT_EQ(Body(), Tabs("\n*****************\nLight Palette\n*****************\n"
                         "\\t*** Entry 0:  Index: 0\\t  Name:DefaultLight\n"));
}

}  // namespace

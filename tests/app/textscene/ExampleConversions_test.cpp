// The shipped examples converted by the built program, end to end: the W3D
// file is read back block by block, and every model's CLOD blocks are decoded
// to full resolution and compared with the scene's own triangles, and every
// texture's image with the image file it came from.

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "ClodDecoder.h"
#include "TestPaths.h"
#include "TestProgram.h"
#include "W3dFileReader.h"

namespace example_conversions_test {

namespace fs = std::filesystem;

namespace {

using w3d_test::kTextureContinuationBlock;
using w3d_test::kTextureDeclarationBlock;

constexpr std::uint8_t kJpegColour = 1;

using Point = std::array<F32, 3>;
// A triangle's corners, turned to start at its smallest corner (the winding
// kept).
using Triangle = std::array<Point, 3>;

Triangle Turned(Triangle t) {
  const auto smallest = std::min_element(t.begin(), t.end()) - t.begin();
  std::rotate(t.begin(), t.begin() + smallest, t.end());
  return t;
}

// Triangles of positions (xyz per position) and corner indices, sorted.
std::vector<Triangle> TrianglesOf(const std::vector<F32>& positions, const std::vector<U32>& corners) {
  std::vector<Triangle> triangles;
  for (size_t f = 0; f + 2 < corners.size(); f += 3) {
    Triangle t;
    for (size_t k = 0; k < 3; ++k) {
      for (size_t i = 0; i < 3; ++i) t[k][i] = positions[3 * corners[f + k] + i];
    }
    triangles.push_back(Turned(t));
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

// The example's coordinates are multiples of 0.5: a decoded position within
// the quantisation step rounds onto them.
std::vector<Triangle> DecodedTriangles(const clod_test::DecodedMesh& mesh) {
  std::vector<F32> rounded(mesh.positions.size());
  std::transform(mesh.positions.begin(), mesh.positions.end(), rounded.begin(),
                 [](F32 value) { return std::round(value * 2.0f) / 2.0f; });
  std::vector<U32> corners;
  for (const clod_test::DecodedFace& face : mesh.faces) corners.insert(corners.end(), face.corners, face.corners + 3);
  return TrianglesOf(rounded, corners);
}

F32 LargestRoundingError(const clod_test::DecodedMesh& mesh) {
  F32 largest = 0.0f;
  for (F32 value : mesh.positions) largest = std::max(largest, std::fabs(value - std::round(value * 2.0f) / 2.0f));
  return largest;
}

struct Converted {
  std::vector<w3d_test::W3dBlock> blocks;
  // Per model resource (by name) its CLOD blocks in file order.
  std::map<std::string, std::vector<std::vector<U8>>> clod;
  std::vector<std::string> textures;
  // Per texture the JPEG of its colour part.
  std::map<std::string, std::vector<U8>> jpegs;
};

// Runs the program on the example; the file read back.
Converted Convert(const char* example, const fs::path& output) {
  Converted converted;
  const ProgramRun run =
      RunW3dconv("'" + (SourceFolder() / "examples" / example).string() + "' '" + output.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(w3d_test::ReadW3dBlocks(w3d_test::ReadFileBytes(output.string()), converted.blocks), "");
  for (const w3d_test::W3dBlock& block : converted.blocks) {
    w3d_test::PayloadReader reader(block.payload);
    const std::uint32_t type = block.type;
    if (w3d_test::IsClodBlock(type)) {
      converted.clod[reader.String()].push_back(block.payload);
    } else if (type == kTextureDeclarationBlock) {
      converted.textures.push_back(reader.String());
    } else if (type == kTextureContinuationBlock) {
      const std::string name = reader.String();
      if (reader.U8() == kJpegColour) {
        converted.jpegs[name].assign(block.payload.begin() + static_cast<std::ptrdiff_t>(reader.Position()),
                                     block.payload.end());
      }
    }
  }
  return converted;
}

// Decodes the one model resource of the file to its full resolution.
clod_test::DecodedModel DecodeOnlyModel(const Converted& converted) {
  EXPECT_EQ(converted.clod.size(), 1u);
  if (converted.clod.empty()) return {};
  clod_test::ClodDecoder decoder;
  EXPECT_EQ(decoder.Decode(converted.clod.begin()->second), "");
  EXPECT_EQ(decoder.model.resolution, decoder.model.resolutions) << "not at full resolution";
  return decoder.model;
}

// The mean difference per channel between a texture's JPEG and the image
// file it was made from, rows in the same order; -1 when they differ in size
// or cannot be read. JPEG's losses stay near 5 on the examples, an image
// upside down gives above 20.
double MeanDifference(std::vector<U8> jpeg, const fs::path& image) {
  FIMEMORY* memory = FreeImage_OpenMemory(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  FIBITMAP* decoded = memory ? FreeImage_LoadFromMemory(FIF_JPEG, memory, 0) : nullptr;
  FIBITMAP* source = FreeImage_Load(FreeImage_GetFileType(image.c_str(), 0), image.c_str(), 0);
  double difference = -1.0;
  if (decoded && source && FreeImage_GetWidth(decoded) == FreeImage_GetWidth(source) &&
      FreeImage_GetHeight(decoded) == FreeImage_GetHeight(source)) {
    double sum = 0.0;
    const unsigned width = FreeImage_GetWidth(source), height = FreeImage_GetHeight(source);
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        RGBQUAD a{}, b{};
        FreeImage_GetPixelColor(decoded, x, y, &a);
        FreeImage_GetPixelColor(source, x, y, &b);
        sum += std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) + std::abs(a.rgbBlue - b.rgbBlue);
      }
    }
    difference = sum / (3.0 * width * height);
  }
  if (source) FreeImage_Unload(source);
  if (decoded) FreeImage_Unload(decoded);
  if (memory) FreeImage_CloseMemory(memory);
  return difference;
}

class ExampleConversions : public ::testing::Test {
 protected:
  TempTestFolder m_folder;
};

TEST_F(ExampleConversions, TheCrateComesBackWhole) {
  Converted converted = Convert("crate.brx", m_folder.Path() / "crate.w3d");
  EXPECT_EQ(converted.textures, std::vector<std::string>{"Planks"});
  const double planks = MeanDifference(converted.jpegs["Planks"], SourceFolder() / "examples" / "planks.png");
  EXPECT_GE(planks, 0.0);
  EXPECT_LE(planks, 8.0);
  const clod_test::DecodedModel model = DecodeOnlyModel(converted);
  ASSERT_EQ(model.meshes.size(), 2u) << "a mesh per material: Wood, Stone";
  const std::vector<F32> crate = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1, -1, 2, -1, 1, 2, -1, 1, 2, 1, -1, 2, 1};
  const std::vector<U32> crateFaces = {7, 6, 5, 7, 5, 4, 0, 1, 2, 0, 2, 3, 3, 2, 6, 3, 6, 7,
                                       1, 0, 4, 1, 4, 5, 0, 3, 7, 0, 7, 4, 2, 1, 5, 2, 5, 6};
  const std::vector<F32> floor = {-4, 0, -4, 4, 0, -4, 4, 0, 4, -4, 0, 4};
  EXPECT_EQ(DecodedTriangles(model.meshes[0]), TrianglesOf(crate, crateFaces));
  EXPECT_EQ(DecodedTriangles(model.meshes[1]), TrianglesOf(floor, {3, 2, 1, 3, 1, 0}));
  for (const clod_test::DecodedMesh& mesh : model.meshes) {
    EXPECT_LE(LargestRoundingError(mesh), model.quanta[0]);
    EXPECT_EQ(mesh.layers, 1u);
  }
}

TEST_F(ExampleConversions, ThePyramidComesBackWhole) {
  Converted converted = Convert("pyramid.ktq", m_folder.Path() / "pyramid.w3d");
  EXPECT_EQ(converted.textures, std::vector<std::string>{"checker"});
  const double checker = MeanDifference(converted.jpegs["checker"], SourceFolder() / "examples" / "checker.tga");
  EXPECT_GE(checker, 0.0);
  EXPECT_LE(checker, 8.0);
  const clod_test::DecodedModel model = DecodeOnlyModel(converted);
  ASSERT_EQ(model.meshes.size(), 2u) << "a mesh per material: Stone, Gold";
  const std::vector<F32> pyramid = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1, 0, 1.5f, 0};
  EXPECT_EQ(DecodedTriangles(model.meshes[0]), TrianglesOf(pyramid, {3, 2, 4, 2, 1, 4, 1, 0, 4, 0, 3, 4}));
  EXPECT_EQ(DecodedTriangles(model.meshes[1]), TrianglesOf(pyramid, {0, 1, 2, 0, 2, 3}));
  for (const clod_test::DecodedMesh& mesh : model.meshes) EXPECT_LE(LargestRoundingError(mesh), model.quanta[0]);
}

}  // namespace

}  // namespace example_conversions_test

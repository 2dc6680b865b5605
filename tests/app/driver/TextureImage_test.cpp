#include "TextureImage.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <functional>

#include "DriverTestKit.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// A `width` x `height` bitmap of `bpp` bits where pixel (x, y) (y counted
// from the bottom row) is colour(x, y) = {r, g, b, a}, saved as `format`.
void SaveImage(const fs::path& path, FREE_IMAGE_FORMAT format, unsigned width, unsigned height, unsigned bpp,
               const std::function<std::array<BYTE, 4>(unsigned, unsigned)>& colour) {
  FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp));
  ASSERT_NE(bitmap, nullptr);
  for (unsigned y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x) {
      const std::array<BYTE, 4> c = colour(x, y);
      BYTE* pixel = row + x * (bpp / 8);
      pixel[FI_RGBA_RED] = c[0];
      pixel[FI_RGBA_GREEN] = c[1];
      pixel[FI_RGBA_BLUE] = c[2];
      if (bpp == 32) pixel[FI_RGBA_ALPHA] = c[3];
    }
  }
  ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0)) << path;
  FreeImage_Unload(bitmap);
}

std::array<BYTE, 4> RedAtBottomLeft(unsigned x, unsigned y) {
  if (x == 0 && y == 0) return {255, 0, 0, 255};
  return {static_cast<BYTE>(10 * x), static_cast<BYTE>(20 * y), 200, static_cast<BYTE>(100 + x)};
}

void ExpectEmpty(const TextureImage& image) {
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.height, 0u);
  EXPECT_EQ(image.channels, 0u);
  EXPECT_TRUE(image.pixels.empty());
}

TEST(TextureImage, StartsEmpty) { ExpectEmpty(TextureImage()); }

TEST(TextureImage, OpaqueImagesGiveTightRgbRowsBottomFirst) {
  TempTestFolder temp;
  const fs::path bmp = temp.Path() / "odd.bmp";  // 3 x 3 bytes per row: padded to 12 in the file
  SaveImage(bmp, FIF_BMP, 3, 2, 24, RedAtBottomLeft);
  TextureImage image;
  ASSERT_TRUE(image.Load(bmp.string()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.channels, 3u);
  const std::vector<U8> expected = {255, 0, 0, 10, 0, 200, 20, 0, 200,   // bottom row
                                    0, 20, 200, 10, 20, 200, 20, 20, 200};
  EXPECT_EQ(image.pixels, expected);
}

TEST(TextureImage, TransparencyAloneDecidesOnFourChannels) {
  TempTestFolder temp;
  const fs::path png = temp.Path() / "alpha.png";
  SaveImage(png, FIF_PNG, 2, 2, 32, RedAtBottomLeft);
  TextureImage image;
  ASSERT_TRUE(image.Load(png.string()));
  EXPECT_EQ(image.channels, 4u);
  ASSERT_EQ(image.pixels.size(), 16u);
  EXPECT_EQ((std::vector<U8>(image.pixels.begin(), image.pixels.begin() + 8)),
            (std::vector<U8>{255, 0, 0, 255, 10, 0, 200, 101}));
  // A 24-bit PNG has no transparency: three channels.
  const fs::path opaque = temp.Path() / "opaque.png";
  SaveImage(opaque, FIF_PNG, 2, 2, 24, RedAtBottomLeft);
  ASSERT_TRUE(image.Load(opaque.string()));
  EXPECT_EQ(image.channels, 3u);
  EXPECT_EQ(image.pixels.size(), 12u);
}

TEST(TextureImage, AWrongFolderFallsBackToTheFileNameInTheCurrentFolder) {
  TempTestFolder temp;
  SaveImage(temp.Path() / "wood.bmp", FIF_BMP, 2, 2, 24, RedAtBottomLeft);
  ScopedCurrentFolder current(temp.Path());
  TextureImage image;
  EXPECT_TRUE(image.Load("C:\\maps\\wood.bmp"));
  EXPECT_TRUE(image.Load("/no/such/folder/wood.bmp"));
  EXPECT_EQ(image.pixels.size(), 12u);
  EXPECT_FALSE(image.Load("/no/such/folder/other.bmp"));
  ExpectEmpty(image);  // a failed load leaves nothing of the earlier one
}

TEST(TextureImage, UnreadableFilesLeaveTheImageEmpty) {
  TempTestFolder temp;
  WriteFile(temp.Path() / "garbage.bmp", "not an image at all");  // the name's type fails to decode
  WriteFile(temp.Path() / "garbage.xyz", "not an image at all");  // no type at all
  WriteFile(temp.Path() / "empty.png", "");
  TextureImage image;
  const std::pair<const char*, const char*> cases[] = {
      {"garbage.bmp", "FreeImage cannot decode it"},
      {"garbage.xyz", "FreeImage cannot tell its image type"},
      {"empty.png", "FreeImage cannot decode it"},
      {"missing.png", "No such file or directory"},
  };
  for (const auto& [name, problem] : cases) {
    EXPECT_FALSE(image.Load((temp.Path() / name).string())) << name;
    EXPECT_EQ(image.Problem(), problem) << name;
    ExpectEmpty(image);
  }
  EXPECT_FALSE(image.Load(temp.Path().string()));  // a folder
}

// A wireless bitmap has no signature: its content does not tell the type,
// its name does.
TEST(TextureImage, ANameThatTellsTheTypeIsEnough) {
  TempTestFolder temp;
  // Type 0, header 0, width 2, height 1; one row: white, black.
  const std::string wbmp("\x00\x00\x02\x01\x80", 5);
  WriteFile(temp.Path() / "plain.wbmp", wbmp);
  WriteFile(temp.Path() / "plain.dat", wbmp);
  EXPECT_EQ(FreeImage_GetFileType((temp.Path() / "plain.wbmp").c_str(), 0), FIF_UNKNOWN);
  TextureImage image;
  EXPECT_FALSE(image.Load((temp.Path() / "plain.dat").string()));
  ASSERT_TRUE(image.Load((temp.Path() / "plain.wbmp").string()));
  EXPECT_EQ(image.channels, 3u);
  EXPECT_EQ(image.pixels, (std::vector<U8>{255, 255, 255, 0, 0, 0}));
}

}  // namespace

/*
 * Checks TgaImage against real files: pixels come in red first and bottom row first, unsupported
 * or short files are refused with a reason, and written files read back the same. TgaBytes makes
 * the bytes, the fixture stores them, and Read opens them by path. Several tests reuse one image
 * for successive reads, so they also cover the replacing of old contents.
 */
#include "TgaImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TestPaths.h"
#include "TextSceneTestKit.h"

namespace {

class TgaImageTest : public ::testing::Test {
 protected:
  std::string File(const std::vector<U8>& bytes) {
    // The counter gives each call its own file, image0.tga, image1.tga and so on, so one test can
    // keep several.
    const auto path = m_folder.Path() / ("image" + std::to_string(m_count++) + ".tga");
    WriteBytes(path, bytes);
    return path.string();
  }

  TempTestFolder m_folder;
  int m_count = 0;
};

TEST_F(TgaImageTest, SwapsRedAndBlueInEveryPixel) {
  TgaImage image;
  // The file stores blue first, so 1, 2, 3 must come out as 3, 2, 1.
  ASSERT_TRUE(image.Read(File(TgaBytes(2, 1, 24, {1, 2, 3, 4, 5, 6}))));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.channels, 3u);
  EXPECT_EQ(image.pixels, (std::vector<U8>{3, 2, 1, 6, 5, 4}));

  ASSERT_TRUE(image.Read(File(TgaBytes(1, 1, 32, {10, 20, 30, 40}))));
  EXPECT_EQ(image.channels, 4u);
  // Only the first and third bytes trade places; alpha, 40, stays fourth.
  EXPECT_EQ(image.pixels, (std::vector<U8>{30, 20, 10, 40}));
}

TEST_F(TgaImageTest, SkipsTheImageIdAndTurnsTopRowFirstPicturesOver) {
  TgaImage image;
  // Rows of one pixel: the file's first row is the picture's top.
  ASSERT_TRUE(image.Read(File(TgaBytes(1, 3, 24, {1, 1, 1, 2, 2, 2, 3, 3, 3}, 0x20, 2, 0, {9, 9, 9, 9}))));
  // Descriptor 0x20 marks the top row as stored first, so the rows are reversed. With equal bytes
  // in each pixel the colour swap cannot show, and a 9 would mean the ID was read as pixels.
  EXPECT_EQ(image.pixels, (std::vector<U8>{3, 3, 3, 2, 2, 2, 1, 1, 1}));
  // Bottom row first as stored (descriptor 0), after an ID field.
  ASSERT_TRUE(image.Read(File(TgaBytes(1, 2, 24, {1, 2, 3, 4, 5, 6}, 0, 2, 0, {7}))));
  // If the ID byte were not skipped, the first pixel would be read as 7, 1, 2 and give 2, 1, 7.
  EXPECT_EQ(image.pixels, (std::vector<U8>{3, 2, 1, 6, 5, 4}));
}

TEST_F(TgaImageTest, RefusesWhatItDoesNotReadAndLeavesTheImageEmpty) {
  // Twelve bytes are exactly 2 x 2 pixels of 3 bytes, so the cases that only change the header are
  // not refused for being short.
  const std::vector<U8> pixels(12, 0x55);
  struct Case {
    const char* name;
    std::vector<U8> bytes;
    const char* problem;  // a piece of the reason given
  };
  std::vector<U8> shortHeader = TgaBytes(2, 2, 24, {});
  // One byte less than the 18 of a full header.
  shortHeader.resize(17);
  constexpr const char* kKind = "not an uncompressed true-colour TGA of 24 or 32 bits";
  constexpr const char* kShort = "shorter than its header says";
  // In the ID case, 2 ID bytes and 10 pixel bytes add up to the 12 the picture needs, so a check
  // that forgot the ID would accept it. The 65535 x 65535 case asks for 17179344900 bytes, more
  // than a 32-bit count can hold.
  const Case cases[] = {
      {"run-length encoded", TgaBytes(2, 2, 24, pixels, 0, 10), kKind},
      {"colour-mapped", TgaBytes(2, 2, 24, pixels, 0, 1, 1), kKind},
      {"a colour map on a true-colour image", TgaBytes(2, 2, 24, pixels, 0, 2, 1), kKind},
      {"16 bits per pixel", TgaBytes(2, 2, 16, pixels), kKind},
      {"8 bits per pixel", TgaBytes(2, 2, 8, pixels), kKind},
      {"no width", TgaBytes(0, 2, 24, pixels), "no pixels"},
      {"no height", TgaBytes(2, 0, 24, pixels), "no pixels"},
      {"one pixel byte short", TgaBytes(2, 2, 24, std::vector<U8>(11, 0x55)), kShort},
      {"pixels cut by an ID field", TgaBytes(2, 2, 24, std::vector<U8>(10, 0x55), 0, 2, 0, {1, 2}), kShort},
      {"65535 x 65535 pixels promised by a small file", TgaBytes(65535, 65535, 32, pixels), kShort},
      {"a header cut short", shortHeader, "shorter than a TGA header"},
      {"an empty file", {}, "shorter than a TGA header"},
  };
  for (const Case& c : cases) {
    TgaImage image;
    // Fills the image first, so the checks below show that a failed read clears it.
    ASSERT_TRUE(image.Read(File(TgaBytes(1, 1, 24, {1, 2, 3}))));
    EXPECT_EQ(image.Problem(), "");
    EXPECT_FALSE(image.Read(File(c.bytes))) << c.name;
    EXPECT_NE(image.Problem().find(c.problem), std::string::npos) << c.name << ": " << image.Problem();
    EXPECT_EQ(image.width, 0u) << c.name;
    EXPECT_EQ(image.channels, 0u) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
  TgaImage image;
  EXPECT_FALSE(image.Read((m_folder.Path() / "missing.tga").string()));
  EXPECT_EQ(image.Problem(), "No such file or directory");
  EXPECT_FALSE(image.Read(m_folder.Path().string()));
}

TEST_F(TgaImageTest, WritesWhatItReads) {
  TgaImage image;
  EXPECT_FALSE(image.Allocate(0, 1, 3));
  EXPECT_FALSE(image.Allocate(1, 1, 2));
  EXPECT_FALSE(image.Write((m_folder.Path() / "empty.tga").string()));
  ASSERT_TRUE(image.Allocate(2, 1, 3));
  // The vector must keep the 2 x 1 x 3 = 6 bytes that Allocate set up.
  image.pixels = {1, 2, 3, 4, 5, 6};  // red, green, blue
  const auto path = m_folder.Path() / "written.tga";
  ASSERT_TRUE(image.Write(path.string()));
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses stop this from being parsed as a function declaration.
  const std::vector<U8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Type 2, width 2, height 1, 24 bits, bottom-left origin; blue first.
  EXPECT_EQ(bytes, (std::vector<U8>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 3, 2, 1, 6, 5, 4}));
  TgaImage again;
  ASSERT_TRUE(again.Read(path.string()));
  EXPECT_EQ(again.pixels, image.pixels);
  EXPECT_FALSE(image.Write((m_folder.Path() / "no-folder" / "x.tga").string()));
}

}  // namespace

/*
 * Runs four path-splitting functions over tables of inputs and expected texts, printing the input
 * of a row that fails.
 */
#include "PathParts.h"

#include <gtest/gtest.h>

namespace {

// The last '.' is looked for in the whole path, not just in the file name, so "a.b/scene" gives
// "B/S". No '.' at all gives "XXX", while a '.' at the end gives an empty text. Bytes outside
// ASCII pass through unchanged.
TEST(GetUpperExtension, ThreeCharactersAfterTheLastDotUpperCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"scene.brx", "BRX"},  {"scene.Brx", "BRX"}, {"scene.brxz", "BRX"}, {"scene.br", "BR"},
      {"scene.", ""},        {"scene", "XXX"},     {"-D", "XXX"},         {"a.b/scene", "B/S"},
      {"dir/s.x.kmz", "KMZ"}, {"\xC3\xA9.\xC3\xA9x", "\xC3\xA9X"},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(GetUpperExtension(path), extension) << path;
}

TEST(MakeDefaultOutputName, ReplacesTheExtensionOfTheFileNameOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"scene.brx", "scene.w3d"},
      {"dir/scene.brx", "dir/scene.w3d"},
      {"a.b/scene", "a.b/scene.w3d"},  // the folder's '.' stays
      {"scene", "scene.w3d"},
      {"scene.tar.brx", "scene.tar.w3d"},
      {"/abs/x.y/s.kmz", "/abs/x.y/s.w3d"},
      {"scene.", "scene.w3d"},
      {"", ".w3d"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(MakeDefaultOutputName(input), output) << input;
}

TEST(GetFileNamePart, PrefersTheSlashAndLeavesBareNamesAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b/c\\d", "c\\d"},
      {"C:\\maps\\wood.tga", "wood.tga"},
      {"maps/wood.tga", "wood.tga"},
      {"dir/", ""},
      {"bare.tga", "unchanged"},
      {"", "unchanged"},
  };
  for (const auto& [path, name] : cases) {
    // Preset so that rows without a separator can show the destination left as it was; "dir/" has
    // a separator and gives an empty text.
    std::string destination = "unchanged";
    GetFileNamePart(path, destination);
    EXPECT_EQ(destination, name) << path;
  }
}

// Because the last character goes first, "C:\dir\" is cut as "C:\dir" and the result is one level
// up, "C:\".
TEST(GetFolderPart, DropsTheLastCharacterThenCutsAfterASeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\dir\\scene.brx", "C:\\dir\\"},
      {"C:\\dir\\", "C:\\"},
      {"/home/u/scene.brx", "/home/u/"},
      {"a\\b/c", "a\\b/"},  // '/' first
      {"scene", "scen"},    // no separator: less its last character
      {"a/", "a"},
      {"/", ""},
      {"", ""},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(GetFolderPart(path), folder) << path;
}

}  // namespace

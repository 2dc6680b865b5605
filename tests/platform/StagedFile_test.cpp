#include "StagedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Entries(const fs::path& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

// A new file, a replaced one (its mode kept) and a link's target (the link
// kept): each in place only after the commit, with no other file left.
TEST(StagedFile, TheFileTakesItsPlaceOnlyWhenCommitted) {
  TempTestFolder temp;
  const fs::path file = temp.Path() / "out.obj";
  std::string error;
  ASSERT_TRUE(platform::WriteWholeFile(file, "new", error)) << error;
  EXPECT_EQ(Read(file), "new");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(file), 0666 & ~mask);

  fs::permissions(file, fs::perms(0640));
  {
    platform::StagedFile staged(file);
    ASSERT_TRUE(staged.Open() && staged.Write("replaced") && staged.Close());
    EXPECT_EQ(Read(file), "new");  // not yet
    EXPECT_EQ(Entries(temp.Path()), 2);
    ASSERT_TRUE(staged.Commit());
  }
  EXPECT_EQ(Read(file), "replaced");
  EXPECT_EQ(ModeOf(file), 0640u);

  fs::create_symlink("out.obj", temp.Path() / "link.obj");
  ASSERT_TRUE(platform::WriteWholeFile(temp.Path() / "link.obj", "through", error)) << error;
  EXPECT_TRUE(fs::is_symlink(temp.Path() / "link.obj"));
  EXPECT_EQ(Read(file), "through");
  EXPECT_EQ(Entries(temp.Path()), 2);
}

// Given up before the commit, or failing: the destination stays as it was
// and no temporary file is left; the line names the destination and the
// system's reason.
TEST(StagedFile, FailuresLeaveTheDestinationAsItWas) {
  TempTestFolder temp;
  const fs::path file = temp.Path() / "kept.dae";
  std::string error;
  ASSERT_TRUE(platform::WriteWholeFile(file, "old", error));
  {
    platform::StagedFile staged(file);
    ASSERT_TRUE(staged.Open() && staged.Write("half"));
  }
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(temp.Path()), 1);

  fs::create_directory(temp.Path() / "folder.dae");
  fs::create_symlink("/dev/full", temp.Path() / "full.dae");
  const std::pair<fs::path, std::string> cases[] = {
      {"/dev/full", "No space left on device"},
      {temp.Path() / "full.dae", "No space left on device"},
      {temp.Path() / "missing" / "out.dae", "No such file or directory"},
      {temp.Path() / "folder.dae", "Is a directory"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_FALSE(platform::WriteWholeFile(path, std::string(1 << 16, 'x'), error)) << path;
    EXPECT_EQ(error, "cannot write " + path.string() + ": " + reason);
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(temp.Path() / "full.dae"));
  EXPECT_EQ(Entries(temp.Path()), 3);

  platform::StagedFile unopened(file);
  EXPECT_FALSE(unopened.Write("x"));
  EXPECT_FALSE(unopened.Commit());
  EXPECT_EQ(Read(file), "old");
}

}  // namespace

/*
 * Exercises the platform folder calls on the real file system and checks their effect with
 * std::filesystem and stat. Folders are created and removed under TempTestFolder paths, which
 * keeps the cases apart. Links are planted where a careless call would walk through them, and a
 * second folder outside the tree shows whether it did.
 */
#include "PlatformFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(PlatformFiles, ProgramTempAndCurrentFolders) {
  auto program = platform::ProgramFolder();
  ASSERT_TRUE(program);
  EXPECT_TRUE(fs::is_directory(*program));
  EXPECT_TRUE(platform::TempFolder());
  auto before = platform::CurrentFolder();
  ASSERT_TRUE(before);
  TempTestFolder temp;
  ASSERT_TRUE(platform::SetCurrentFolder(temp.Path()));
  // Both sides are made canonical because the temporary path may itself pass through a link.
  EXPECT_EQ(fs::canonical(*platform::CurrentFolder()), fs::canonical(temp.Path()));
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  EXPECT_TRUE(platform::SetCurrentFolder(*before));
  EXPECT_FALSE(platform::SetCurrentFolder(temp.Path() / "missing"));
}

TEST(PlatformFiles, CreateFolderTreeMakesParentsAndRefusesLinks) {
  TempTestFolder temp;
  EXPECT_TRUE(platform::CreateFolderTree(temp.Path() / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(temp.Path() / "a" / "b" / "c"));
  EXPECT_TRUE(platform::CreateFolderTree(temp.Path() / "a" / "b"));  // already there

  TempTestFolder elsewhere;
  fs::create_directory_symlink(elsewhere.Path(), temp.Path() / "link");
  EXPECT_FALSE(platform::CreateFolderTree(temp.Path() / "link" / "inside"));
  // Looks behind the link by the real path, where a folder made by following it would appear.
  EXPECT_FALSE(fs::exists(elsewhere.Path() / "inside"));
  Touch(temp.Path() / "file");
  EXPECT_FALSE(platform::CreateFolderTree(temp.Path() / "file" / "x"));
}

TEST(PlatformFiles, UniqueFolderIsPrivateAndNew) {
  TempTestFolder temp;
  auto first = platform::CreateUniqueFolder(temp.Path(), "zn5expqyx");
  auto second = platform::CreateUniqueFolder(temp.Path(), "zn5expqyx");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first->filename().string().rfind("zn5expqyx", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(first->c_str(), &info), 0);
  // The mask drops the file type bits of st_mode; 0700 gives access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(platform::CreateUniqueFolder(temp.Path() / "missing", "x"));
}

TEST(PlatformFiles, RemoveFolderTreeNeverFollowsLinks) {
  TempTestFolder temp;
  TempTestFolder outside;
  Touch(outside.Path() / "keep.txt");
  fs::create_directories(temp.Path() / "tree" / "sub" / "deeper");
  Touch(temp.Path() / "tree" / "sub" / "deeper" / "f.txt");
  Touch(temp.Path() / "tree" / "top.txt");
  fs::create_directory_symlink(outside.Path(), temp.Path() / "tree" / "sub" / "dirlink");
  fs::create_symlink(outside.Path() / "keep.txt", temp.Path() / "tree" / "filelink");

  EXPECT_TRUE(platform::RemoveFolderTree(temp.Path() / "tree"));
  // symlink_status looks at the entry itself, so even a dangling link left here would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "tree")));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));

  // A link given as the tree itself is removed as a link.
  fs::create_directory_symlink(outside.Path(), temp.Path() / "toplink");
  EXPECT_TRUE(platform::RemoveFolderTree(temp.Path() / "toplink"));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
  EXPECT_TRUE(platform::RemoveFolderTree(temp.Path() / "never-there"));
}

}  // namespace

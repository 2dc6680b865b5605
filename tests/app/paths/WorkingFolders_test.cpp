/*
 * Exercises the temporary scratch folder with its nested levels, the removal of folder trees and
 * the switching of the current folder, on the real disk. The scratch folder is state shared by the
 * whole process: ScratchFolder makes it under TMPDIR on first use, later calls return the same
 * path, and DeleteScratchFolder ends it. The fixture therefore points TMPDIR at a folder of its
 * own and deletes the scratch folder after each test.
 */
#include "WorkingFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileTestKit.h"
#include "PlatformFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// m_temp is declared before m_tmpdir because the latter is built from its path. The destructor's
// body runs before either member goes, so the scratch folder is deleted while its parent still
// exists, and the next test starts with none.
class ScratchFolderTest : public ::testing::Test {
 protected:
  ScratchFolderTest() : m_tmpdir("TMPDIR", m_temp.Path().string()) {}
  ~ScratchFolderTest() override { DeleteScratchFolder(); }

  TempTestFolder m_temp;
  ScopedEnvironment m_tmpdir;
};

TEST_F(ScratchFolderTest, MadeOnFirstUsePrivateWithItsLevelsAndRemovedWhole) {
  EXPECT_TRUE(ListTree(m_temp.Path()).empty());  // nothing before it is needed
  const auto scratch = ScratchFolder();
  ASSERT_TRUE(scratch);
  EXPECT_EQ(scratch->parent_path(), m_temp.Path());
  // rfind with position 0 tests for a prefix; this one has 9 characters, hence the size check
  // below.
  EXPECT_EQ(scratch->filename().string().rfind("zn5expqyx", 0), 0u);
  EXPECT_GT(scratch->filename().string().size(), 9u);  // a fresh name, never the bare prefix
  struct stat info {};
  ASSERT_EQ(::stat(scratch->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(ScratchFolder(), scratch);  // one per run

  const auto files = KmzFilesFolder();
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, *scratch / "qyxkmzzip" / "files");
  EXPECT_EQ(KmzStagingFolder(), *scratch / "qyxkmzzip");
  {
    ScopedCurrentFolder keep(m_temp.Path());
    ASSERT_TRUE(EnterKmzFilesFolder());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), *files));
    ASSERT_TRUE(EnterKmzStagingFolder());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), *scratch / "qyxkmzzip"));
    ASSERT_TRUE(EnterScratchFolder());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), *scratch));
    // The path is relative, so the file lands in the scratch folder itself and the deletion has
    // more than empty levels to remove.
    WriteFile("doc.kml", "<kml/>");
  }
  EXPECT_TRUE(DeleteScratchFolder());
  EXPECT_TRUE(ListTree(m_temp.Path()).empty());
  EXPECT_TRUE(DeleteScratchFolder());  // nothing left to remove

  const auto next = ScratchFolder();
  ASSERT_TRUE(next);
  EXPECT_TRUE(fs::is_directory(*next));
}

TEST_F(ScratchFolderTest, ALinkPlantedAsALevelIsNeitherUsedNorFollowed) {
  TempTestFolder outside;
  WriteFile(outside.Path() / "keep.txt", "keep");
  const auto scratch = ScratchFolder();
  ASSERT_TRUE(scratch);
  // The link stands where the staging level would be made. The files level lies below it, so both
  // must fail, and nothing may appear in the folder the link points to.
  fs::create_directory_symlink(outside.Path(), *scratch / "qyxkmzzip");
  EXPECT_FALSE(KmzStagingFolder());
  EXPECT_FALSE(KmzFilesFolder());
  EXPECT_FALSE(EnterKmzStagingFolder());
  EXPECT_FALSE(fs::exists(outside.Path() / "files"));
  EXPECT_TRUE(DeleteScratchFolder());
  EXPECT_EQ(ReadFile(outside.Path() / "keep.txt"), "keep");
}

TEST_F(ScratchFolderTest, NoTemporaryFolderMeansNoScratchFolder) {
  ScopedEnvironment missing("TMPDIR", (m_temp.Path() / "missing").string());
  EXPECT_FALSE(ScratchFolder());
  EXPECT_FALSE(EnterScratchFolder());
}

TEST(DeleteFolderTree, RemovesWholeFoldersOnly) {
  TempTestFolder temp;
  const fs::path tree = temp.Path() / "tree";
  fs::create_directories(tree / "a" / "b");
  WriteFile(tree / "top.txt", "1");
  WriteFile(tree / "a" / "mid.txt", "2");
  WriteFile(tree / "a" / "b" / "low.txt", "3");
  TempTestFolder outside;
  WriteFile(outside.Path() / "keep.txt", "keep");
  fs::create_directory_symlink(outside.Path(), tree / "a" / "link");
  EXPECT_TRUE(DeleteFolderTree(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));

  EXPECT_FALSE(DeleteFolderTree(temp.Path() / "missing"));
  WriteFile(temp.Path() / "file.txt", "f");
  EXPECT_FALSE(DeleteFolderTree(temp.Path() / "file.txt"));
  EXPECT_TRUE(fs::exists(temp.Path() / "file.txt"));
  fs::create_directory_symlink(outside.Path(), temp.Path() / "link");
  EXPECT_FALSE(DeleteFolderTree(temp.Path() / "link"));
  // symlink_status looks at the link itself; a plain exists would follow it and answer for the
  // target.
  EXPECT_TRUE(fs::exists(fs::symlink_status(temp.Path() / "link")));
  EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
}

TEST(WorkingFolder, CurrentFolderWithASeparatorAndTheProgramFolder) {
  TempTestFolder temp;
  {
    ScopedCurrentFolder current(temp.Path());
    EXPECT_EQ(GetWorkingFolder(), fs::current_path().string() + "/");
    ASSERT_TRUE(SetWorkingFolder("/"));
    // The separator is added even when the path already ends in one, so the root reads "//".
    EXPECT_EQ(GetWorkingFolder(), "//");
    EXPECT_FALSE(SetWorkingFolder(temp.Path() / "missing"));
    ASSERT_TRUE(EnterProgramFolder());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), *platform::ProgramFolder()));
  }
}

}  // namespace

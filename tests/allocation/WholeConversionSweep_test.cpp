// A whole conversion with one allocation failing, for allocations across the
// run: the kit's hooks, std containers, new and new (std::nothrow). Each run
// must end in a failure result with no output file, or in success with the
// same bytes as a run without failures; never an escaped exception, a crash
// or a leak (the sanitizer build checks the last two).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConversionSweep.h"
#include "FailingNew.h"
#include "PlatformFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Runs at most this many failing conversions, spread evenly over the
// example's allocations: today every one of its 1,250 or so (under a second
// unoptimised), with room for the conversion to grow.
constexpr long kMostRuns = 4000;

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WholeConversionSweep, EveryFailedAllocationEndsInAFailureOrTheSameFile) {
  TempTestFolder folder;
  for (const char* name : {"crate.brx", "planks.png"}) {
    fs::copy_file(SourceFolder() / "examples" / name, folder.Path() / name);
  }
  const fs::path output = folder.Path() / "crate.w3d";
  const allocation_sweep::Arguments arguments{(folder.Path() / "crate.brx").string(), output.string()};
  const long requests = allocation_sweep::CountRequests(arguments);
  ASSERT_GT(requests, 0);
  const std::vector<char> expected = Bytes(output);
  fs::remove(output);

  const long failures = allocation_sweep::FailEach(
      arguments, requests, std::max(1L, requests / kMostRuns), [&](const allocation_sweep::FailedRun& run) {
        EXPECT_FALSE(run.escaped);
        if (run.exitCode == 0) {
          EXPECT_TRUE(Bytes(output) == expected);
        } else {
          EXPECT_FALSE(fs::exists(output));
        }
      });
  EXPECT_GT(failures, 0);
}

// Removing a folder runs in clean-ups that cannot fail (the scratch folder's
// at the end of a run): without memory it leaves the folder, and throws
// nothing.
TEST(WholeConversionSweep, AFolderThatCannotBeRemovedForWantOfMemoryStays) {
  TempTestFolder folder;
  const fs::path tree = folder.Path() / "tree";
  fs::create_directories(tree / "inner");
  std::ofstream(tree / "inner" / "file") << "x";
  bool removed = true;
  {
    FailingNew first(0);
    removed = platform::RemoveFolderTree(tree);
  }
  EXPECT_FALSE(removed);
  EXPECT_TRUE(fs::exists(tree / "inner" / "file"));
  EXPECT_TRUE(platform::RemoveFolderTree(tree));
  EXPECT_FALSE(fs::exists(tree));
}

}  // namespace

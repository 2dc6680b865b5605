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

#include "BRXConverter.h"
#include "ConverterProgram.h"
#include "FailingNew.h"
#include "PlatformFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Runs at most this many failing conversions, spread evenly over the
// example's allocations: today every one of its 1,250 or so (under a second
// unoptimised), with room for the conversion to grow.
constexpr long kMostRuns = 4000;

constexpr ConverterSlot kBrxOnly[] = {{"BRX", "the BRX reader", RunBRXConversion}};
constexpr ConverterTable kTable{kBrxOnly, {"", "no importer", nullptr}};

// The program's arguments, made before any allocation is counted.
struct Arguments {
  std::string input;
  std::string output;
  const char* list[3] = {"w3dconv", input.c_str(), output.c_str()};
};

int Convert(const Arguments& arguments) { return RunConverterProgram(arguments.list, kTable); }

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WholeConversionSweep, EveryFailedAllocationEndsInAFailureOrTheSameFile) {
  TempTestFolder folder;
  for (const char* name : {"crate.brx", "planks.png"}) {
    fs::copy_file(SourceFolder() / "examples" / name, folder.Path() / name);
  }
  const fs::path input = folder.Path() / "crate.brx";
  const fs::path output = folder.Path() / "crate.w3d";
  const Arguments arguments{input.string(), output.string()};

  long requests = 0;
  {
    FailingNew none(-1);
    ASSERT_EQ(Convert(arguments), 0);
    requests = FailingNew::Requests();
  }
  const std::vector<char> expected = Bytes(output);
  fs::remove(output);
  ASSERT_GT(requests, 0);
  const long stride = std::max(1L, requests / kMostRuns);

  long failures = 0;
  for (long failing = 0; failing < requests; failing += stride) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(requests));
    int exitCode = 0;
    bool escaped = false;
    {
      FailingNew one(failing);
      try {
        exitCode = Convert(arguments);
      } catch (...) {
        escaped = true;
      }
    }
    EXPECT_FALSE(escaped);
    if (exitCode == 0) {
      EXPECT_TRUE(Bytes(output) == expected);
    } else {
      ++failures;
      EXPECT_FALSE(fs::exists(output));
    }
    fs::remove(output);
  }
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

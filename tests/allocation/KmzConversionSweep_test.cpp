// A whole conversion to a KMZ package with one allocation failing, for
// allocations across the run (the scene, the documents, the image and the
// archive): each run must end in a failure told on standard error, with no
// package left, or in success with the same entries as a run without
// failures. The archives are compared by their entries, names and contents,
// in order (their dates are fixed, but a byte comparison would hide which
// entry differs).
//
// A failure is told as want of memory, never as a missing value or another
// consequence. The one exception is the progressive-mesh author, whose every
// failure is a general failure.

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConversionSweep.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace kmz_conversion_sweep_test {

// At most this many failing conversions, spread evenly over the run's
// allocations: today every one of its 1,800 or so, with room for the
// conversion to grow.
constexpr long kMostRuns = 4000;

// The archive's entries in order, name and content; empty when it cannot be
// read.
std::vector<std::pair<std::string, std::string>> Entries(const fs::path& archive) {
  std::vector<std::pair<std::string, std::string>> entries;
  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return entries;
  for (int walk = unzGoToFirstFile(zip); walk == UNZ_OK; walk = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      entries.clear();
      break;
    }
    std::string content(info.uncompressed_size, '\0');
    const int read =
        content.empty() ? 0 : unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
    const bool whole = unzCloseCurrentFile(zip) == UNZ_OK && read == static_cast<int>(content.size());
    entries.emplace_back(name, whole ? std::move(content) : std::string("(unreadable)"));
  }
  unzClose(zip);
  return entries;
}

// The program's lines name the want of memory (or the author's general
// failure).
bool TellsWantOfMemory(const std::string& lines) {
  return lines.find("out of memory") != std::string::npos ||
         lines.find("failed with result 0x80000000 (general failure)") != std::string::npos;
}

TEST(KmzConversionSweep, EveryFailedAllocationEndsInAFailureOrTheSameEntries) {
  TempTestFolder folder;
  for (const char* name : {"crate.brx", "planks.png"}) {
    fs::copy_file(SourceFolder() / "examples" / name, folder.Path() / name);
  }
  const fs::path input = folder.Path() / "crate.brx";
  const fs::path output = folder.Path() / "crate.kmz";
  const allocation_sweep::Arguments arguments{input.string(), output.string()};

  const long requests = allocation_sweep::CountRequests(arguments);
  ASSERT_GT(requests, 0);
  const auto expected = Entries(output);
  fs::remove(output);
  ASSERT_EQ(expected.size(), 3u);  // the image, the model, "doc.kml"

  const long failures = allocation_sweep::FailEach(
      arguments, requests, std::max(1L, requests / kMostRuns), [&](const allocation_sweep::FailedRun& run) {
        EXPECT_FALSE(run.escaped);
        if (run.exitCode == 0) {
          EXPECT_TRUE(Entries(output) == expected);
        } else {
          EXPECT_FALSE(fs::exists(output));
          EXPECT_TRUE(TellsWantOfMemory(run.lines)) << run.lines;
        }
      });
  EXPECT_GT(failures, 0);
}

}  // namespace kmz_conversion_sweep_test

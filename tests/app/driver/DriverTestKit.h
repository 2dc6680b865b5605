#pragma once
// Helpers of the driver tests: ZIP archives made to order, and the file
// helpers of the support library.

#include <filesystem>
#include <string>
#include <vector>

#include "FileTestKit.h"

struct ZipEntry {
  enum Kind { kFile, kFolder, kLink };
  std::string name;     // stored as it stands
  std::string content;  // a link's content is its target
  Kind kind = kFile;
  bool unixMade = true;  // attributes in the Unix form, else the DOS one
};
// A sample archive of tests/data/kmz.
std::filesystem::path KmzData(const char* name);

// Writes the archive with every entry deflated.
void WriteZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries);

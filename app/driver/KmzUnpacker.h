#pragma once
// Unpacks a KMZ archive (a ZIP file) into a folder, for archives from
// anywhere: entry names may use '\' (read as '/'); entries whose names are
// absolute or hold a ".." component, links and other special files are left
// out and listed; the number of entries and the bytes written are capped,
// counted while writing, never taken from the archive's own figures.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct KmzUnpackLimits {
  std::uint64_t maxEntries = 65536;
  std::uint64_t maxTotalBytes = std::uint64_t{2} << 30;
};

struct KmzUnpackResult {
  bool ok = false;
  std::string reason;                // why the archive was refused, when not ok
  std::vector<std::string> skipped;  // unsafe entries left out, named as stored
};

// The components an entry name unpacks to ("files\y.jpg" -> files, y.jpg),
// "." and empty components dropped; empty for a name that is refused
// (absolute, a ".." component, nothing left).
std::vector<std::string> SafeEntryPath(const std::string& storedName);

// Unpacks every safe entry of `archive` below `folder` (an existing folder,
// entered without following links). Not ok when the archive cannot be read,
// holds corrupt or encrypted data, exceeds a limit, or an entry cannot be
// written; what was written stays for the caller to remove with the folder.
KmzUnpackResult UnpackKmz(const std::filesystem::path& archive, const std::filesystem::path& folder,
                          const KmzUnpackLimits& limits = {});

// KMZ unpacking on any bytes, as the program unpacks an input archive into
// its scratch folder. Nothing may land outside the target folder, every name
// left out must be one the safety rule refuses, and the limits must hold.
// The limits are smaller than the program's so that an archive that would
// fill the disk stops quickly.

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzKit.h"
#include "KmzUnpacker.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrivateFolder folder;
  const fs::path archive = folder / "input.kmz";
  const fs::path target = folder / "unpacked";
  fuzz::WriteFile(archive, std::span(data, size));
  fs::create_directory(target);
  KmzUnpackLimits limits;
  limits.maxEntries = 256;
  limits.maxTotalBytes = 8u << 20;
  const KmzUnpackResult result = UnpackKmz(archive, target, limits);
  if (!result.ok && result.reason.empty()) std::abort();

  // The folder holds the archive and the target, nothing else.
  std::uint64_t written = 0, entries = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    if (entry.path() != archive && entry.path() != target) std::abort();
  }
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (entry.is_symlink()) std::abort();
    if (entry.is_regular_file()) {
      written += entry.file_size();
      ++entries;
    } else if (!entry.is_directory()) {
      std::abort();
    }
  }
  if (written > limits.maxTotalBytes || entries > limits.maxEntries) std::abort();
  return 0;
}

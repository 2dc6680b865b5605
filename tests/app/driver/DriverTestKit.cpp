/*
 * Builds ZIP archives for the driver tests through minizip, entry by entry in the order given, and
 * locates the sample archives.
 */
#include "DriverTestKit.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include "PlatformFiles.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

fs::path KmzData(const char* name) { return SourceFolder() / "tests" / "data" / "kmz" / name; }

void WriteZip(const fs::path& archive, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr) << archive;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    mode_t mode = S_IFREG | 0644;
    if (entry.kind == ZipEntry::kFolder) mode = S_IFDIR | 0755;
    if (entry.kind == ZipEntry::kLink) mode = S_IFLNK | 0777;
    // The Unix mode sits in the upper 16 bits and carries the file type. The DOS form here has
    // only the folder bit 0x10, so a link written that way loses its kind.
    info.external_fa = entry.unixMade ? static_cast<uLong>(mode) << 16 : (entry.kind == ZipEntry::kFolder ? 0x10 : 0);
    // The high byte names the host system, 3 for Unix, which tells readers the attribute form.
    const uLong madeBy = entry.unixMade ? (3u << 8) | 20 : 20;
    ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                   nullptr, 0, madeBy, 0),
              ZIP_OK);
    if (!entry.content.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

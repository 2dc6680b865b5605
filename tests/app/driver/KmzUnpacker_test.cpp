/*
 * Builds small ZIP archives, unpacks them into a temporary folder and compares the result's flag,
 * reason and skipped names, and the files on disk, with what is expected. The path rules are
 * tested alone first, then through whole archives made by WriteZip, by minizip directly or taken
 * from the sample data. The fixture keeps the archive and the target in separate temporary
 * folders, so a listing of the target's parent shows only what the unpacking made. Unsuitable
 * paths and links are skipped with success, while broken limits, bad data and encryption end in
 * failure with a reason.
 */
#include "KmzUnpacker.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "DriverTestKit.h"
#include "TestPaths.h"

namespace fs = std::filesystem;

namespace {

using Parts = std::vector<std::string>;

// An empty list is the refusal, and also the answer for a name with no parts, such as "./". Dots
// count only as a whole part: "..." and "a..b" stay ordinary names.
TEST(SafeEntryPath, BackslashesBecomeSlashesAndEscapesAreRefused) {
  const std::pair<const char*, Parts> cases[] = {
      {"doc.kml", {"doc.kml"}},
      {"files\\y.jpg", {"files", "y.jpg"}},
      {"files/x.jpg", {"files", "x.jpg"}},
      {"a/./b//c", {"a", "b", "c"}},
      {"...", {"..."}},
      {"a..b/c", {"a..b", "c"}},
      {"../evil", {}},
      {"..\\evil", {}},
      {"files/../../evil", {}},
      {"a/..", {}},
      {"/abs", {}},
      {"\\abs", {}},
      {"./", {}},
      {"", {}},
  };
  for (const auto& [name, parts] : cases) EXPECT_EQ(SafeEntryPath(name), parts) << name;
}

// Unpacks into parent/out, so anything escaping "out" shows in the parent.
class Unpacking : public ::testing::Test {
 protected:
  // Only "out" is made beforehand, so the parent's listing starts from that single folder.
  Unpacking() { fs::create_directory(Out()); }
  fs::path Out() const { return m_parent.Path() / "out"; }
  fs::path Archive() const { return m_archives.Path() / "test.kmz"; }
  KmzUnpackResult Unpack(const KmzUnpackLimits& limits = {}) { return UnpackKmz(Archive(), Out(), limits); }

  TempTestFolder m_parent;
  TempTestFolder m_archives;
};

TEST_F(Unpacking, ACraftedArchiveLeavesOnlyItsSafeEntries) {
  WriteZip(Archive(), {{"doc.kml", "<kml/>"},
                       {"files/x.jpg", "x"},
                       {"../evil", "evil"},
                       {"..\\evil", "evil"},
                       {"/abs", "evil"},
                       {"files\\y.jpg", "y"},
                       {"files/link", "/etc/passwd", ZipEntry::kLink},
                       {"dir/", "", ZipEntry::kFolder},
                       {"dos\\", "", ZipEntry::kFolder, false},
                       {"dos\\readme.txt", "dos", ZipEntry::kFile, false}});
  const KmzUnpackResult result = Unpack();
  EXPECT_TRUE(result.ok) << result.reason;
  // Skipped names keep the archive's spelling and order. The link is listed although its path
  // alone would pass.
  EXPECT_EQ(result.skipped, (Parts{"../evil", "..\\evil", "/abs", "files/link"}));
  EXPECT_EQ(ListTree(m_parent.Path()), (Parts{"out/", "out/dir/", "out/doc.kml", "out/dos/", "out/dos/readme.txt",
                                              "out/files/", "out/files/x.jpg", "out/files/y.jpg"}));
  EXPECT_EQ(ReadFile(Out() / "files" / "y.jpg"), "y");
  EXPECT_EQ(ReadFile(Out() / "doc.kml"), "<kml/>");
}

TEST_F(Unpacking, ALinkAlreadyInTheFolderIsNotFollowed) {
  TempTestFolder outside;
  // Writing files/x.jpg through this link would put x.jpg into the other folder, whose listing
  // must stay empty.
  fs::create_directory_symlink(outside.Path(), Out() / "files");
  WriteZip(Archive(), {{"files/x.jpg", "x"}});
  const KmzUnpackResult result = Unpack();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "cannot make the folder of files/x.jpg");
  EXPECT_TRUE(ListTree(outside.Path()).empty());
}

TEST_F(Unpacking, EntryCountAndBytesAreCapped) {
  WriteZip(Archive(), {{"a", std::string(100, 'a')}, {"b", std::string(100, 'b')}, {"c", std::string(100, 'c')}});
  // Both limits are inclusive: three entries of 100 bytes pass with exactly 3 and 300.
  EXPECT_TRUE(Unpack({3, 300}).ok);
  KmzUnpackResult result = Unpack({2, 1000});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "too many entries");
  // The byte limit covers the sum: a and b use 200 of 250, so c, with another 100, is the one
  // refused.
  result = Unpack({10, 250});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "entry c is too large");
}

// The uncompressed size of the only entry, in its local header (offset 22
// after the signature 0x04034b50) and in the central directory (offset 24
// after 0x02014b50).
void SetDeclaredSize(const fs::path& archive, std::uint32_t size) {
  std::string bytes = ReadFile(archive);
  const size_t local = bytes.find(std::string("PK\x03\x04", 4));
  const size_t central = bytes.find(std::string("PK\x01\x02", 4));
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(local, std::string::npos);
  ASSERT_NE(central, std::string::npos);
  for (int i = 0; i < 4; ++i) {
    // ZIP numbers are little-endian: a size of 10 is stored as the bytes 0A 00 00 00.
    bytes[local + 22 + i] = static_cast<char>(size >> (8 * i));
    bytes[central + 24 + i] = static_cast<char>(size >> (8 * i));
  }
  WriteFile(archive, bytes);
}

TEST_F(Unpacking, AnEntryThatLiesAboutItsSizeFailsAsCorrupt) {
  WriteZip(Archive(), {{"doc.kml", std::string(5000, 'k')}});
  SetDeclaredSize(Archive(), 10);
  // The declared 10 bytes pass the limit of 100, so the failure must come from the 5000 bytes that
  // the data really holds.
  const KmzUnpackResult result = Unpack({10, 100});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "corrupt data in entry doc.kml");
  EXPECT_LE(fs::file_size(Out() / "doc.kml"), 10u);
}

TEST_F(Unpacking, EncryptedEntriesAreRefused) {
  zipFile zip = zipOpen64(Archive().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  const std::string content = "secret";
  // minizip needs the checksum before the data when a password is given, since it goes into the
  // encryption header.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  zip_fileinfo info{};
  ASSERT_EQ(zipOpenNewFileInZip3(zip, "doc.kml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, "pw", crc),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  const KmzUnpackResult result = Unpack();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "encrypted entry doc.kml");
}

TEST_F(Unpacking, SampleArchives) {
  KmzUnpackResult result = UnpackKmz(KmzData("libkml_doc.kmz"), Out());
  EXPECT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(ListTree(Out()), (Parts{"a.kml", "doc.kml"}));
  // Emptied and made again, so the next listing holds nothing of the first sample.
  fs::remove_all(Out());
  fs::create_directory(Out());
  result = UnpackKmz(KmzData("libkml_nokml.kmz"), Out());
  EXPECT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(ListTree(Out()), (Parts{"foo/", "foo/bar/", "foo/bar/bar.txt", "foo/foo.txt", "hi.txt"}));
  for (const char* broken : {"libkml_bad-too-large.kmz", "libkml_overflow_bad_offset.kmz", "libkml_bad-pk-data.kmz"}) {
    result = UnpackKmz(KmzData(broken), Out());
    EXPECT_FALSE(result.ok) << broken;
    EXPECT_FALSE(result.reason.empty()) << broken;
  }
  result = UnpackKmz(m_archives.Path() / "missing.kmz", Out());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, "not a readable ZIP archive");
}

}  // namespace

#pragma once
// The ZIP archive of a KMZ package, written with minizip: files added under
// their entry names, every one deflated at the default level, with the same
// date (1980-01-01 00:00) and no attributes, so that one scene always gives
// the same bytes. An entry name beyond ASCII is marked as UTF-8. An archive
// that is not closed by Close is closed and removed when the object goes;
// only a regular file is removed: a path that is a symbolic link (and what
// it points to) or a device is left as it is.

#include <filesystem>
#include <string>

class KmzArchive {
 public:
  KmzArchive() = default;
  ~KmzArchive() { Discard(); }
  KmzArchive(const KmzArchive&) = delete;
  KmzArchive& operator=(const KmzArchive&) = delete;

  // Creates the archive file (emptied when it exists). False when it cannot
  // be made.
  bool Create(const std::filesystem::path& path);
  bool IsOpen() const { return m_zip != nullptr; }
  // Adds the file's bytes under `entryName`. False when the file cannot be
  // read or the entry not written.
  bool AddFile(const std::string& entryName, const std::filesystem::path& file);
  // Writes the central directory and closes the file; false when that fails,
  // and the archive is then removed.
  bool Close();
  // Closes and removes an archive still open.
  void Discard();

  // The archive's path as Create was given it.
  const std::filesystem::path& Path() const { return m_path; }
  // The system's error number of the first failed step of the archive since
  // Create (reading an added file is not one); 0 when none or when the
  // system gave no reason.
  int SystemError() const { return m_error; }

 private:
  // Keeps errno of a failed archive step; returns `done`.
  bool Kept(bool done);

  void* m_zip = nullptr;
  std::filesystem::path m_path;
  int m_error = 0;
};

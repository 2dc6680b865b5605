#pragma once
// Where tests find the source tree (its tests/data holds the sample files).

#include <filesystem>

std::filesystem::path SourceFolder();

// A fresh, empty folder for one test, removed when the holder goes.
class TempTestFolder {
 public:
  TempTestFolder();
  ~TempTestFolder();
  TempTestFolder(const TempTestFolder&) = delete;
  TempTestFolder& operator=(const TempTestFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

#pragma once
// Where tests find the shared sample files and the source tree.

#include <filesystem>

std::filesystem::path TestDataFolder();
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

#pragma once
// Files, the current folder and environment variables for the length of a
// test.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);
// Every path below `folder`, relative to it, sorted ("files/", "files/x.jpg").
std::vector<std::string> ListTree(const std::filesystem::path& folder);
// Single-quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

// Makes the folder current; the old one comes back.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder);
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path m_old;
};

// Sets an environment variable; the old value (or its absence) comes back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

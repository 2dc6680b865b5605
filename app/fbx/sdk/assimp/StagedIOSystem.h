#pragma once
// The file system the file library's writers see on the write back: every
// file they write is kept in memory until the export has succeeded, and only
// then written out, each through a temporary file beside it that takes its
// place once written and closed (platform::StagedFile). A failed export or a
// failed write (a full disk) leaves no file, new or partial, behind. Files
// the writers read come from the disk.

#include <assimp/DefaultIOSystem.h>
#include <assimp/IOSystem.hpp>

#include <memory>
#include <string>
#include <vector>

// The files written so far, by path, in the order first opened.
class StagedOutputs {
 public:
  struct File {
    std::string path;
    std::string bytes;
  };
  // The file of that path, or a new one; emptied unless `append`.
  File& Begin(const std::string& path, bool append);
  // Writes every file out; false with the first failure's line ("cannot
  // write <path>: <reason>"), and then none of them is in place unless a
  // later rename failed.
  bool Commit(std::string& error) const;

 private:
  std::vector<std::unique_ptr<File>> m_files;
};

class StagedIOSystem final : public Assimp::IOSystem {
 public:
  explicit StagedIOSystem(std::shared_ptr<StagedOutputs> outputs) : m_outputs(std::move(outputs)) {}

  bool Exists(const char* path) const override;
  char getOsSeparator() const override { return '/'; }
  // A mode with 'w' or 'a' gives a stream into memory (at its end for 'a');
  // any other reads the disk.
  Assimp::IOStream* Open(const char* path, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

 private:
  std::shared_ptr<StagedOutputs> m_outputs;
  Assimp::DefaultIOSystem m_disk;
};

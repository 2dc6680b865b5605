/*
 * Catches what the library's exporters write and holds it in memory, one byte string per path,
 * until Commit puts it on disk. Open gives writers a stream into those bytes, while opening to
 * read goes to the disk. Closing a stream deletes only the stream; its bytes stay with the
 * outputs. An export that fails before Commit therefore leaves the target files untouched.
 */
#include "StagedIOSystem.h"

#include <assimp/IOStream.hpp>

#include <cstring>
#include <limits>

#include "StagedFile.h"

namespace {

// A stream into a file's bytes in memory, with the seeks writers make.
class MemoryStream final : public Assimp::IOStream {
 public:
  // Starts at the end: an appended file goes on after the bytes held so far, and an emptied one
  // starts at 0.
  explicit MemoryStream(std::string& bytes) : m_bytes(bytes), m_position(bytes.size()) {}

  std::size_t Read(void*, std::size_t, std::size_t) override { return 0; }
  std::size_t Write(const void* data, std::size_t size, std::size_t count) override {
    if (size == 0 || count == 0) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / size) return 0;
    const std::size_t total = size * count;
    // Grows only past the end: 20 bytes written at position 90 of 100 make 110.
    if (m_position + total > m_bytes.size()) m_bytes.resize(m_position + total);
    std::memcpy(&m_bytes[m_position], data, total);
    m_position += total;
    return count;
  }
  aiReturn Seek(std::size_t offset, aiOrigin origin) override {
    std::size_t base = 0;
    if (origin == aiOrigin_CUR) base = m_position;
    if (origin == aiOrigin_END) base = m_bytes.size();
    // Compared by subtraction, so no sum can wrap. The end itself is allowed but nothing past it;
    // a negative offset, turned into a huge unsigned one, fails.
    if (offset > m_bytes.size() || base > m_bytes.size() - offset) return aiReturn_FAILURE;
    m_position = base + offset;
    return aiReturn_SUCCESS;
  }
  std::size_t Tell() const override { return m_position; }
  std::size_t FileSize() const override { return m_bytes.size(); }
  void Flush() override {}

 private:
  std::string& m_bytes;
  std::size_t m_position;
};

}  // namespace

StagedOutputs::File& StagedOutputs::Begin(const std::string& path, bool append) {
  for (const std::unique_ptr<File>& file : m_files) {
    if (file->path == path) {
      if (!append) file->bytes.clear();
      return *file;
    }
  }
  // Each File has its own allocation, because open streams refer to its bytes while the list may
  // grow.
  m_files.push_back(std::make_unique<File>(File{path, std::string()}));
  return *m_files.back();
}

bool StagedOutputs::Commit(std::string& error) const {
  // Every file written and closed first, then all put in place.
  std::vector<std::unique_ptr<platform::StagedFile>> staged;
  for (const std::unique_ptr<File>& file : m_files) {
    staged.push_back(std::make_unique<platform::StagedFile>(file->path));
    platform::StagedFile& out = *staged.back();
    if (!(out.Open() && out.Write(file->bytes) && out.Close())) {
      error = out.Error();
      return false;
    }
  }
  for (const std::unique_ptr<platform::StagedFile>& out : staged) {
    if (!out->Commit()) {
      error = out->Error();
      return false;
    }
  }
  return true;
}

bool StagedIOSystem::Exists(const char* path) const { return m_disk.Exists(path); }

Assimp::IOStream* StagedIOSystem::Open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  const bool append = std::strchr(mode, 'a') != nullptr;
  if (!append && !std::strchr(mode, 'w')) return m_disk.Open(path, mode);
  return new MemoryStream(m_outputs->Begin(path, append).bytes);
}

void StagedIOSystem::Close(Assimp::IOStream* stream) { delete stream; }

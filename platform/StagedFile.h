#pragma once
// A file written beside its destination and put in its place only once all
// of it was written and closed: a write that fails (a full disk) leaves the
// destination as it was and no partial file. A destination that exists as a
// device or a pipe (/dev/full, say) cannot be replaced and is written
// directly; one that is a symbolic link has its target replaced, the link
// kept.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class StagedFile {
 public:
  explicit StagedFile(std::filesystem::path destination);
  // A temporary file not yet committed is removed.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Each step is false once any step failed; Error() then says why.
  // Makes the temporary file in the destination's folder (mode as the
  // destination's, or as a new file's), or opens a device destination.
  bool Open();
  bool Write(std::string_view bytes);
  // Closes the file; its failure (a full disk may show only here) counts as
  // a failed write.
  bool Close();
  // Puts the closed temporary file in the destination's place.
  bool Commit();

  // "cannot write <destination>: <the system's reason>".
  const std::string& Error() const { return m_error; }

 private:
  bool Fail(int error);

  std::filesystem::path m_destination;  // as given, for the lines
  std::filesystem::path m_target;       // the file replaced: a link's target
  std::filesystem::path m_temporary;    // empty for a device, or once committed
  int m_descriptor = -1;
  std::string m_error;
};

// All of `bytes` as the file at `path`, through a StagedFile; false with
// its Error() in `error`.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace platform

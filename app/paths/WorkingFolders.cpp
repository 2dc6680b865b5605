/*
 * Makes, enters and removes the folders of a run. One remembered scratch path is the shared state:
 * the staging and files levels are derived from it on each call, each level asking for its parent
 * first, so entering the deepest one creates the whole chain. A failure at one level passes down
 * as nullopt and ends as false in the Enter functions.
 */
#include "WorkingFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "PlatformFiles.h"
#include "PlatformMessages.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScratchPrefix = "zn5expqyx";
constexpr const char* kStagingLevel = "qyxkmzzip";
constexpr const char* kFilesLevel = "files";

// The run's scratch folder once made. One thread; the process is the run.
std::optional<fs::path>& MadeScratchFolder() {
  static std::optional<fs::path> folder;
  return folder;
}

// The system's reason the scratch folder could not be made last (0: none
// given).
int& ScratchError() {
  static int error = 0;
  return error;
}

// lstat describes a link itself where stat would follow it, so a link to a folder does not count
// as a folder.
bool IsRealFolder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `parent`/`name`, made private when missing; a link or file there is refused.
std::optional<fs::path> Level(const std::optional<fs::path>& parent, const char* name) {
  if (!parent) return std::nullopt;
  fs::path level = *parent / name;
  // EEXIST is accepted because a level is asked for repeatedly during a run; the check after it
  // then rejects anything of that name that is not a real folder.
  if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!IsRealFolder(level)) return std::nullopt;
  return level;
}

bool Enter(const std::optional<fs::path>& folder) { return folder && platform::SetCurrentFolder(*folder); }

}  // namespace

std::optional<fs::path> ScratchFolder() {
  std::optional<fs::path>& made = MadeScratchFolder();
  // The remembered folder is checked again on each call; if it has gone, it is forgotten and a new
  // one is made under another name.
  if (made && IsRealFolder(*made)) return made;
  made.reset();
  errno = 0;
  const std::optional<fs::path> temp = platform::TempFolder();
  if (temp) made = platform::CreateUniqueFolder(*temp, kScratchPrefix);
  // errno is copied at once, before later calls can overwrite it; having been cleared above, it
  // stays 0 when no system reason was set.
  if (!made) ScratchError() = errno;
  return made;
}

std::string ScratchFolderFailure() {
  const std::string temp = platform::TempFolderName().string();
  std::string text = "the temporary folder " + (temp.empty() ? std::string("\"\"") : platform::Printable(temp));
  if (ScratchError() != 0) text += std::string(": ") + std::strerror(ScratchError());
  return text;
}

std::optional<fs::path> KmzStagingFolder() { return Level(ScratchFolder(), kStagingLevel); }
std::optional<fs::path> KmzFilesFolder() { return Level(KmzStagingFolder(), kFilesLevel); }

bool EnterScratchFolder() { return Enter(ScratchFolder()); }
bool EnterKmzStagingFolder() { return Enter(KmzStagingFolder()); }
bool EnterKmzFilesFolder() { return Enter(KmzFilesFolder()); }

bool DeleteScratchFolder() {
  std::optional<fs::path>& made = MadeScratchFolder();
  if (!made) return true;
  // On failure the path stays remembered, so a later call can try again.
  if (!platform::RemoveFolderTree(*made)) return false;
  made.reset();
  return true;
}

bool DeleteFolderTree(const fs::path& folder) {
  return IsRealFolder(folder) && platform::RemoveFolderTree(folder);
}

bool EnterProgramFolder() { return Enter(platform::ProgramFolder()); }

bool SetWorkingFolder(const fs::path& folder) { return platform::SetCurrentFolder(folder); }

std::string GetWorkingFolder() {
  const std::optional<fs::path> current = platform::CurrentFolder();
  return current ? current->string() + "/" : std::string();
}

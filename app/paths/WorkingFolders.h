#pragma once
// The folders a run works in: the program's own folder, the current folder,
// and the run's scratch folder with its two KMZ levels. The scratch folder is
// made on first use below the temporary folder, with a fresh name beginning
// "zn5expqyx" and mode 0700, so parallel runs never share one; it is removed
// by DeleteScratchFolder (ScratchFolderGuard at the end of the run). Nothing
// here follows a symbolic link into or out of the scratch tree.

#include <filesystem>
#include <optional>
#include <string>

// The scratch folder and its levels "qyxkmzzip" (KMZ staging) and
// "qyxkmzzip/files" (KMZ files), each made when missing; nullopt when a
// level cannot be made.
std::optional<std::filesystem::path> ScratchFolder();
// Where and why the scratch folder could not be made last, for the line that
// says so: "the temporary folder <path>", then ": <the system's reason>"
// when it gave one.
std::string ScratchFolderFailure();
std::optional<std::filesystem::path> KmzStagingFolder();
std::optional<std::filesystem::path> KmzFilesFolder();

// Make that level current (and the levels above it exist); false when a
// level cannot be made or entered.
bool EnterScratchFolder();
bool EnterKmzStagingFolder();
bool EnterKmzFilesFolder();

// Removes this run's scratch folder with everything in it, when one was
// made; true when none is left.
bool DeleteScratchFolder();

// Removes the folder with everything in it, links removed and never
// followed; true when the folder itself was removed. A missing path, a file
// or a link gives false and is left alone.
bool DeleteFolderTree(const std::filesystem::path& folder);

// Makes the folder of the running executable current.
bool EnterProgramFolder();
bool SetWorkingFolder(const std::filesystem::path& folder);
// The current folder followed by "/"; empty when it cannot be read.
std::string GetWorkingFolder();

// Deletes the run's scratch folder when it goes, on every path out of the
// run.
class ScratchFolderGuard {
 public:
  ScratchFolderGuard() = default;
  ~ScratchFolderGuard() { DeleteScratchFolder(); }
  ScratchFolderGuard(const ScratchFolderGuard&) = delete;
  ScratchFolderGuard& operator=(const ScratchFolderGuard&) = delete;
};

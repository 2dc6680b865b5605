#pragma once
// Files and folders: the program, temporary and current folders, and folder
// trees made and removed without ever following a symbolic link.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The folder holding the running executable.
std::optional<std::filesystem::path> ProgramFolder();
// The temporary folder the environment names: $TMPDIR, $TMP, $TEMP or
// $TEMPDIR, the first that is set, else "/tmp"; usable or not.
std::filesystem::path TempFolderName();
// The system's temporary folder: TempFolderName() when it is a folder (or a
// link to one); nullopt, with errno saying why, when it is not.
std::optional<std::filesystem::path> TempFolder();

std::optional<std::filesystem::path> CurrentFolder();
bool SetCurrentFolder(const std::filesystem::path& folder);

// Makes `folder` and its missing parents (mode 0755); true when it exists as a
// real folder afterwards. A symbolic link on the way is refused.
bool CreateFolderTree(const std::filesystem::path& folder);

// Makes a new folder below `parent` whose name starts with `prefix`, with
// mode 0700, that did not exist before (never an existing or planted one).
std::optional<std::filesystem::path> CreateUniqueFolder(const std::filesystem::path& parent,
                                                        const std::string& prefix);

// Removes `path` when it is a regular file: a symbolic link (and what it
// points to), a folder or a device there is left as it is. True when a file
// was removed.
bool RemoveRegularFile(const std::filesystem::path& path);

// Removes `path` and everything below it. Symbolic links are removed, never
// followed. True when nothing is left (also when nothing was there).
bool RemoveFolderTree(const std::filesystem::path& path);

}  // namespace platform

#pragma once
// Finds the version number an FBX file declares (7400 for 7.4) without
// reading the file through.

#include <filesystem>
#include <optional>

// Empty when the file is not FBX or declares no version.
std::optional<int> ReadFbxFileVersion(const std::filesystem::path& path);

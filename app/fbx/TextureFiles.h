#pragma once
// Finding a texture's image file. Scene files name their images as the
// authoring machine saw them: absolute paths with drive letters, '\'
// separators, names in another case than on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The path itself when it names a regular file; otherwise the one file of
// its folder whose name equals its file name without regard to ASCII case
// (none when there are several or none). '\' counts as '/'.
std::optional<std::filesystem::path> FindFileAnyCase(const std::string& path);

// The places to look for a texture's image, in order: its file name, its
// relative file name, and the bare file name of the first (in the current
// folder). Empty
// names are left out.
std::vector<std::string> TextureFileCandidates(const std::string& fileName, const std::string& relativeFileName);

#pragma once
// Finding a texture's image file. Scene files name their images as the
// authoring machine saw them: absolute paths with drive letters, '\'
// separators, names in another case than on disk.

#include <string>
#include <vector>

// The places to look for a texture's image, in order: its file name, its
// relative file name, and the bare file name of the first (in the current
// folder). Empty names are left out. Each is looked up in any case
// (FindFileAnyCase).
std::vector<std::string> TextureFileCandidates(const std::string& fileName, const std::string& relativeFileName);

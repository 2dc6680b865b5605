#pragma once
// Pure text operations on paths: file name, folder, extension and the
// default output name. Both '/' and '\' count as separators where said.

#include <string>
#include <string_view>

// The text after the last '/' of the path or, when it has none, after its
// last '\'. A path with neither leaves `destination` as it was.
void GetFileNamePart(std::string_view path, std::string& destination);

// The path less its last character, cut right after its last '/' or, when
// it has none, after its last '\' (the separator stays): "dir/scene.brx"
// gives "dir/", and "dir/" gives "" unless an earlier separator stands.
// Without a separator: the path less its last character; "" for "".
std::string GetFolderPart(std::string_view path);

// The at most three characters after the last '.' of the path, upper-cased
// (ASCII): "scene.brxz" gives "BRX", "scene." gives "", and a path without
// '.' gives "XXX".
std::string GetUpperExtension(std::string_view path);

// The input path with ".w3d" in place of its extension: cut at the last '.'
// of its file name (the text after the last '/'), never at a '.' of a
// folder name, so "a.b/scene" gives "a.b/scene.w3d".
std::string MakeDefaultOutputName(std::string_view input);

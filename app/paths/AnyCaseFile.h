#pragma once
// Finding a file that another file names. Scenes and archives made on
// systems that ignore case name their parts in any case ("Files/Model.dae"
// for "files/model.dae", "Planks.JPG" for "planks.jpg"); every reader looks
// such names up here.

#include <filesystem>
#include <optional>
#include <string>

struct AnyCaseMatch {
  std::optional<std::filesystem::path> path;  // the file taken; none when nothing matches
  bool several = false;                       // another name matched as well
};

// The file `name` names ('\' counts as '/'), taken from `base` when it is
// relative (from the current folder when `base` is empty): the name itself
// when it is a regular file; otherwise, folder by folder, each part as written
// first, then the names that equal it without regard to ASCII case in sorted
// order; the first regular file so reached is taken. The path keeps the form
// of `base` / `name`, with the parts as found on disk.
AnyCaseMatch MatchFileAnyCase(const std::string& name, const std::filesystem::path& base = {});

// MatchFileAnyCase; when several names matched, a line on standard error
// says which one was taken.
std::optional<std::filesystem::path> FindFileAnyCase(const std::string& name,
                                                     const std::filesystem::path& base = {});

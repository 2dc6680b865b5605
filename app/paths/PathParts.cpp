/*
 * Cuts paths by searching for the last separator or dot, without touching the disk. The file name
 * and folder cuts share one separator search, while the default output name looks for '/' alone.
 */
#include "PathParts.h"

namespace {

// The position of the last '/', else of the last '\', else npos.
std::string_view::size_type LastSeparator(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash != std::string_view::npos ? slash : path.rfind('\\');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

void GetFileNamePart(std::string_view path, std::string& destination) {
  const auto separator = LastSeparator(path);
  if (separator != std::string_view::npos) destination.assign(path.substr(separator + 1));
}

std::string GetFolderPart(std::string_view path) {
  if (path.empty()) return std::string();
  // Dropping the last character first keeps a trailing separator from being the one found: "a/b/"
  // becomes "a/b" and gives "a/".
  const std::string_view shortened = path.substr(0, path.size() - 1);
  const auto separator = LastSeparator(shortened);
  if (separator == std::string_view::npos) return std::string(shortened);
  return std::string(shortened.substr(0, separator + 1));
}

std::string GetUpperExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "XXX";
  std::string extension(path.substr(dot + 1, 3));
  for (char& c : extension) c = Upper(c);
  return extension;
}

std::string MakeDefaultOutputName(std::string_view input) {
  const auto slash = input.rfind('/');
  const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // A dot before nameStart belongs to a folder and is ignored. For "dir/scene.brx" nameStart is 4
  // and the dot is at 9, so "dir/scene" is kept.
  const auto dot = input.rfind('.');
  std::string output(dot != std::string_view::npos && dot >= nameStart ? input.substr(0, dot) : input);
  output += ".w3d";
  return output;
}

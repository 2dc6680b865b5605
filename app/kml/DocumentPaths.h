#pragma once
// Paths that come from documents (a model's link, an image's "init_from",
// a resource map's aliases): '\' counts as '/', and the files of an unpacked
// KMZ archive may name only files inside it.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

// The path with every '\' turned into '/'.
std::string ForwardSlashes(std::string path);

// A link as written in a document, as a file path: forward slashes, and a
// "file:" scheme taken off ("file:///C:/a" gives "C:/a", "file:///a" "/a",
// "file://a" "a").
std::string DocumentPath(const std::string& link);

// `path` when that file exists, else its percent-decoded form when that one
// exists (links are URIs, "%20" for a space), else `path`.
std::string ExistingSpelling(const std::string& path);

// `path` taken from `folder`, made lexically normal; nullopt when `path` is
// absolute or the result lies outside `root` (both absolute and normal).
std::optional<std::filesystem::path> PathInside(const std::filesystem::path& root,
                                                const std::filesystem::path& folder, const std::string& path);

// A model's resource map: the path its COLLADA document names a file by
// ("sourceHref") and the path to open instead ("targetHref"); the first
// alias of a source path wins.
class ResourceAliases {
 public:
  void Add(const std::string& source, const std::string& target);
  // The target for that source path, or the path itself.
  const std::string& Resolve(const std::string& path) const;
  void Clear() { m_targets.clear(); }
  bool Empty() const { return m_targets.empty(); }

 private:
  std::unordered_map<std::string, std::string> m_targets;
};

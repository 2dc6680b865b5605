#include "AnyCaseFile.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "PlatformMessages.h"
#include "PlatformText.h"

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The names in `folder` other than `part` that equal it without regard to
// case, sorted.
std::vector<std::string> CaseVariants(const fs::path& folder, const std::string& part) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::string name = entry->path().filename().string();
    if (name != part && platform::AsciiEqualNoCase(name, part)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// How many folders one look-up may enter: far more than real names need,
// few enough that folders linked into themselves cannot stall a run.
constexpr int kFolderBudget = 1000;

// Depth first over the parts (".." only at the front), each as written first
// and then its case variants; stops at the second file found.
class Search {
 public:
  explicit Search(std::vector<std::string> parts) : m_parts(std::move(parts)) {}

  void From(const fs::path& at, std::size_t index) {
    if (--m_budget < 0) return;
    const std::string& part = m_parts[index];
    const bool last = index + 1 == m_parts.size();
    std::vector<std::string> tries{part};
    if (part != "." && part != "..") {
      std::vector<std::string> variants = CaseVariants(at, part);
      tries.insert(tries.end(), variants.begin(), variants.end());
    }
    for (const std::string& name : tries) {
      if (m_found >= 2) return;
      const fs::path next = at / name;
      if (!last) {
        if (IsFolder(next)) From(next, index + 1);
      } else if (IsRegularFile(next)) {
        if (m_found++ == 0) match.path = next;
        else match.several = true;
      }
    }
  }

  AnyCaseMatch match;

 private:
  std::vector<std::string> m_parts;
  int m_found = 0;
  int m_budget = kFolderBudget;
};

std::vector<std::string> PartsOf(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  return parts;
}

// For a line: control bytes shown as '?'.
fs::path Written(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return fs::path(name);
}

}  // namespace

AnyCaseMatch MatchFileAnyCase(const std::string& name, const fs::path& base) {
  const fs::path given = Written(name);
  const fs::path start = given.is_absolute() ? given.root_path() : base;
  if (IsRegularFile(start / given.relative_path())) return {start / given.relative_path(), false};
  const std::vector<std::string> parts = PartsOf(given.relative_path().lexically_normal());
  if (parts.empty() || parts.back().empty()) return {};
  Search search(parts);
  search.From(start, 0);
  return search.match;
}

std::optional<fs::path> FindFileAnyCase(const std::string& name, const fs::path& base) {
  AnyCaseMatch match = MatchFileAnyCase(name, base);
  if (match.several) {
    const bool fromBase = !base.empty() && Written(name).is_relative();
    const fs::path shown = fromBase ? match.path->lexically_relative(base) : *match.path;
    platform::ReportProblem("\"" + platform::Printable(name) +
                            "\" matches several files that differ only in case; took \"" +
                            platform::Printable(shown.string()) + "\"");
  }
  return std::move(match.path);
}

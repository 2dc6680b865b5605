#pragma once
// The reader's lines: one per element made on standard output, and the
// program's own lines (problems and what is left out) on standard error.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "IFXResult.h"
#include "PlatformMessages.h"

struct NodeDesc;

// The parent name that stands for the scene's root.
inline constexpr const char* kRootName = "<NULL>";

// "<kind> <name>\t Parent <parent>\n" on standard output.
void PrintNodeLine(const char* kind, const NodeDesc& desc);
// "<kind> <name>\n" on standard output.
void PrintLine(const char* kind, const std::string& name);

// "w3dconv: <line>\n" on standard error.
inline void ReportLine(const std::string& line) { platform::ReportProblem(line); }
// The text with control bytes shown as '?', for lines about names and paths
// that come from files.
using platform::Printable;
// "result 0x80000001: not supported" and so on.
std::string ResultText(IFXRESULT result);

// Puts the current folder back when it goes.
class CurrentFolderScope {
 public:
  CurrentFolderScope();
  ~CurrentFolderScope();
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::optional<std::filesystem::path> m_folder;
};

#include "ConsoleLines.h"

#include <cstdio>

#include "NodeDesc.h"
#include "PlatformFiles.h"

void PrintNodeLine(const char* kind, const NodeDesc& desc) {
  std::printf("%s %s\t Parent %s\n", kind, desc.name.c_str(), desc.parentName.c_str());
}

void PrintLine(const char* kind, const std::string& name) { std::printf("%s %s\n", kind, name.c_str()); }

void ReportLine(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "w3dconv: %s\n", line.c_str());
}

std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::string ResultText(IFXRESULT result) {
  char code[32];
  std::snprintf(code, sizeof code, "result 0x%08X", static_cast<unsigned>(result));
  return code;
}

CurrentFolderScope::CurrentFolderScope() : m_folder(platform::CurrentFolder()) {}

CurrentFolderScope::~CurrentFolderScope() {
  if (m_folder) platform::SetCurrentFolder(*m_folder);
}

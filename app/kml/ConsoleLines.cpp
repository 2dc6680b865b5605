/*
 * Formats element lines and result codes as text, and holds a scope object that remembers the
 * current folder when made and returns to it when destroyed.
 */
#include "ConsoleLines.h"

#include <cstdio>

#include "NodeDesc.h"
#include "PlatformFiles.h"
#include "ResultWords.h"

void PrintNodeLine(const char* kind, const NodeDesc& desc) {
  std::printf("%s %s\t Parent %s\n", kind, desc.name.c_str(), desc.parentName.c_str());
}

void PrintLine(const char* kind, const std::string& name) { std::printf("%s %s\n", kind, name.c_str()); }

std::string ResultText(IFXRESULT result) { return "result " + ResultCode(result) + ": " + ResultWords(result); }

CurrentFolderScope::CurrentFolderScope() : m_folder(platform::CurrentFolder()) {}

CurrentFolderScope::~CurrentFolderScope() {
  // An empty m_folder means there is no folder to go back to.
  if (m_folder) platform::SetCurrentFolder(*m_folder);
}

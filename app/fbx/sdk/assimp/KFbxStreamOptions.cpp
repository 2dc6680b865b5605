/*
 * Keeps a writer's options as pairs of name and value whose names are fixed at construction; the
 * subclasses differ only in the names they pass. Setting an option never adds a name, so a
 * misspelt one is answered with false.
 */
#include "KFbxStreamOptions.h"

KFbxStreamOptions::KFbxStreamOptions(std::vector<std::string> names) {
  for (auto& name : names) m_options.emplace_back(std::move(name), false);
}

bool KFbxStreamOptions::SetBoolOption(std::string_view name, bool value) {
  for (auto& [known, current] : m_options) {
    if (known != name) continue;
    current = value;
    return true;
  }
  return false;
}

std::optional<bool> KFbxStreamOptions::GetBoolOption(std::string_view name) const {
  for (const auto& [known, current] : m_options)
    if (known == name) return current;
  // Empty tells an unknown name from an option set to false; KFbxExporter::WriteScene takes both
  // as false.
  return std::nullopt;
}

KFbxStreamOptionsFbxWriter::KFbxStreamOptionsFbxWriter()
    : KFbxStreamOptions({"MATERIAL", "TEXTURE", "EMBEDDED", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"}) {}

KFbxStreamOptionsDxfWriter::KFbxStreamOptionsDxfWriter() : KFbxStreamOptions({}) {}

KFbxStreamOptions3dsWriter::KFbxStreamOptions3dsWriter() : KFbxStreamOptions({"MATERIAL", "TEXTURE"}) {}

KFbxStreamOptionsObjWriter::KFbxStreamOptionsObjWriter() : KFbxStreamOptions({}) {}

KFbxStreamOptionsColladaWriter::KFbxStreamOptionsColladaWriter() : KFbxStreamOptions({"TRIANGULATE"}) {}

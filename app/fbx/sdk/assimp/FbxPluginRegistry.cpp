/*
 * Maps a file name to a format number by its extension alone; the file is not opened. The fixed
 * table of the layer's own formats is asked first, so the library's list only decides names that
 * table does not know. Readers may fall back on that list, writers may not.
 */
#include "FbxPluginRegistry.h"

#include <assimp/Importer.hpp>

#include <set>
#include <string>

#include "PlatformText.h"

namespace {

// The lower-case extension of the path's file name, without the dot; empty
// when the file name has none.
std::string LowerExtension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The search covers the last path part only, so a dot in a folder name does not count: "a.b/c"
  // has no extension, "a.b/c.OBJ" gives "obj".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = platform::AsciiLower(c);
  return extension;
}

int OwnFormat(const std::string& extension) {
  if (extension == "fbx") return FbxPluginRegistry::kFbx;
  if (extension == "dxf") return FbxPluginRegistry::kDxf;
  if (extension == "3ds") return FbxPluginRegistry::k3ds;
  if (extension == "obj") return FbxPluginRegistry::kObj;
  if (extension == "dae") return FbxPluginRegistry::kCollada;
  return -1;
}

// The file library's extensions, lower case, asked once.
const std::set<std::string>& LibraryExtensions() {
  static const std::set<std::string> extensions = [] {
    std::string list;  // "*.3ds;*.obj;..."
    Assimp::Importer().GetExtensionList(list);
    std::set<std::string> found;
    size_t start = 0;
    // Cuts the list at each semicolon. The last item may have none, so the list's end closes it;
    // start then passes the size and ends the loop.
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string item = list.substr(start, end - start);
      if (item.rfind("*.", 0) == 0) item.erase(0, 2);
      for (char& c : item) c = platform::AsciiLower(c);
      if (!item.empty()) found.insert(item);
      start = end + 1;
    }
    return found;
  }();
  return extensions;
}

}  // namespace

int FbxPluginRegistry::ReaderIndexForFileName(std::string_view path) const {
  const std::string extension = LowerExtension(path);
  if (extension.empty()) return -1;
  const int own = OwnFormat(extension);
  if (own >= 0) return own;
  return LibraryExtensions().count(extension) ? kOtherReader : -1;
}

int FbxPluginRegistry::WriterIndexForFileName(std::string_view path) const {
  return OwnFormat(LowerExtension(path));
}

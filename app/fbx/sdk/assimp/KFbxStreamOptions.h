#pragma once
// Options of a writer, set by name. Each writer knows its own names; every
// option starts false.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KFbxStreamOptions {
 public:
  virtual ~KFbxStreamOptions() = default;

  // False, and nothing set, for a name this writer does not know.
  bool SetBoolOption(std::string_view name, bool value);
  // Empty for a name this writer does not know.
  std::optional<bool> GetBoolOption(std::string_view name) const;

 protected:
  explicit KFbxStreamOptions(std::vector<std::string> names);

 private:
  std::vector<std::pair<std::string, bool>> m_options;
};

// "MATERIAL", "TEXTURE", "EMBEDDED", "LINK", "SHAPE", "GOBO", "ANIMATION",
// "GLOBAL SETTINGS".
class KFbxStreamOptionsFbxWriter final : public KFbxStreamOptions {
 public:
  KFbxStreamOptionsFbxWriter();
};

class KFbxStreamOptionsDxfWriter final : public KFbxStreamOptions {
 public:
  KFbxStreamOptionsDxfWriter();
};

// "MATERIAL", "TEXTURE".
class KFbxStreamOptions3dsWriter final : public KFbxStreamOptions {
 public:
  KFbxStreamOptions3dsWriter();
};

class KFbxStreamOptionsObjWriter final : public KFbxStreamOptions {
 public:
  KFbxStreamOptionsObjWriter();
};

// "TRIANGULATE": split every polygon into triangles before writing.
class KFbxStreamOptionsColladaWriter final : public KFbxStreamOptions {
 public:
  KFbxStreamOptionsColladaWriter();
};

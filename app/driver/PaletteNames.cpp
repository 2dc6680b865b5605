#include "PaletteNames.h"

#include "IFXPalette.h"
#include "KitString.h"
#include "ProblemLines.h"

namespace {

// The name as the palette keeps it: up to its first zero byte.
std::string AsStored(const std::string& text) { return std::string(text.c_str()); }

std::string Folded(const std::string& text) {
  std::string key(text);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Whether an entry other than the default one holds the name.
IFXRESULT Taken(IFXPalette& palette, const std::string& name, bool& taken) {
  KitString text;
  IFXRESULT result = text.Assign(name.c_str());
  U32 index = 0;
  if (IFXSUCCESS(result)) result = palette.Find(&text, &index);
  taken = IFXSUCCESS(result) && index != 0;
  return result == IFX_E_NOT_FOUND ? IFX_SUCCESS : result;
}

}  // namespace

IFXRESULT PaletteNames::Give(IFXPalette& palette, const std::string& wanted, std::string& given) {
  const std::string name = AsStored(wanted);
  bool taken = false;
  if (!name.empty()) {
    const IFXRESULT result = Taken(palette, name, taken);
    if (IFXFAILURE(result) || !taken) {
      given = name;
      return result;
    }
  }
  const std::string base = name.empty() ? std::string(m_stem) : name;
  // Names without one count from 1, the others from 2: each sequence keeps
  // its own next suffix (a name the other took is taken all the same).
  const std::string key = Folded(base) + (name.empty() ? "/" : "");
  unsigned& suffix = m_nextSuffix.try_emplace(key, name.empty() ? 1u : 2u).first->second;
  for (taken = true; taken; ++suffix) {
    given = base + "-" + std::to_string(suffix);
    const IFXRESULT result = Taken(palette, given, taken);
    if (IFXFAILURE(result)) return result;
  }
  const std::string kind = m_kind;
  ReportProblemLine(name.empty() ? "a " + kind + " without a name is named \"" + given + "\""
                                 : "a second " + kind + " named \"" + name + "\" is named \"" + given + "\"");
  return IFX_SUCCESS;
}

void PaletteNames::Took(const std::string& wanted, const std::string& given) {
  const std::string key = Folded(AsStored(wanted));
  if (AsStored(wanted) != given) {
    m_given[key] = given;
  } else {
    m_given.erase(key);
  }
}

const std::string& PaletteNames::Resolve(const std::string& wanted) const {
  const auto found = m_given.find(Folded(AsStored(wanted)));
  return found == m_given.end() ? wanted : found->second;
}

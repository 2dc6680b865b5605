#include "PaletteNames.h"

#include "IFXPalette.h"
#include "KitString.h"
#include "ProblemLines.h"

namespace {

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
  bool taken = false;
  if (!wanted.empty()) {
    const IFXRESULT result = Taken(palette, wanted, taken);
    if (IFXFAILURE(result) || !taken) {
      given = wanted;
      return result;
    }
  }
  const std::string base = wanted.empty() ? std::string(m_stem) : wanted;
  // Names without one count from 1, the others from 2: each sequence keeps
  // its own next suffix (a name the other took is taken all the same).
  const std::string key = Folded(base) + (wanted.empty() ? "/" : "");
  unsigned& suffix = m_nextSuffix.try_emplace(key, wanted.empty() ? 1u : 2u).first->second;
  for (taken = true; taken; ++suffix) {
    given = base + "-" + std::to_string(suffix);
    const IFXRESULT result = Taken(palette, given, taken);
    if (IFXFAILURE(result)) return result;
  }
  ReportProblemLine(wanted.empty() ? "a " + std::string(m_kind) + " without a name is named \"" + given + "\""
                                   : "a second " + std::string(m_kind) + " named \"" + wanted + "\" is named \"" +
                                         given + "\"");
  return IFX_SUCCESS;
}

void PaletteNames::Took(const std::string& wanted, const std::string& given) {
  if (wanted != given) {
    m_given[Folded(wanted)] = given;
  } else {
    m_given.erase(Folded(wanted));
  }
}

const std::string& PaletteNames::Resolve(const std::string& wanted) const {
  const auto found = m_given.find(Folded(wanted));
  return found == m_given.end() ? wanted : found->second;
}

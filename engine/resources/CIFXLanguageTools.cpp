/*
 * Reports the language of the system and of the file, and converts Mac OS Roman text to
 * Windows-1252 when the file calls for it. ConvertString reads the system language afresh, reduces
 * both language records to script codes through ScriptOf, and maps bytes through a table if both
 * are Roman. SetFileLanguage must store a Mac OS record before the text is converted, because a
 * new object starts with a Windows one.
 */
#include "CIFXLanguageTools.h"

#include <string>

#include "CatchNoMemory.h"
#include "IFXOutValue.h"
#include "KitString.h"
#include "PlatformLocale.h"

namespace {

// One script with its counterparts in other numberings. ScriptOf matches on windowsLanguage and
// returns script; a zero in one of the other three columns ends its search.
struct ScriptRow {
  U16 script;
  U16 macLanguage;
  U16 codePage;
  U16 windowsLanguage;
};

// Windows language identifiers of the non-Roman scripts; the last row ends
// the table.
constexpr ScriptRow kScriptCodeTable[] = {
    {65535, 65535, 65535, 65535}, {1, 11, 932, 1041}, {25, 33, 936, 2052}, {2, 19, 950, 1028}, {3, 23, 949, 1042},
    {5, 10, 1255, 1037},          {4, 12, 1256, 1025}, {6, 14, 1253, 1032}, {7, 32, 1251, 1049}, {0, 0, 0, 0},
};

// The Windows-1252 byte of every Mac OS Roman byte from 0x80 up; a
// one-to-one mapping of 0x80-0xFF onto itself.
constexpr U8 kMacRomanToWindowsTable[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,  // 0x80
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,  // 0x90
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x80, 0xC6, 0xD8,  // 0xA0
    0x81, 0xB1, 0x8D, 0x8E, 0xA5, 0xB5, 0x8F, 0x90, 0xDE, 0xFE, 0x9D, 0xAA, 0xBA, 0xA6, 0xE6, 0xF8,  // 0xB0
    0xBF, 0xA1, 0xAC, 0xB2, 0x83, 0xB3, 0xFD, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,  // 0xC0
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xBE, 0xFF, 0x9F, 0xBD, 0xA4, 0x8B, 0x9B, 0x8A, 0x9A,  // 0xD0
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,  // 0xE0
    0xAD, 0xD2, 0xDA, 0xDB, 0xD9, 0xD0, 0x88, 0x98, 0xAF, 0xBC, 0xDD, 0xD7, 0xB8, 0x9E, 0xF0, 0xB9,  // 0xF0
};

}  // namespace

// A Mac OS record already holds a script code. A Windows language is looked up in the table: 1041
// gives script 1, while 1033 has no row and gives 0, the Roman script. Other platforms give 0 too.
U16 CIFXLanguageTools::ScriptOf(const LanguageRecord& record) {
  if (record.platform == LanguageRecord::kMacOS) return record.language;
  if (record.platform != LanguageRecord::kWindows) return 0;
  for (std::size_t row = 0; row + 1 < std::size(kScriptCodeTable); ++row) {
    const ScriptRow& entry = kScriptCodeTable[row];
    if (entry.macLanguage == 0 || entry.codePage == 0 || entry.windowsLanguage == 0) break;
    if (entry.windowsLanguage == record.language) return entry.script;
    // Looks one row ahead so that the all-zero end row is never compared; otherwise language 0
    // could match it.
    if (kScriptCodeTable[row + 1].script == 0) break;
  }
  return 0;
}

IFXRESULT CIFXLanguageTools::Initialize(IFXCoreServices* coreServices) {
  // The core services are checked for null but not kept, as no method here uses them.
  return coreServices ? IFX_SUCCESS : IFX_E_NULL_ARGUMENT;
}

IFXRESULT CIFXLanguageTools::GetSystemLanguage(LanguageRecord* record) {
  if (!record) return IFX_E_NULL_ARGUMENT;
  const U16 language = s_testLanguage ? *s_testLanguage : static_cast<U16>(platform::SystemLanguageId());
  // The platform is Windows on every call, so the system side of a conversion is never a Mac OS
  // record.
  m_system = LanguageRecord{LanguageRecord::kWindows, language};
  *record = m_system;
  return IFX_SUCCESS;
}

IFXRESULT CIFXLanguageTools::GetFileLanguage(LanguageRecord* record) { return IFXCopyOut(m_file, record); }

IFXRESULT CIFXLanguageTools::SetFileLanguage(LanguageRecord record) {
  m_file = record;
  return IFX_SUCCESS;
}

// Text passes unchanged unless both sides use the Roman script on different
// platforms; then a Mac OS file's bytes from 0x80 up become their
// Windows-1252 counterparts.
IFXRESULT CIFXLanguageTools::ConvertString(const KitString* in, KitString* out) {
  if (!in || !out) return IFX_E_NULL_ARGUMENT;
  LanguageRecord system;
  GetSystemLanguage(&system);
  if (!in->HasBuffer()) return out->Clear();
  const bool convert = ScriptOf(system) == 0 && ScriptOf(m_file) == 0 && system.platform != m_file.platform &&
                       m_file.platform == LanguageRecord::kMacOS;
  // Copied with an explicit length, so the bytes go across exactly as they are.
  if (!convert) return out->AssignBytes(in->Data(), static_cast<U32>(in->View().size()));
  std::string bytes;
  const IFXRESULT copied = CatchNoMemory([&] { bytes = in->View(); });
  if (IFXFAILURE(copied)) return copied;
  for (char& byte : bytes) {
    // Where char is signed, bytes from 0x80 up are negative, so they are widened as U8 before the
    // comparison and the table index. For example, 0xA5 reads entry 0x25 and becomes 0x95. Each
    // byte maps to one byte, so the length stays the same.
    const U8 value = static_cast<U8>(byte);
    if (value >= 0x80) byte = static_cast<char>(kMacRomanToWindowsTable[value - 0x80]);
  }
  return out->AssignBytes(bytes.data(), static_cast<U32>(bytes.size()));
}

IFXRESULT CIFXLanguageTools_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXLanguageTools>(iid, out); }

IFXRESULT CIFXMoaLanguageTools_Factory(const IFXIID&, void** out) {
  return IFXMakeComponent<CIFXLanguageTools>(IID_IFXLanguageTools, out);
}

/*
 * Reads properties out of one text in two separate ways: GetValue searches the text on each call,
 * while Parse splits it into pairs that the indexed getters then serve. SetText leaves the pairs
 * alone, so they describe the old text until Parse runs again.
 */
#include "CIFXUserPropertyList.h"

#include <algorithm>
#include <string_view>

#include "CatchNoMemory.h"

namespace {

using std::string_view;

// Copies text[first, last) into `out`.
IFXRESULT AssignRange(KitString& out, string_view text, std::size_t first, std::size_t last) {
  return out.AssignBytes(text.data() + first, static_cast<U32>(last - first));
}

}  // namespace

IFXRESULT CIFXUserPropertyList::SetText(const KitString* text) { return m_text.Assign(text); }

IFXRESULT CIFXUserPropertyList::GetText(KitString* text) {
  if (!text) return IFX_E_NULL_ARGUMENT;
  return text->Assign(&m_text);
}

IFXRESULT CIFXUserPropertyList::GetValue(const KitString* key, KitString* value) {
  if (!key) return IFX_E_NULL_ARGUMENT;
  if (!m_text.HasBuffer()) return IFX_E_NOT_SET_UP;
  const string_view text = m_text.View();
  // A plain substring search: the key may also match inside a longer key or
  // a value.
  const std::size_t at = text.find(key->View());
  if (at == string_view::npos) return IFX_E_PROPERTY_KEY_NOT_FOUND;
  // In "a=1;bb=2;" the key "b" matches at 4, the next "=" is at 6 and the ";" at 8, which gives
  // "2".
  const std::size_t equals = text.find('=', at);
  if (equals == string_view::npos) return IFX_E_PROPERTY_KEY_NOT_FOUND;
  const std::size_t end = text.find(';', equals);
  if (end == string_view::npos || end == equals + 1) return IFX_E_PROPERTY_NO_TERMINATOR;
  // With a null value the call only tests whether the property is there and well formed.
  if (!value) return IFX_SUCCESS;
  return AssignRange(*value, text, equals + 1, end);
}

IFXRESULT CIFXUserPropertyList::Parse() {
  if (!m_text.HasBuffer()) return IFX_E_NOT_SET_UP;
  const string_view text = m_text.View();
  // An upper bound for the pairs, as a value may itself hold "=": "a=b=c;" counts 2 but yields one
  // pair, "a" with "b=c".
  const U32 count = static_cast<U32>(std::count(text.begin(), text.end(), '='));
  // Cleared before the early returns, so pairs of an earlier text are not served after them.
  m_pairCount = 0;
  if (count == 0) return IFX_SUCCESS;
  const IFXRESULT sized = CatchNoMemory([&] {
    m_keys.assign(count, KitString());
    m_values.assign(count, KitString());
  });
  if (IFXFAILURE(sized)) return sized;  // no pairs

  std::size_t at = 0;
  for (U32 pair = 0; pair < count; ++pair) {
    // Skips blanks and line breaks before a key only; a blank before the "=" stays in the key.
    at = text.find_first_not_of(" \r\n", at);
    if (at == string_view::npos) break;
    const std::size_t equals = text.find('=', at);
    if (equals == string_view::npos) break;  // no "=": the pair fails
    const std::size_t end = text.find(';', equals);
    if (end == string_view::npos || end == equals + 1) break;  // no ";" or no value
    if (IFXFAILURE(AssignRange(m_keys[pair], text, at, equals)) ||
        IFXFAILURE(AssignRange(m_values[pair], text, equals + 1, end))) {
      break;
    }
    // Raised only once key and value are both stored. A malformed pair therefore ends the parse,
    // keeps the pairs before it and still returns success.
    m_pairCount = pair + 1;
    at = end + 1;
  }
  return IFX_SUCCESS;
}

IFXRESULT CIFXUserPropertyList::GetCount(U32* count) {
  if (!count) return IFX_E_NOT_SET_UP;
  *count = m_pairCount;
  return IFX_SUCCESS;
}

IFXRESULT CIFXUserPropertyList::GetKey(U32 index, KitString* key) {
  if (!key) return IFX_E_NOT_SET_UP;
  // Tested against the pair count, not the vector's size, which can be larger.
  if (index >= m_pairCount) return IFX_E_PROPERTY_INDEX;
  return key->Assign(&m_keys[index]);
}

IFXRESULT CIFXUserPropertyList::GetValueAt(U32 index, KitString* value) {
  if (!value) return IFX_E_NOT_SET_UP;
  if (index >= m_pairCount) return IFX_E_PROPERTY_INDEX;
  return value->Assign(&m_values[index]);
}

IFXRESULT CIFXUserPropertyList_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXUserPropertyList>(iid, out);
}

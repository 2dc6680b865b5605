/*
 * Reads and writes an object's fields by numeric key, using a constant row array and a parallel
 * array of field addresses that share one index. Initialize must come first and Bind next, because
 * values, types and sizes are reachable only for bound rows. Other values are copied byte for
 * byte, while a text field owns a heap string that SetValue replaces and the destructor frees.
 */
#include "ParameterTable.h"

#include <cstring>

#include "MemoryHooks.h"

namespace {

char*& TextField(void* field) { return *static_cast<char**>(field); }

const char* StoredText(const void* field) {
  const char* text = *static_cast<char* const*>(field);
  return text ? text : "";
}

}  // namespace

// Works through the owner's fields, so they must still exist when the table is destroyed. Clearing
// each field keeps two rows bound to the same one from freeing its text twice.
ParameterTable::~ParameterTable() {
  for (U32 row = 0; row < m_count; ++row) {
    if (m_rows[row].type != kParameterText || !m_fields[row]) continue;
    MemoryHooks::Free(TextField(m_fields[row]));
    TextField(m_fields[row]) = nullptr;
  }
}

IFXRESULT ParameterTable::Initialize(const ParameterRow* rows, U32 count) {
  if (m_rows) return IFX_E_ALREADY_SET_UP;
  if (!rows && count != 0) return IFX_E_TEXTURE_NULL_OUT;
  const IFXRESULT result = m_fields.Allocate(count);
  if (IFXFAILURE(result)) return result;
  // Set only after the allocation succeeded, so a failed call leaves the table uninitialized and
  // can be repeated.
  m_rows = rows;
  m_count = count;
  return IFX_SUCCESS;
}

IFXRESULT ParameterTable::Bind(U32 key, void* field) {
  if (!field) return IFX_E_NULL_ARGUMENT;
  const I64 row = RowOf(key);
  if (row < 0) return IFX_E_PARAMETER_NOT_FOUND;
  m_fields[row] = field;
  return IFX_SUCCESS;
}

// A row that was never bound is treated as absent.
I64 ParameterTable::RowOf(U32 key) const {
  // With duplicate keys the first row wins, for binding as well as for access.
  for (U32 row = 0; row < m_count; ++row) {
    if (m_rows[row].key == key) return row;
  }
  return -1;
}

IFXRESULT ParameterTable::GetValue(U32 key, U32 size, void* value) const {
  const I64 row = RowOf(key);
  if (row < 0 || !m_fields[row]) return IFX_E_PARAMETER_NOT_FOUND;
  const ParameterRow& entry = m_rows[row];
  if (entry.type == kParameterUnusable) return IFX_E_NOT_SUPPORTED;
  // For a text this is only the minimum; the real length is checked further down.
  if (size < entry.size) return IFX_E_PARAMETER_BUFFER_SMALL;
  if (!value) return IFX_E_NULL_ARGUMENT;
  if (entry.type != kParameterText) {
    std::memcpy(value, m_fields[row], entry.size);
    return IFX_SUCCESS;
  }
  // The reader's buffer holds size + 1 bytes: the text and its terminator.
  const char* text = StoredText(m_fields[row]);
  const std::size_t length = std::strlen(text);
  if (length > size) return IFX_E_PARAMETER_BUFFER_SMALL;
  std::memcpy(value, text, length + 1);
  return IFX_SUCCESS;
}

IFXRESULT ParameterTable::SetValue(U32 key, U32 size, const void* value) {
  const I64 row = RowOf(key);
  if (row < 0 || !m_fields[row]) return IFX_E_PARAMETER_NOT_FOUND;
  const ParameterRow& entry = m_rows[row];
  if (entry.type == kParameterUnusable) return IFX_E_NOT_SUPPORTED;
  if (entry.type != kParameterText) {
    if (size != entry.size) return IFX_E_PARAMETER_BUFFER_SMALL;
    if (!value) return IFX_E_NULL_ARGUMENT;
    std::memcpy(m_fields[row], value, entry.size);
    return IFX_SUCCESS;
  }
  if (!value && size != 0) return IFX_E_NULL_ARGUMENT;
  // `size` bytes of text, then a terminator of our own: the input need not
  // carry one.
  char*& text = TextField(m_fields[row]);
  // Widening before the addition keeps a size of 0xFFFFFFFF from wrapping to 0 where size_t has 64
  // bits. On failure the old text is dropped too, and the null field then reads as an empty
  // string.
  void* grown = MemoryHooks::Reallocate(text, std::size_t{size} + 1);
  if (!grown) {
    MemoryHooks::Free(text);
    text = nullptr;
    return IFX_E_NO_MEMORY;
  }
  text = static_cast<char*>(grown);
  if (size != 0) std::memcpy(text, value, size);
  text[size] = '\0';
  return IFX_SUCCESS;
}

IFXRESULT ParameterTable::GetKeyType(U32 key, U32* type) const {
  const I64 row = RowOf(key);
  if (row < 0 || !m_fields[row]) return IFX_E_PARAMETER_NOT_FOUND;
  if (!type) return IFX_E_NULL_ARGUMENT;
  *type = m_rows[row].type;
  return IFX_SUCCESS;
}

IFXRESULT ParameterTable::FindKeys(const char* const* names, U32 count, U32* keys) const {
  if (!names || !keys || m_count == 0) return IFX_E_NULL_ARGUMENT;
  for (U32 i = 0; i < count; ++i) {
    // A null or unknown name leaves key 0 and the call still succeeds. Unbound rows are found as
    // well.
    keys[i] = 0;
    for (U32 row = 0; names[i] && row < m_count; ++row) {
      if (std::strcmp(m_rows[row].name, names[i]) == 0) {
        keys[i] = m_rows[row].key;
        break;
      }
    }
  }
  return IFX_SUCCESS;
}

IFXRESULT ParameterTable::GetKeyName(U32 index, const char** name) const {
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  if (!name) return IFX_E_NULL_ARGUMENT;
  *name = m_rows[index].name;
  return IFX_SUCCESS;
}

// A text's size leaves out the terminator: "abc" gives 3, while GetValue writes 4 bytes.
IFXRESULT ParameterTable::GetValueSize(U32 key, U32* size) const {
  const I64 row = RowOf(key);
  if (row < 0 || !m_fields[row]) return IFX_E_PARAMETER_NOT_FOUND;
  const ParameterRow& entry = m_rows[row];
  if (entry.type == kParameterUnusable) return IFX_E_NOT_SUPPORTED;
  if (!size) return IFX_E_NULL_ARGUMENT;
  *size = entry.type == kParameterText ? static_cast<U32>(std::strlen(StoredText(m_fields[row]))) : entry.size;
  return IFX_SUCCESS;
}

// Counts unbound rows too, matching the index range GetKeyName accepts.
IFXRESULT ParameterTable::GetKeyCount(U32* count) const {
  if (!count) return IFX_E_NULL_ARGUMENT;
  *count = m_count;
  return IFX_SUCCESS;
}

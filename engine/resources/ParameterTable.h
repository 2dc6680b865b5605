#pragma once
// Named, keyed parameters bound to fields of the object that owns the table:
// the storage behind IFXParameterTable. The rows are a constant array; the
// owner binds every row to one of its own fields right after construction.

#include "AuthorArray.h"
#include "IFXResult.h"

enum ParameterType : U32 {
  kParameterBoolean = 1,   // a U32 holding 0 or 1
  kParameterText = 5,      // the field is a char* to a MemoryHooks text
  kParameterByte = 6,      // one byte
  kParameterU32 = 8,       // a U32
  kParameterUnusable = 99  // can be neither read nor written
};

struct ParameterRow {
  const char* name;
  U32 key;
  U32 size;  // bytes copied; for a text the least buffer a reader offers
  U32 type;  // ParameterType
};

class ParameterTable {
 public:
  ParameterTable() = default;
  // Frees the text of every bound text row.
  ~ParameterTable();
  ParameterTable(const ParameterTable&) = delete;
  ParameterTable& operator=(const ParameterTable&) = delete;

  // The rows (not owned). IFX_E_TEXTURE_NULL_OUT for no rows with a nonzero
  // count, IFX_E_ALREADY_SET_UP, IFX_E_NO_MEMORY.
  IFXRESULT Initialize(const ParameterRow* rows, U32 count);
  // Binds the row of `key` to a field. IFX_E_PARAMETER_NOT_FOUND,
  // IFX_E_NULL_ARGUMENT.
  IFXRESULT Bind(U32 key, void* field);

  // The operations of IFXParameterTable, over the bound fields.
  IFXRESULT GetValue(U32 key, U32 size, void* value) const;
  IFXRESULT SetValue(U32 key, U32 size, const void* value);
  IFXRESULT GetKeyType(U32 key, U32* type) const;
  IFXRESULT FindKeys(const char* const* names, U32 count, U32* keys) const;
  IFXRESULT GetKeyName(U32 index, const char** name) const;
  IFXRESULT GetValueSize(U32 key, U32* size) const;
  IFXRESULT GetKeyCount(U32* count) const;

 private:
  // The row of `key` and its bound field's place, or -1.
  I64 RowOf(U32 key) const;

  const ParameterRow* m_rows = nullptr;
  U32 m_count = 0;
  AuthorArray<void*> m_fields;  // one address per row, null until bound
};

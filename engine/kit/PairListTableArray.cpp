/*
 * Creates and releases a counted set of tables; m_count is set only once the array exists, so
 * Free's loop fits it.
 */
#include "PairListTableArray.h"

#include <new>

IFXRESULT PairListTableArray::Allocate(U32 n) {
  Free();
  if (n == 0) return IFX_SUCCESS;
  m_tables.reset(new (std::nothrow) PairListTable[n]);
  if (m_tables == nullptr) return IFX_E_NO_MEMORY;
  m_count = n;
  return IFX_SUCCESS;
}

void PairListTableArray::Free() {
  for (U32 i = m_count; i > 0; --i) m_tables[i - 1].Free();
  m_tables.reset();
  m_count = 0;
}

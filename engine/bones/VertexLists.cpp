#include "VertexLists.h"

#include "MeshAdapter.h"

IFXRESULT VertexSlots::Size(MeshAdapter& adapter) {
  const U32 meshes = adapter.GetMeshCount();
  IFXRESULT result = m_bases.Resize(U64{meshes} + 1);
  if (IFXFAILURE(result)) {
    Free();
    return result;
  }
  U64 total = 0;
  m_bases[0] = 0;
  for (U32 m = 0; m < meshes; ++m) {
    if (IFXSUCCESS(adapter.SelectMesh(m))) total += adapter.GetMaxVertexCount();
    m_bases[m + 1] = total;
  }
  // Vertex references hold signed 32-bit indices and slot numbers travel as
  // 32-bit words, so every slot must fit both.
  if (total > 0x7FFFFFFFu) {
    Free();
    return IFX_E_OUT_OF_RANGE;
  }
  return IFX_SUCCESS;
}

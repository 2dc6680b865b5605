/*
 * Keeps a shader-palette index for each mesh and looks names up in the graph's shader palette at
 * the time of the call, so a renamed entry shows at once. SetSize has to come first: until then
 * the count is 0, and the range checks turn calls away before the null graph pointer is used.
 */
#include "CIFXStyle.h"

#include <algorithm>
#include <new>

#include "IFXPalette.h"
#include "IFXPtr.h"
#include "IFXSceneGraph.h"

IFXRESULT CIFXStyle::SetSize(U32 count, IFXSceneGraph* sceneGraph) {
  if (!sceneGraph) return IFX_E_NULL_ARGUMENT;
  m_sceneGraph = sceneGraph;
  // The graph was already replaced above, so a call with the same count changes only the graph.
  if (count == m_count) return IFX_SUCCESS;
  std::unique_ptr<U32[]> indices(new (std::nothrow) U32[count]);
  if (!indices) return IFX_E_NO_MEMORY;
  // Growing {5, 7} to four gives {5, 7, 0, 0}; shrinking it to one gives {5}. Index 0 is the
  // palette's default entry.
  const U32 kept = std::min(count, m_count);
  std::copy_n(m_shaderIndices.get(), kept, indices.get());
  std::fill(indices.get() + kept, indices.get() + count, 0u);
  m_shaderIndices = std::move(indices);
  m_count = count;
  return IFX_SUCCESS;
}

IFXRESULT CIFXStyle::GetShaderIndex(U32 index, U32* shaderIndex) {
  if (!shaderIndex) return IFX_E_NULL_ARGUMENT;
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  *shaderIndex = m_shaderIndices[index];
  return IFX_SUCCESS;
}

IFXRESULT CIFXStyle::GetShaderName(U32 index, KitString* name) {
  if (!name) return IFX_E_NULL_ARGUMENT;
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  IFXPtr<IFXPalette> shaders;
  const IFXRESULT result = m_sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  return shaders->GetName(m_shaderIndices[index], name);
}

IFXRESULT CIFXStyle::GetShaderNameText(U32 index, char* buffer, U32* length) {
  if (!buffer) return IFX_E_NULL_ARGUMENT;
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  IFXPtr<IFXPalette> shaders;
  const IFXRESULT result = m_sceneGraph->GetPalette(kShaderPalette, shaders.ReceiveTyped());
  if (IFXFAILURE(result)) return result;
  return shaders->GetNameText(m_shaderIndices[index], buffer, length);
}

IFXRESULT CIFXStyle::SetShaderIndex(U32 index, U32 shaderIndex) {
  if (index >= m_count) return IFX_E_OUT_OF_RANGE;
  // The value is not compared with the shader palette here.
  m_shaderIndices[index] = shaderIndex;
  return IFX_SUCCESS;
}

IFXRESULT CIFXStyle_Factory(const IFXIID& iid, void** out) { return IFXMakeComponent<CIFXStyle>(iid, out); }

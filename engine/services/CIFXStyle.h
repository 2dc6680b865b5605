/*
 * Declares a resizable index array that borrows the scene graph for its name lookups; SetSize
 * supplies both.
 */
#pragma once
// One shader-palette index per mesh of a model resource.

#include <memory>

#include "IFXComponent.h"
#include "IFXStyle.h"

class CIFXStyle final : public IFXComponent<CIFXStyle, IFXStyle> {
 public:
  IFXRESULT SetSize(U32 count, IFXSceneGraph* sceneGraph) override;
  IFXRESULT GetShaderIndex(U32 index, U32* shaderIndex) override;
  IFXRESULT GetShaderName(U32 index, KitString* name) override;
  IFXRESULT GetShaderNameText(U32 index, char* buffer, U32* length) override;
  IFXRESULT SetShaderIndex(U32 index, U32 shaderIndex) override;

 private:
  // The graph has to outlive every name lookup, as this pointer does not keep it alive.
  IFXSceneGraph* m_sceneGraph = nullptr;  // not referenced
  std::unique_ptr<U32[]> m_shaderIndices;
  U32 m_count = 0;
};

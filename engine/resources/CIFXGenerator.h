#pragma once
// The base of the primitive generators: a modifier whose data source is its
// own model data, rebuilt from the generator's PrimitiveShape through a
// CIFXPrimitiveGenerator whenever a parameter changed. The model data alone
// owns the mesh group a build makes. A component answers `Interface` (the
// generator's own interface, built on IFXModifier) and IFXGenerator:
//
//   class CIFXThing final : public IFXComponent<CIFXThing, CIFXGenerator<IFXThing>> {...};

#include "CIFXModifier.h"
#include "IFXGenerator.h"
#include "IFXPrimitiveGenerator.h"
#include "IFXPtr.h"
#include "PrimitiveShape.h"

namespace generator_base {

// The scene graph's mesh factory into the shape, a new model data owned by
// `owner` as data source (the old one forgets its owner), the primitive
// generator, and the core services' mode value as orientation (left as it
// is when the core services cannot be reached). Each creation's failure.
IFXRESULT Attach(IFXSceneGraph& sceneGraph, IFXModifier* owner, PrimitiveShape& shape,
                 IFXPtr<IFXBaseInterface>& dataSource, IFXPtr<IFXPrimitiveGenerator>& builder);
// Builds the shape and hands the group to the model data, which clears
// `dirty`. A failed build leaves the model data's group and `dirty` set; its
// failure is returned, as is the model data's failure to take the group.
IFXRESULT Rebuild(PrimitiveShape& shape, IFXPrimitiveGenerator& builder, IFXBaseInterface* dataSource,
                  IFXSceneGraph* sceneGraph, U32& dirty);
// ORs `flags` into the change flags of a model-data source (none: nothing).
void AddChangeFlags(IFXBaseInterface* dataSource, U32 flags);
// The model data forgets `owner` when it is still its owner.
void Detach(IFXBaseInterface* dataSource, IFXModifier* owner);

}  // namespace generator_base

template <class Interface>
class CIFXGenerator : public CIFXModifier<Interface>, public IFXGenerator {
 public:
  // IFXMarker: attaches and builds the first mesh group. The creation's or
  // the build's failure.
  IFXRESULT SetSceneGraph(IFXSceneGraph* sceneGraph) override {
    IFXRESULT result = CIFXModifier<Interface>::SetSceneGraph(sceneGraph);
    if (IFXFAILURE(result) || sceneGraph == nullptr) return result;
    result = generator_base::Attach(*sceneGraph, this, m_shape, this->m_dataSource, m_builder);
    if (IFXFAILURE(result)) return result;
    return Rebuild();
  }

  // IFXModifier: both rebuild first when a parameter changed. GetDataSource
  // hands the data source out even when that build failed.
  IFXBaseInterface* GetDataSource() override {
    RebuildIfChanged();
    return CIFXModifier<Interface>::GetDataSource();
  }
  IFXRESULT Update(IFXNode* node, IFXModifierParam* param) override {
    const IFXRESULT result = RebuildIfChanged();
    if (IFXFAILURE(result)) return result;
    return CIFXModifier<Interface>::Update(node, param);
  }

  // IFXGenerator
  IFXRESULT SetFacing(U8 facing) override {
    m_shape.facing = facing;
    Changed();
    return IFX_SUCCESS;
  }
  IFXRESULT GetFacing(U32* out) override {
    if (out == nullptr) return IFX_E_NULL_ARGUMENT;
    *out = m_shape.facing;
    return IFX_SUCCESS;
  }
  U32 GetOrientation() override { return m_shape.orientation; }
  IFXRESULT SetOrientation(U32 orientation) override {
    m_shape.orientation = orientation;
    return IFX_SUCCESS;
  }

  // Whether the next data-source request or update rebuilds.
  U32 IsDirty() const { return m_dirty; }

 protected:
  CIFXGenerator() = default;
  // The model data keeps its mesh group; it only forgets this owner.
  ~CIFXGenerator() override { generator_base::Detach(this->m_dataSource.Get(), this); }

  // Stores a parameter that differs from the stored one and schedules a
  // rebuild. IFX_SUCCESS.
  template <class T>
  IFXRESULT SetParameter(T& field, T value) {
    if (field == value) return IFX_SUCCESS;
    field = value;
    Changed();
    return IFX_SUCCESS;
  }

  void Changed() {
    m_dirty = 1;
    generator_base::AddChangeFlags(this->m_dataSource.Get(), 1);
  }

  PrimitiveShape m_shape;

 private:
  IFXRESULT Rebuild() {
    return generator_base::Rebuild(m_shape, *m_builder, this->m_dataSource.Get(), this->m_sceneGraph, m_dirty);
  }
  IFXRESULT RebuildIfChanged() {
    if (!m_dirty || !m_builder || !this->m_dataSource) return IFX_SUCCESS;
    return Rebuild();
  }

  U32 m_dirty = 1;
  IFXPtr<IFXPrimitiveGenerator> m_builder;
};

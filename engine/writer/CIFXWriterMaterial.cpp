/*
 * Turns a material resource into a block whose length depends on its attribute word. AddEntry
 * checks the arguments, asks for the material interface and lets ProduceBlock run WriteMaterial.
 * That walks two tables, colours first and then single factors, and writes a value for each row
 * whose bit is set.
 */
#include "CIFXWriterMaterial.h"

#include "IFXMaterialResource.h"

IFXRESULT CIFXWriterMaterial_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterMaterial>(iid, out);
}

namespace {

void WriteMaterial(BlockFields& fields, IFXMaterialResource& material, const KitString& name) {
  // Read once, so that the word in the block and the choice of values below agree; a reader needs
  // the word to know which values follow.
  const U32 attributes = material.GetAttributes();
  fields.StringField(name).U32Field(attributes);
  using ColorGetter = IFXRESULT (IFXMaterialResource::*)(Vector4*);
  static constexpr struct {
    U32 bit;
    ColorGetter get;
  } kColors[] = {
      {kMaterialAmbient, &IFXMaterialResource::GetAmbient},
      {kMaterialDiffuse, &IFXMaterialResource::GetDiffuse},
      {kMaterialSpecular, &IFXMaterialResource::GetSpecular},
      {kMaterialEmission, &IFXMaterialResource::GetEmission},
  };
  // One buffer for the four colours; the getters fill red, green and blue.
  Vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
  // With just the diffuse and opacity bits set, the block holds the name, the word, four floats
  // for diffuse and one for opacity.
  for (const auto& entry : kColors) {
    if ((attributes & entry.bit) == 0) continue;
    fields.Check((material.*entry.get)(&color));
    fields.F32Field(color.x).F32Field(color.y).F32Field(color.z).F32Field(color.w);
  }
  using FactorGetter = IFXRESULT (IFXMaterialResource::*)(F32*);
  static constexpr struct {
    U32 bit;
    FactorGetter get;  // null: the field is always 0.0
  } kFactors[] = {
      {kMaterialReflectivity, &IFXMaterialResource::GetReflectivity},
      {kMaterialOpacity, &IFXMaterialResource::GetOpacity},
      {kMaterialTransparent, nullptr},
      {kMaterialExtraFactor, &IFXMaterialResource::GetExtraFactor},
  };
  for (const auto& entry : kFactors) {
    if ((attributes & entry.bit) == 0) continue;
    F32 value = 0.0f;
    // A row without a getter still takes up its field.
    if (entry.get != nullptr && fields.Ok()) fields.Check((material.*entry.get)(&value));
    fields.F32Field(value);
  }
}

}  // namespace

IFXRESULT CIFXWriterMaterial::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXMaterialResource> material;
  result = IFXQuery(resource, material);
  if (IFXFAILURE(result)) return result;
  return ProduceBlock(kMaterialBlockType, [&](BlockFields& fields) { WriteMaterial(fields, *material, *name); });
}

/*
 * Turns a light resource into a block: AddEntry checks its arguments, asks the resource for its
 * light interface and hands ProduceBlock a callback that writes the fields in file order.
 */
#include "CIFXWriterLight.h"

#include "IFXLightResource.h"

IFXRESULT CIFXWriterLight_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterLight>(iid, out);
}

namespace {

void WriteLight(BlockFields& fields, IFXLightResource& light, const KitString& name) {
  fields.StringField(name).U8Field(light.GetType()).U8Field(light.GetAttributes());
  Vector4 color;
  fields.Check(light.GetColor(&color));
  fields.F32Field(color.x).F32Field(color.y).F32Field(color.z);
  // Starts at zero because the getter is skipped after an earlier failure, while the three fields
  // below are passed on regardless.
  F32 attenuation[3] = {0.0f, 0.0f, 0.0f};
  if (fields.Ok()) fields.Check(light.GetAttenuation(attenuation));
  // The last field is always 0.0, whatever the light's intensity.
  fields.F32Fields(attenuation, 3).F32Field(light.GetSpotAngle()).F32Field(0.0f);
}

}  // namespace

IFXRESULT CIFXWriterLight::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  IFXPtr<IFXLightResource> light;
  result = IFXQuery(resource, light);
  if (IFXFAILURE(result)) return result;
  return ProduceBlock(kLightBlockType, [&](BlockFields& fields) { WriteLight(fields, *light, *name); });
}

/*
 * Walks the shader chain of a palette entry and queues one block per shader. AddEntry keeps the
 * position and the list of shaders seen; WriteShader finds the kind, produces the block and hands
 * back the next shader, and the first failure ends the walk. Lit textures have a layout of their
 * own, read layer by layer through Fetch, while the other kinds share WriteOtherKind and differ
 * only in the settings they append.
 */
#include "CIFXWriterShader.h"

#include <vector>

#include "CatchNoMemory.h"
#include "IFXShaderEngraver.h"
#include "IFXShaderInker.h"
#include "IFXShaderLitTexture.h"
#include "IFXShaderNewsprint.h"
#include "IFXShaderPainter.h"
#include "IFXShaderParticle.h"
#include "Matrix4x4.h"

IFXRESULT CIFXWriterShader_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXWriterShader>(iid, out);
}

namespace {

// A by-layer value of the lit-texture shader, fetched while the block is sound.
template <class Value>
Value Fetch(BlockFields& fields, IFXShaderLitTexture& shader, IFXRESULT (IFXShaderLitTexture::*get)(U32, Value*),
            U32 layer) {
  // Starts as zero, or as null for a pointer, and keeps that value when the getter is skipped.
  // WriteTransform depends on the null.
  Value value{};
  if (fields.Ok()) fields.Check((shader.*get)(layer, &value));
  return value;
}

void WriteTransform(BlockFields& fields, const Matrix4x4* transform) {
  // After an earlier failure Fetch delivers null, so both the null test and the dereference depend
  // on Ok(). A null pointer in a sound block becomes IFX_E_NOT_SET_UP, as there are no sixteen
  // values to write.
  if (fields.Ok() && transform == nullptr) fields.Check(IFX_E_NOT_SET_UP);
  if (fields.Ok()) fields.F32Fields(transform->m, 16);
}

void WriteLayer(BlockFields& fields, IFXShaderLitTexture& shader, U32 layer, IFXPalette* textures) {
  using Shader = IFXShaderLitTexture;
  const U32 textureId = Fetch(fields, shader, &Shader::GetLayerTextureID, layer);
  KitString textureName;
  // The texture is written by palette name, not by ID. `textures` may be null once the block has
  // failed, so it is used only behind the Ok() test.
  if (fields.Ok()) fields.Check(textures->GetName(textureId, &textureName));
  fields.StringField(textureName);
  fields.F32Field(Fetch(fields, shader, &Shader::GetLayerIntensity, layer));
  fields.U8Field(Fetch(fields, shader, &Shader::GetLayerBlendFunction, layer));
  fields.U8Field(Fetch(fields, shader, &Shader::GetLayerBlendSource, layer));
  fields.F32Field(Fetch(fields, shader, &Shader::GetLayerBlendConstant, layer));
  fields.U8Field(Fetch(fields, shader, &Shader::GetLayerTextureMode, layer));
  WriteTransform(fields, Fetch(fields, shader, &Shader::GetLayerTextureTransform, layer));
  WriteTransform(fields, Fetch(fields, shader, &Shader::GetLayerWrapTransform, layer));
  fields.U8Field(Fetch(fields, shader, &Shader::GetLayerRepeat, layer));
}

// Number settings 0 to count - 1 of a shader kind, in order.
template <class Kind>
void WriteSettings(BlockFields& fields, Kind& shader, U32 count) {
  for (U32 i = 0; i < count; ++i) {
    F32 value = 0.0f;
    if (fields.Ok()) fields.Check(shader.GetSetting(i, &value));
    fields.F32Field(value);
  }
}

void WriteInker(BlockFields& fields, IFXShaderInker& inker) {
  // The five on/off settings, in order, as these bits of one byte.
  static constexpr U8 kSwitchBits[IFXShaderInker::kSwitchCount] = {0x01, 0x08, 0x10, 0x20, 0x40};
  U32 switches = 0;
  for (U32 i = 0; i < IFXShaderInker::kSwitchCount; ++i) {
    U32 on = 0;
    if (fields.Ok()) fields.Check(inker.GetSwitch(i, &on));
    // Settings 0 and 2 on give 0x01 | 0x10 = 0x11. The bits 0x02, 0x04 and 0x80 are not in the
    // table and stay clear.
    if (on != 0) switches |= kSwitchBits[i];
  }
  fields.U8Field(switches);
  WriteSettings(fields, inker, IFXShaderInker::kSettingCount);
  Vector4 color;
  if (fields.Ok()) fields.Check(inker.GetLineColor(&color));
  fields.F32Field(color.x).F32Field(color.y).F32Field(color.z).F32Field(color.w);
}

void WritePainter(BlockFields& fields, IFXShaderPainter& painter) {
  U32 words[IFXShaderPainter::kWordSettingCount] = {};
  F32 settings[IFXShaderPainter::kSettingCount] = {};
  for (U32 i = 0; i < IFXShaderPainter::kWordSettingCount; ++i) {
    if (fields.Ok()) fields.Check(painter.GetWordSetting(i, &words[i]));
  }
  for (U32 i = 0; i < IFXShaderPainter::kSettingCount; ++i) {
    if (fields.Ok()) fields.Check(painter.GetSetting(i, &settings[i]));
  }
  // The block interleaves the two arrays: word 0, both numbers, then words 1 to 3. The indices are
  // fixed, so the painter must have at least four word settings and two number settings, and a new
  // one is not written until it is added here.
  fields.U32Field(words[0]).F32Field(settings[0]).F32Field(settings[1]);
  fields.U32Field(words[1]).U32Field(words[2]).U32Field(words[3]);
}

}  // namespace

IFXRESULT CIFXWriterShader::AddEntry(IFXBaseInterface* resource, const KitString* name) {
  IFXRESULT result = CheckEntry(resource, name);
  if (IFXFAILURE(result)) return result;
  // Chains are short; the shaders already written catch a chain that loops.
  std::vector<IFXBaseInterface*> written;
  IFXPtr<IFXBaseInterface> current(resource);
  for (U32 position = 0; current; ++position) {
    // Shaders are compared by the pointer they answer for IID_IFXBaseInterface, so one reached
    // again through another of its interfaces is still recognised. The list holds plain pointers
    // without references; they are only compared, not followed.
    IFXPtr<IFXBaseInterface> identity;
    result = current->QueryInterface(IID_IFXBaseInterface, identity.Receive());
    if (IFXFAILURE(result)) return result;
    for (IFXBaseInterface* seen : written) {
      // For a chain A, B, A the first two passes write A at position 0 and B at position 1; the
      // third finds A in the list and stops before writing it again.
      if (seen == identity.Get()) return IFX_E_OUT_OF_RANGE;
    }
    // Growing the vector can throw, and callers expect a result code, so the call is wrapped to
    // turn running out of memory into one.
    result = CatchNoMemory([&] { written.push_back(identity.Get()); });
    if (IFXFAILURE(result)) return result;
    IFXPtr<IFXShader> next;
    result = WriteShader(current.Get(), *name, position, next);
    if (IFXFAILURE(result)) return result;
    // The end of the chain leaves `next` null, which makes `current` null and ends the loop.
    current = IFXPtr<IFXBaseInterface>(next.Get());
  }
  return IFX_SUCCESS;
}

// Tries one interface after another, and the first the shader answers decides the block type.
// `next` is asked for only after the block has succeeded, so a failed shader does not lead on to
// the rest of the chain. A new kind needs a branch here and a block type.
IFXRESULT CIFXWriterShader::WriteShader(IFXBaseInterface* shader, const KitString& name, U32 position,
                                        IFXPtr<IFXShader>& next) {
  if (IFXPtr<IFXShaderLitTexture> lit; IFXSUCCESS(IFXQuery(shader, lit))) {
    const IFXRESULT result = ProduceBlock(kLitTextureBlockType, [&](BlockFields& fields) {
      WriteLitTexture(fields, *lit, name);
    });
    return IFXSUCCESS(result) ? lit->GetNextShader(next.ReceiveTyped()) : result;
  }
  if (IFXPtr<IFXShaderInker> inker; IFXSUCCESS(IFXQuery(shader, inker))) {
    return WriteOtherKind(*inker, kInkerBlockType, name, position,
                          [&](BlockFields& fields) { WriteInker(fields, *inker); }, next);
  }
  if (IFXPtr<IFXShaderPainter> painter; IFXSUCCESS(IFXQuery(shader, painter))) {
    return WriteOtherKind(*painter, kPainterBlockType, name, position,
                          [&](BlockFields& fields) { WritePainter(fields, *painter); }, next);
  }
  if (IFXPtr<IFXShaderEngraver> engraver; IFXSUCCESS(IFXQuery(shader, engraver))) {
    return WriteOtherKind(*engraver, kEngraverBlockType, name, position, [&](BlockFields& fields) {
      WriteSettings(fields, *engraver, IFXShaderEngraver::kSettingCount);
    }, next);
  }
  if (IFXPtr<IFXShaderNewsprint> newsprint; IFXSUCCESS(IFXQuery(shader, newsprint))) {
    return WriteOtherKind(*newsprint, kNewsprintBlockType, name, position, [&](BlockFields& fields) {
      WriteSettings(fields, *newsprint, IFXShaderNewsprint::kSettingCount);
    }, next);
  }
  if (IFXPtr<IFXShaderParticle> particle; IFXSUCCESS(IFXQuery(shader, particle))) {
    // A particle shader adds no settings, so its block ends after the shader word.
    return WriteOtherKind(*particle, kParticleBlockType, name, position, [](BlockFields&) {}, next);
  }
  return IFX_E_NOT_SUPPORTED;
}

// Defined in this source file although it is a template, which works because WriteShader, its only
// user here, follows the same translation unit. `settings` runs inside ProduceBlock, after the
// three common fields, so what it writes always comes last.
template <class Settings>
IFXRESULT CIFXWriterShader::WriteOtherKind(IFXShader& shader, U32 type, const KitString& name, U32 position,
                                           Settings&& settings, IFXPtr<IFXShader>& next) {
  const IFXRESULT result = ProduceBlock(type, [&](BlockFields& fields) {
    fields.StringField(name).U32Field(position).U32Field(shader.GetShaderWord());
    settings(fields);
  });
  return IFXSUCCESS(result) ? shader.GetNextShader(next.ReceiveTyped()) : result;
}

void CIFXWriterShader::WriteLitTexture(BlockFields& fields, IFXShaderLitTexture& shader,
                                       const KitString& name) const {
  const U32 channels = shader.GetChannels();
  fields.StringField(name).U32Field(channels).U32Field(shader.GetAlphaTextureLayers());
  // With the material bit clear the name is left out altogether, not written empty. The channels
  // word written just before is what tells a reader whether to expect it.
  if ((channels & kChannelMaterial) != 0) {
    IFXPtr<IFXPalette> materials;
    KitString materialName;
    if (fields.Ok()) fields.Check(GetScenePalette(kMaterialPalette, materials));
    if (fields.Ok()) fields.Check(materials->GetName(shader.GetMaterialID(), &materialName));
    fields.StringField(materialName);
  }
  IFXPtr<IFXPalette> textures;
  // Fetched even when no layer is in use, so a scene without a reachable texture palette fails the
  // block either way.
  if (fields.Ok()) fields.Check(GetScenePalette(kTexturePalette, textures));
  for (U32 layer = 0; layer < kShaderLayerCount; ++layer) {
    // Layer n is in use when bit kShaderLayerShift + n of the channels is set. Unused layers write
    // nothing, so the layers that are present follow each other in ascending order.
    if ((channels & (1u << (kShaderLayerShift + layer))) != 0) WriteLayer(fields, shader, layer, textures.Get());
  }
}

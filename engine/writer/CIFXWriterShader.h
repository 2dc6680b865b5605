#pragma once
// Writes the shader palette: every shader of an entry's chain becomes one
// block of its kind (lit texture, inker, painter, engraver, newsprint,
// particle), each under the entry's name. The blocks of every kind but the
// lit texture also carry the shader's position in the chain.

#include "CIFXQueuedWriter.h"
#include "IFXComponent.h"

class IFXShader;
class IFXShaderLitTexture;

class CIFXWriterShader final : public IFXComponent<CIFXWriterShader, CIFXQueuedWriter> {
 public:
  using Answered = IFXInterfaceList<IFXWriter>;
  static constexpr U32 kPainterBlockType = 0xFFFFFF32;
  static constexpr U32 kEngraverBlockType = 0xFFFFFF33;
  static constexpr U32 kNewsprintBlockType = 0xFFFFFF34;
  static constexpr U32 kParticleBlockType = 0xFFFFFF35;
  static constexpr U32 kLitTextureBlockType = 0xFFFFFF36;
  static constexpr U32 kInkerBlockType = 0xFFFFFF37;

  // IFX_E_NULL_ARGUMENT, IFX_E_NOT_SET_UP; IFX_E_NOT_SUPPORTED for a shader
  // of no known kind; IFX_E_OUT_OF_RANGE for a chain that comes back to a
  // shader already written; a getter's, palette's or stream's failure. The
  // blocks of the chain's earlier shaders stay queued.
  IFXRESULT AddEntry(IFXBaseInterface* resource, const KitString* name) override;

 private:
  // Queues the block of one shader of the chain and hands out the shader
  // after it (null at the end).
  IFXRESULT WriteShader(IFXBaseInterface* shader, const KitString& name, U32 position, IFXPtr<IFXShader>& next);
  void WriteLitTexture(BlockFields& fields, IFXShaderLitTexture& shader, const KitString& name) const;
  // The blocks of the other kinds: name, position, shader word, then what
  // `settings` writes.
  template <class Settings>
  IFXRESULT WriteOtherKind(IFXShader& shader, U32 type, const KitString& name, U32 position, Settings&& settings,
                           IFXPtr<IFXShader>& next);
};

#pragma once
// The kinds a model resource's chain element can be written as, and the
// payloads of the generator and modifier kinds. A generator's settings come
// from the chain's head (the object the encoder was given), its shader-name
// list from the element; the other kinds read the element alone.

#include "BlockFields.h"
#include "IFXModifier.h"

class IFXPalette;

namespace modifier_blocks {

enum ChainKind : U32 {
  kNoKind = 0,
  kModelResourceKind,
  kSkeletonKind,
  kMeshGeneratorKind,
  kPlaneGeneratorKind,
  kBoxGeneratorKind,
  kSphereGeneratorKind,
  kCylinderGeneratorKind,
  kParticleGeneratorKind,
  kGlyphKind,
  kUVGeneratorKind,
  kInkerKind,
  kSubdivKind,
  kPhysicsKind,
  kDeformKind,
};

struct KindEntry {
  ChainKind kind;
  const IFXIID* iid;  // the interface that decides the kind
  U32 blockType;
};

// In the order elements are asked for them.
inline constexpr U32 kKindCount = 14;
extern const KindEntry kKinds[kKindCount];

// The payload of a generator or modifier kind (what follows the chain
// index). Getter and query failures end the block through `fields`.
void WritePayload(BlockFields& fields, ChainKind kind, IFXModifier& element, IFXModifier& head);

// The styles of the element's model data: the entry count, the mesh count,
// then every entry's name and its shader name for each mesh. An entry whose
// style or shader name cannot be had writes an empty name for each mesh.
void WriteShaderNames(BlockFields& fields, IFXModifier& element);
// The number of entries of a palette, walked from its first.
U32 CountEntries(IFXPalette& palette);
// Every style entry's name and its shader name for each of `meshCount`
// meshes, as WriteShaderNames writes them after its two counts.
void WriteStyleEntries(BlockFields& fields, IFXPalette& styles, U32 meshCount);

}  // namespace modifier_blocks

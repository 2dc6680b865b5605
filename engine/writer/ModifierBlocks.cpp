/*
 * Writes the part of a modifier block that depends on the element's kind. WritePayload picks a
 * writer by kind; the writer queries the object for its interface, reads its settings and puts
 * them into the block's fields in a fixed order. The generators also end with the style palette
 * and its shader names, taken from the element's model data. Failures are not returned but
 * collected in the fields object, which is why calls through a queried pointer are made only while
 * it is still Ok.
 */
#include "ModifierBlocks.h"

#include <algorithm>

#include "IFXAuthorMesh.h"
#include "IFXBoxGenerator.h"
#include "IFXCylinderGenerator.h"
#include "IFXGenerator.h"
#include "IFXMeshGenerator.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXModifier3DGlyphGen.h"
#include "IFXModifierInker.h"
#include "IFXModifierUVGenerator.h"
#include "IFXPalette.h"
#include "IFXParticleGenerator.h"
#include "IFXPhysicsModifier.h"
#include "IFXPlaneGenerator.h"
#include "IFXPtr.h"
#include "IFXSkeleton.h"
#include "IFXSphereGenerator.h"
#include "IFXStyle.h"
#include "IFXSubdivModifier.h"
#include "Matrix4x4.h"

namespace modifier_blocks {

// The rows are not sorted by their last column: 0xFFFFFF87 stands before 0xFFFFFF86, and
// 0xFFFFFFA3 before 0xFFFFFFA1. If kKindCount grows without a new row, the extra entry is filled
// with zeros and a null interface pointer, and the compiler accepts it.
const KindEntry kKinds[kKindCount] = {
    {kModelResourceKind, &IID_IFXModelResource, 0xFFFFFF45},
    {kSkeletonKind, &IID_IFXSkeleton, 0xFFFFFF4B},
    {kMeshGeneratorKind, &IID_IFXMeshGenerator, 0xFFFFFF80},
    {kPlaneGeneratorKind, &IID_IFXPlaneGenerator, 0xFFFFFF81},
    {kBoxGeneratorKind, &IID_IFXBoxGenerator, 0xFFFFFF82},
    {kSphereGeneratorKind, &IID_IFXSphereGenerator, 0xFFFFFF83},
    {kCylinderGeneratorKind, &IID_IFXCylinderGenerator, 0xFFFFFF84},
    {kParticleGeneratorKind, &IID_IFXParticleGenerator, 0xFFFFFF87},
    {kGlyphKind, &IID_IFXModifier3DGlyphGen, 0xFFFFFF86},
    {kUVGeneratorKind, &IID_IFXModifierUVGenerator, 0xFFFFFFA0},
    {kInkerKind, &IID_IFXModifierInker, 0xFFFFFFA3},
    {kSubdivKind, &IID_IFXSubdivModifier, 0xFFFFFFA1},
    {kPhysicsKind, &IID_IFXPhysicsModifier, 0xFFFFFFA4},
    {kDeformKind, &IID_IFXDeformModifier, 0xFFFFFFA5},
};

namespace {

// `object` asked for Interface; null once the block has failed.
template <class Interface>
IFXPtr<Interface> Ask(BlockFields& fields, IFXBaseInterface* object) {
  // The query is skipped after an earlier failure, so a caller may ask without testing first but
  // must test Ok before it uses the answer.
  IFXPtr<Interface> answer;
  if (fields.Ok()) fields.Check(IFXQuery(object, answer));
  return answer;
}

// The model data behind the element; null once the block has failed.
IFXPtr<IFXModelData> ModelData(BlockFields& fields, IFXModifier& element) {
  // An element without a data source fails the block with IFX_E_NOT_SET_UP; a source that is no
  // model data fails it with the query's own result.
  auto source = IFXPtr<IFXBaseInterface>::Adopt(element.GetDataSource());
  if (!source) {
    fields.Check(IFX_E_NOT_SET_UP);
    return nullptr;
  }
  return Ask<IFXModelData>(fields, source.Get());
}

void WriteVector(BlockFields& fields, const Vector3& v) { fields.F32Field(v.x).F32Field(v.y).F32Field(v.z); }
void WriteColor(BlockFields& fields, const Vector4& c) { fields.F32Field(c.x).F32Field(c.y).F32Field(c.z).F32Field(c.w); }

// The facing of the generator at the head.
void WriteFacing(BlockFields& fields, IFXModifier& head) {
  // A failure here is not reported to the caller, which meets it at its next Ok test.
  IFXPtr<IFXGenerator> generator = Ask<IFXGenerator>(fields, &head);
  U32 facing = 0;
  if (fields.Ok()) fields.Check(generator->GetFacing(&facing));
  fields.U32Field(facing);
}

// ---------------------------------------------------------------------------
// Mesh generator: its author mesh, faces first, then the vertex data.

template <class Index>
void WriteFaceIndices(BlockFields& fields, IFXAuthorMesh& mesh, U32 faceCount, Index index) {
  // Each call covers one attribute over the whole mesh, three indices per face: two faces give six
  // values, and the next attribute starts after them.
  for (U32 f = 0; f < faceCount && fields.Ok(); ++f) {
    AuthorFaceRef face;
    fields.Check(mesh.GetFace(f, &face));
    for (U32 corner = 0; corner < 3; ++corner) fields.U32Field(index(face, corner));
  }
}

void WriteFloats(BlockFields& fields, const F32* values, U32 count) {
  if (fields.Ok()) fields.F32Fields(values, count);
}

// Writes the counts first, since a reader needs them to know how long the lists after them are.
// The index lists follow in the order position, normal, colour, texture coordinate and material,
// then the values they point to in the same order without the material. The early return covers a
// failure in any of the three calls above it and keeps the null mesh pointer from being used.
void WriteMeshGenerator(BlockFields& fields, IFXModifier& element) {
  IFXPtr<IFXMeshGenerator> generator = Ask<IFXMeshGenerator>(fields, &element);
  IFXPtr<IFXAuthorMesh> mesh;
  AuthorMeshDesc desc;
  if (fields.Ok()) fields.Check(generator->GetAuthorMesh(mesh.ReceiveTyped()));
  if (fields.Ok()) fields.Check(mesh->GetDescriptor(&desc));
  if (!fields.Ok()) return;

  // Only the first colour layer is written; without one the count is 0, and both the colour
  // indices and the colours drop out.
  const U32 colorCount = desc.colorLayerCount > 0 ? desc.colorCounts[0] : 0;
  // This capped number bounds the index loop and the value loop alike, so the two cover the same
  // layers.
  const U32 layers = std::min<U32>(desc.texCoordLayerCount, AuthorMeshDesc::kMaxLayers);
  const U32 faces = desc.faceCount;
  fields.U32Field(faces).U32Field(desc.positionCount).U32Field(desc.normalCount).U32Field(colorCount);
  fields.U32Field(desc.texCoordCounts[0]).U8Field(desc.texCoordLayerCount);

  WriteFaceIndices(fields, *mesh, faces, [](AuthorFaceRef& face, U32 corner) { return face.PositionIndex(corner); });
  WriteFaceIndices(fields, *mesh, faces, [](AuthorFaceRef& face, U32 corner) { return face.NormalIndex(corner); });
  if (colorCount != 0) {
    WriteFaceIndices(fields, *mesh, faces, [](AuthorFaceRef& face, U32 corner) { return face.ColorIndex(corner, 0); });
  }
  // Unlike the attributes above, texture indices are grouped by face: with two layers a face gives
  // its three corners in layer 0, then the three in layer 1, before the next face starts. Without
  // layers the loop does not run.
  for (U32 f = 0; f < faces && layers > 0 && fields.Ok(); ++f) {
    AuthorFaceRef face;
    fields.Check(mesh->GetFace(f, &face));
    for (U32 layer = 0; layer < layers; ++layer) {
      for (U32 corner = 0; corner < 3; ++corner) fields.U32Field(face.TexCoordIndex(corner, layer));
    }
  }
  // One index per face, not per corner.
  for (U32 f = 0; f < faces && fields.Ok(); ++f) {
    AuthorFaceRef face;
    fields.Check(mesh->GetFace(f, &face));
    fields.U32Field(face.MaterialIndex());
  }

  for (U32 i = 0; i < desc.positionCount && fields.Ok(); ++i) WriteFloats(fields, mesh->GetPosition(i), 3);
  for (U32 i = 0; i < desc.normalCount && fields.Ok(); ++i) WriteFloats(fields, mesh->GetNormal(i), 3);
  // Red, green and blue; alpha is not written.
  for (U32 i = 0; i < colorCount && fields.Ok(); ++i) WriteFloats(fields, mesh->GetColor(i, 0), 3);
  // Every layer takes layer 0's count.
  for (U32 layer = 0; layer < layers; ++layer) {
    for (U32 i = 0; i < desc.texCoordCounts[0] && fields.Ok(); ++i) WriteFloats(fields, mesh->GetTexCoord(i, layer), 2);
  }

  IFXPtr<IFXModelData> data = ModelData(fields, element);
  IFXMeshGroup* group = nullptr;
  if (fields.Ok()) fields.Check(data->GetMeshGroup(&group));
  // The flag tells whether the model data holds a mesh group. A null group is no failure: it is
  // written as 0, and the shader names then count no meshes.
  fields.U8Field(group != nullptr ? 1 : 0);
  WriteShaderNames(fields, element);
}

// ---------------------------------------------------------------------------
// Primitive generators: the head's settings.

void WritePlane(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  // The facing and the settings come from the head, while the shader names at the end come from
  // the element's own model data. The two arguments must not be swapped.
  WriteFacing(fields, head);
  IFXPtr<IFXPlaneGenerator> plane = Ask<IFXPlaneGenerator>(fields, &head);
  // The getters below return plain values and have no result to check, so this test is what stands
  // between a failed query and a call through a null pointer.
  if (!fields.Ok()) return;
  fields.F32Field(plane->GetWidth()).F32Field(plane->GetLength());
  fields.U32Field(plane->GetWidthVertices()).U32Field(plane->GetLengthVertices());
  WriteShaderNames(fields, element);
}

// Writes three lists one after the other, not side by side: the on flags of all sides, the sizes
// of all axes, then the segments of all axes. No counts are written, so a reader has to know
// kSideCount and kAxisCount.
void WriteBox(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  WriteFacing(fields, head);
  IFXPtr<IFXBoxGenerator> box = Ask<IFXBoxGenerator>(fields, &head);
  for (U32 i = 0; i < IFXBoxGenerator::kSideCount && fields.Ok(); ++i) {
    U8 on = 0;
    fields.Check(box->GetSide(i, &on));
    fields.U8Field(on);
  }
  for (U32 i = 0; i < IFXBoxGenerator::kAxisCount && fields.Ok(); ++i) {
    F32 size = 0.0f;
    fields.Check(box->GetSize(i, &size));
    fields.F32Field(size);
  }
  for (U32 i = 0; i < IFXBoxGenerator::kAxisCount && fields.Ok(); ++i) {
    U32 segments = 0;
    fields.Check(box->GetSegments(i, &segments));
    fields.U32Field(segments);
  }
  WriteShaderNames(fields, element);
}

void WriteSphere(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  WriteFacing(fields, head);
  IFXPtr<IFXSphereGenerator> sphere = Ask<IFXSphereGenerator>(fields, &head);
  // As with the plane, the values come straight from the getters, so the pointer has to be tested
  // first.
  if (!fields.Ok()) return;
  fields.F32Field(sphere->GetRadius()).F32Field(sphere->GetStartAngle()).F32Field(sphere->GetEndAngle());
  fields.U32Field(sphere->GetSegments());
  WriteShaderNames(fields, element);
}

void WriteCylinder(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  WriteFacing(fields, head);
  IFXPtr<IFXCylinderGenerator> cylinder = Ask<IFXCylinderGenerator>(fields, &head);
  if (!fields.Ok()) return;
  // The caps come first as two single bytes, top before bottom, and the radii keep the same order.
  fields.U8Field(cylinder->GetTopCap()).U8Field(cylinder->GetBottomCap());
  fields.F32Field(cylinder->GetTopRadius()).F32Field(cylinder->GetBottomRadius()).F32Field(cylinder->GetHeight());
  fields.F32Field(cylinder->GetStartAngle()).F32Field(cylinder->GetEndAngle());
  fields.U32Field(cylinder->GetAroundSegments());
  WriteShaderNames(fields, element);
}

// Writes one settings snapshot in two parts, with the path points and the emitter points between
// them. The settings are fetched in a single call, so a failure there ends the block before any of
// its fields is written.
void WriteParticles(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  IFXPtr<IFXParticleGenerator> particles = Ask<IFXParticleGenerator>(fields, &head);
  ParticleGeneratorSettings s;
  if (fields.Ok()) fields.Check(particles->GetSettings(&s));
  if (!fields.Ok()) return;
  WriteVector(fields, s.position);
  fields.F32Field(s.positionSpread);
  WriteVector(fields, s.direction);
  fields.F32Field(s.angle).F32Field(s.speed);
  WriteVector(fields, s.gravity);
  fields.F32Field(s.drag).F32Field(s.lifetime).U32Field(s.maximumParticles).U32Field(s.emitterShape);
  fields.F32Field(s.emissionRate).F32Field(s.speedSpread);
  WriteVector(fields, s.wind);
  fields.U8Field(s.loop).F32Field(s.pathSpeed);

  // The path has a free length, so its count goes out ahead of the points; a path without points
  // is just the 0.
  const U32 pathPoints = particles->GetPathPointCount();
  fields.U32Field(pathPoints);
  for (U32 i = 0; i < pathPoints && fields.Ok(); ++i) {
    Vector3 point;
    fields.Check(particles->GetPathPoint(i, &point));
    WriteVector(fields, point);
  }
  // This count is not written. A reader has to derive it from the emitter shape sent earlier: two
  // points for a line, four for a rectangle and one for every other value, known or not.
  const U32 emitterPoints = s.emitterShape == kParticleLineEmitter        ? 2
                            : s.emitterShape == kParticleRectangleEmitter ? 4
                                                                          : 1;
  for (U32 i = 0; i < emitterPoints && fields.Ok(); ++i) {
    Vector3 point;
    fields.Check(particles->GetEmitterPoint(i, &point));
    WriteVector(fields, point);
  }

  fields.F32Field(s.startSize).F32Field(s.endSize);
  WriteColor(fields, s.startColor);
  WriteColor(fields, s.endColor);
  fields.U32Field(s.blendMode).U32Field(s.textureIndex).U32Field(s.framesAcross).U32Field(s.framesDown);
  fields.U8Field(s.fadeIn).U8Field(s.fadeOut);
  WriteVector(fields, s.spin);
  fields.U8Field(s.orientToPath);
  WriteShaderNames(fields, element);
}

void WriteGlyphCommand(BlockFields& fields, const GlyphCommand& command) {
  // A type past the last writes nothing, not even itself.
  if (command.type > GlyphCommand::kLastType) return;
  // The type decides what follows it: two floats and a word for kCurveTo, two floats for kLineTo
  // and kMoveTo, six floats for kBezierTo. The remaining types consist of the type alone. A new
  // type with values needs its own case, or its values are dropped without an error.
  fields.U32Field(command.type);
  switch (command.type) {
    case GlyphCommand::kCurveTo:
      fields.F32Fields(command.values, 2).U32Field(command.word);
      break;
    case GlyphCommand::kLineTo:
    case GlyphCommand::kMoveTo:
      fields.F32Fields(command.values, 2);
      break;
    case GlyphCommand::kBezierTo:
      fields.F32Fields(command.values, 6);
      break;
    default:
      break;
  }
}

// Packs the switches into one word, sends the numbers and words, then the command list if there is
// one, and last the shader names.
void WriteGlyph(BlockFields& fields, IFXModifier& element, IFXModifier& head) {
  IFXPtr<IFXModifier3DGlyphGen> glyph = Ask<IFXModifier3DGlyphGen>(fields, &head);
  U32 switches = 0;
  for (U32 i = 0; i < IFXModifier3DGlyphGen::kSwitchCount && fields.Ok(); ++i) {
    U32 value = 0;
    fields.Check(glyph->GetSwitch(i, &value));
    // Only a value of exactly 1 sets its bit; 2 leaves it clear. Switches 1, 0, 1 give binary 101,
    // which is 5. The word has room for 32 switches.
    if (value == 1) switches |= 1u << i;
  }
  F32 numbers[IFXModifier3DGlyphGen::kNumberCount] = {};
  U32 words[IFXModifier3DGlyphGen::kWordCount] = {};
  // Numbers and words are read into arrays first because the block mixes them: number 0, word 0,
  // number 1, then words 1 to 4.
  for (U32 i = 0; i < IFXModifier3DGlyphGen::kNumberCount && fields.Ok(); ++i) fields.Check(glyph->GetNumber(i, &numbers[i]));
  for (U32 i = 0; i < IFXModifier3DGlyphGen::kWordCount && fields.Ok(); ++i) fields.Check(glyph->GetWord(i, &words[i]));
  fields.U32Field(switches).F32Field(numbers[0]).U32Field(words[0]).F32Field(numbers[1]);
  fields.U32Field(words[1]).U32Field(words[2]).U32Field(words[3]).U32Field(words[4]);

  const GlyphCommand* commands = nullptr;
  U32 count = 0;
  // IFX_E_NOT_FOUND means a glyph without commands and is no failure: then not even a count is
  // written. The same value is used when the block has already failed, so that the null glyph
  // pointer is not called. Any other failure of GetCommands fails the block.
  const IFXRESULT listed = fields.Ok() ? glyph->GetCommands(&commands, &count) : IFX_E_NOT_FOUND;
  if (listed != IFX_E_NOT_FOUND) fields.Check(listed);
  if (fields.Ok() && IFXSUCCESS(listed)) {
    fields.U32Field(count);
    for (U32 i = 0; i < count && fields.Ok(); ++i) WriteGlyphCommand(fields, commands[i]);
  }
  WriteShaderNames(fields, element);
}

// ---------------------------------------------------------------------------
// Modifiers: the element's settings.

void WriteUVGenerator(BlockFields& fields, IFXModifier& element) {
  // All four settings are read before the first field is written. Each getter waits for the one
  // before, so the block keeps to the first failure and a failed query is not followed by a call.
  IFXPtr<IFXModifierUVGenerator> generator = Ask<IFXModifierUVGenerator>(fields, &element);
  U32 source = 0;
  U32 mode = 0;
  U32 layer = 0;
  Matrix4x4 transform;  // identity, should the getter leave it
  if (fields.Ok()) fields.Check(generator->GetSource(&source));
  if (fields.Ok()) fields.Check(generator->GetMapperMode(&mode));
  if (fields.Ok()) fields.Check(generator->GetTextureTransform(&transform));
  if (fields.Ok()) fields.Check(generator->GetTextureLayer(&layer));
  // The transform goes out as 16 floats in the order the matrix stores them, between the mode and
  // the layer.
  fields.U32Field(source).U32Field(mode).F32Fields(transform.m, 16).U32Field(layer);
}

void WriteInker(BlockFields& fields, IFXModifier& element) {
  IFXPtr<IFXModifierInker> inker = Ask<IFXModifierInker>(fields, &element);
  F32 width = 0.0f;
  // The width starts at 0 and the getter runs only on a valid pointer.
  if (fields.Ok()) fields.Check(inker->GetLineWidth(&width));
  fields.F32Field(width);
}

void WriteSubdivision(BlockFields& fields, IFXModifier& element) {
  // Reads five settings one by one, each only while the block is still Ok, and writes them in the
  // order they were read. The two switches are single bytes, the first and the last field.
  IFXPtr<IFXSubdivModifier> subdivision = Ask<IFXSubdivModifier>(fields, &element);
  U8 enabled = 0;
  U32 depth = 0;
  F32 tension = 0.0f;
  F32 error = 0.0f;
  U8 adaptive = 0;
  if (fields.Ok()) fields.Check(subdivision->GetEnabled(&enabled));
  if (fields.Ok()) fields.Check(subdivision->GetDepth(&depth));
  if (fields.Ok()) fields.Check(subdivision->GetTension(&tension));
  if (fields.Ok()) fields.Check(subdivision->GetError(&error));
  if (fields.Ok()) fields.Check(subdivision->GetAdaptive(&adaptive));
  fields.U8Field(enabled).U32Field(depth).F32Field(tension).F32Field(error).U8Field(adaptive);
}

}  // namespace

// Counts by walking the palette, since the number has to be written before the entries. An empty
// palette fails at First and gives 0; any failure of Next ends the count in the same way as the
// end of the palette.
U32 CountEntries(IFXPalette& palette) {
  U32 count = 0;
  U32 index = 0;
  for (IFXRESULT walk = palette.First(&index); IFXSUCCESS(walk); walk = palette.Next(&index)) ++count;
  return count;
}

// Writes each entry's name followed by one shader name per mesh: two entries and three meshes give
// eight strings. It walks the palette just as CountEntries does, so the palette must not change
// between the two calls, or the count written earlier would no longer match.
void WriteStyleEntries(BlockFields& fields, IFXPalette& styles, U32 meshCount) {
  U32 index = 0;
  for (IFXRESULT walk = styles.First(&index); IFXSUCCESS(walk) && fields.Ok(); walk = styles.Next(&index)) {
    KitString entryName;
    fields.Check(styles.GetName(index, &entryName));
    fields.StringField(entryName);
    IFXPtr<IFXStyle> style;
    // An entry without a style does not fail the block; it still writes its full set of names, all
    // empty.
    const bool hasStyle = IFXSUCCESS(styles.GetResourceInterface(index, IID_IFXStyle, style.Receive()));
    for (U32 mesh = 0; mesh < meshCount && fields.Ok(); ++mesh) {
      KitString shaderName;
      const IFXRESULT named = hasStyle ? style->GetShaderName(mesh, &shaderName) : IFX_E_NOT_FOUND;
      // A name that cannot be copied would be written empty: the block fails.
      if (named == IFX_E_NO_MEMORY) fields.Check(named);
      // A mesh without a shader name gets an empty string instead of being skipped. Otherwise
      // every later name would move up by one mesh.
      if (IFXFAILURE(named)) shaderName = KitString("");
      fields.StringField(shaderName);
    }
  }
}

// Writes the number of palette entries, the number of meshes and then the entries. Both the
// palette and the mesh group come from the element's model data, and nothing is written if either
// call fails.
void WriteShaderNames(BlockFields& fields, IFXModifier& element) {
  IFXPtr<IFXModelData> data = ModelData(fields, element);
  IFXPtr<IFXPalette> styles;
  IFXMeshGroup* group = nullptr;
  if (fields.Ok()) fields.Check(data->GetStylePalette(styles.ReceiveTyped()));
  if (fields.Ok()) fields.Check(data->GetMeshGroup(&group));
  if (!fields.Ok()) return;

  // Without a mesh group the mesh count is 0, and each palette entry consists of its name alone.
  const U32 meshCount = group != nullptr ? group->GetNumMeshes() : 0;
  fields.U32Field(CountEntries(*styles)).U32Field(meshCount);
  WriteStyleEntries(fields, *styles, meshCount);
}

// The primitive, particle and glyph generators need both objects: the head for settings, the
// element for shader names. The mesh generator and the modifiers read the element alone. There is
// no return value; the caller has to look at the fields object for a failure. A kind without a
// case of its own, such as kSkeletonKind, ends in the default branch and adds nothing.
void WritePayload(BlockFields& fields, ChainKind kind, IFXModifier& element, IFXModifier& head) {
  switch (kind) {
    case kMeshGeneratorKind:
      return WriteMeshGenerator(fields, element);
    case kPlaneGeneratorKind:
      return WritePlane(fields, element, head);
    case kBoxGeneratorKind:
      return WriteBox(fields, element, head);
    case kSphereGeneratorKind:
      return WriteSphere(fields, element, head);
    case kCylinderGeneratorKind:
      return WriteCylinder(fields, element, head);
    case kParticleGeneratorKind:
      return WriteParticles(fields, element, head);
    case kGlyphKind:
      return WriteGlyph(fields, element, head);
    case kUVGeneratorKind:
      return WriteUVGenerator(fields, element);
    case kInkerKind:
      return WriteInker(fields, element);
    case kSubdivKind:
      return WriteSubdivision(fields, element);
    default:  // the physics and deform modifiers carry nothing further
      return;
  }
}

}  // namespace modifier_blocks

#pragma once
// The readable scene dump that -D asks for: the node palette with the node
// tree, then the light, model, shader, material, texture and motion palettes,
// each entry with its properties, written to the output path followed by
// ".DebugInfo.txt". No program reads the file; its lines are fixed for the
// people and tools that look at it.
//
// Every writer does nothing while the dump is off (switch 0: the file could
// not be made) or when its object is null; failed reads end the block they
// are in without a message. Names are written as the palettes hold them (a
// '%' stays a '%'), cut to 1023 bytes, bone names to 254, at whole UTF-8
// characters. Dumping a model resource leaves it at resolution factor 0.0.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "IFXDataTypes.h"
#include "IFXResult.h"

class IFXLightResource;
class IFXMaterialResource;
class IFXModelResource;
class IFXMotionResource;
class IFXNode;
class IFXPalette;
class IFXShaderLitTexture;
class IFXSkeletonModifier;
class IFXStyle;
class IFXTextureObject;
class Matrix4x4;
struct Quaternion;
struct AuthorBone;
struct Vector3;
struct Vector4;

class SceneDebugDump {
 public:
  static constexpr U32 kSwitchCount = 22;
  static constexpr U32 kPropertySwitch = 21;  // property blocks of palette entries

  SceneDebugDump();
  virtual ~SceneDebugDump();
  SceneDebugDump(const SceneDebugDump&) = delete;
  SceneDebugDump& operator=(const SceneDebugDump&) = delete;

  // Turns every switch on and starts the file with its two title lines; a
  // file that cannot be made turns the dump off. Always IFX_SUCCESS.
  IFXRESULT Open(const std::string& outputPath);
  void Close();
  // Switches 1 to 21; IFX_E_OUT_OF_RANGE for any other index.
  IFXRESULT SetCategory(U32 index, I32 value);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintCategory(U32 index, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Sections, in the order the builder writes them.
  void DumpNodePalette(IFXPalette* palette);
  void DumpLightPalette(IFXPalette* palette);
  void DumpModelPalette(IFXPalette* palette);
  void DumpShaderPalette(IFXPalette* palette);
  void DumpMaterialPalette(IFXPalette* palette);
  void DumpTexturePalette(IFXPalette* palette);
  void DumpMotionPalette(IFXPalette* palette);

  // Entries.
  void DumpPalette(IFXPalette* palette);
  // The entry lines of a palette inside another entry's block; `afterEntry`
  // (may be empty) adds to each.
  void ListPalette(IFXPalette* palette, const std::function<void(U32)>& afterEntry);
  void DumpLight(IFXLightResource* light);
  void DumpModelResource(IFXModelResource* resource);
  void DumpSkeleton(IFXSkeletonModifier* skeleton);
  void DumpBone(const AuthorBone& bone);
  void DumpStylePalette(IFXPalette* palette, U32 meshCount);
  void DumpStyle(IFXStyle* style, U32 meshCount);
  void DumpShader(IFXShaderLitTexture* shader);
  void DumpShaderLayer(IFXShaderLitTexture* shader, U32 channel);
  void DumpMaterial(IFXMaterialResource* material);
  void DumpTexture(IFXTextureObject* texture);
  void DumpMotion(IFXMotionResource* motion);
  // Up to `count` nodes from `node` on along the siblings, each indented by
  // `indent` blanks, with their subtrees. IFX_E_NULL_ARGUMENT for a null
  // node; the first failure of the walk.
  IFXRESULT DumpHierarchy(IFXPalette* palette, IFXNode* node, U32 indent, U32 count);

  // Values.
  void PrintText(std::string_view text);
  void PrintFloat(F32 value);
  void PrintVector3(const Vector3& value);
  void PrintVector4(const Vector4& value);
  void PrintRow(F32 a, F32 b, F32 c, F32 d);
  void PrintMatrix(const Matrix4x4& matrix);
  void PrintQuaternion(const Quaternion& rotation);

 private:
  bool On() const;
  void PrintName(std::string_view name, std::size_t limit);
  void PrintEntryName(IFXPalette& palette, U32 index);
  // The three title lines; false (after "\tEmpty Palette") when the palette
  // has no entry, with *first its first index otherwise.
  bool BeginSection(IFXPalette& palette, const char* title, U32* first);
  // The entry lines of every section but the node one; `block` writes an
  // entry's property block from its palette index and visit count.
  template <class Block>
  void DumpEntries(IFXPalette* palette, const char* title, Block block, bool motionStars = false,
                   bool modelDashes = false);
  void DumpNode(IFXPalette& palette, U32 index);
  void DumpView(IFXNode& node);
  void DumpModelNode(IFXNode& node);
  void DumpModelChain(IFXModelResource& resource);

  std::FILE* file = nullptr;
  I32 switches[kSwitchCount] = {};
};

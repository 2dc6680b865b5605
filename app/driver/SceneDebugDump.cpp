/*
 * Writes a plain-text listing of a 3D scene to a file named after the conversion's output,
 * covering its light, model, shader, material, texture, motion and node palettes. Open sets the
 * switches and creates the file, the palette dumps follow, and Close ends it. A palette dump walks
 * the entries with First and Next, prints index and name, then asks for the entry's resource under
 * the interface the section needs and passes it to the dump for that kind. Text reaches the file
 * through Print, PrintCategory and PrintText, which write nothing unless On holds, so a dump
 * called without an open file has no output. Dumping a model resource also changes its resolution
 * factor.
 */
#include "SceneDebugDump.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <vector>

#include "AuthorBone.h"
#include "BoundingSphere.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModel.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXMotionResource.h"
#include "IFXNode.h"
#include "IFXPalette.h"
#include "IFXParameterTable.h"
#include "IFXPtr.h"
#include "IFXShaderLitTexture.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonMixer.h"
#include "IFXSkeletonModifier.h"
#include "IFXSkeletonModifierParam.h"
#include "IFXStyle.h"
#include "IFXTextureObject.h"
#include "IFXView.h"
#include "KitString.h"
#include "Matrix4x4.h"
#include "PlatformMessages.h"
#include "MotionKeyFrame.h"
#include "UpdateRecordTable.h"

namespace {

// Both limits count bytes, not characters, and are applied through Cut.
constexpr std::size_t kNameLimit = 1023;
constexpr std::size_t kBoneNameLimit = 254;
// The rule lines carry their own line break, so the formats that print them add none.
constexpr const char* kStars = "*****************\n";
constexpr const char* kDashes = "\t-----------------------\n";

// The first `limit` bytes of the text, less a UTF-8 character cut in two.
std::string_view Cut(std::string_view text, std::size_t limit) {
  // A text of exactly `limit` bytes is returned whole, and past this test text[limit] exists and
  // may be read below.
  if (text.size() <= limit) return text;
  // text[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut falls
  // inside a character, so the end moves back to that character's lead byte. With limit 1023 and a
  // two-byte character at bytes 1022 and 1023, byte 1023 is a continuation, end becomes 1022, and
  // 1022 bytes remain.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The dump's formats use %d, which takes an int, so unsigned counts and indices pass through here.
// A value above the int range prints as negative: 0xFFFFFFFF shows as -1.
int Int(U32 value) { return static_cast<int>(value); }

// The shader channels in the order the dump lists them, with their words and
// the line each enabled layer channel gets.
struct ChannelLine {
  // A bit mask, tested against the set of bits that GetChannels returns.
  U32 channel;
  // Printed in the one-line list of enabled channels; its leading blanks separate it from the word
  // before.
  const char* word;
  const char* id;         // null: no line of its own
  const char* intensity;
};
// DumpShader goes through these rows twice, first for the list of words and then for the detail
// lines, so reordering them changes both parts of the output.
constexpr ChannelLine kShaderChannelRows[] = {
    {kChannelMaterial, "  Material", nullptr, nullptr},
    {kChannelBase, "  Base", "Base ID:  ", "    Base (Diffuse) Intensity: "},
    {kChannelOpacity, "  Opacity", "Opacity ID:  ", "    Opacity Intensity:  "},
    {kChannelBump, "  Bump", "Bump ID:  ", "    Bump Intensity:  "},
    {kChannelGloss, "  Gloss", "GlossID:  ", "    Gloss Intensity:  "},
    {kChannelSpecularLighting, "  SpecularLighting", "Specular Lighting ID:  ",
     "    Specular Lighting Intensity:  "},
    {kChannelDiffuseLighting, "  DiffuseLighting", "Diffuse Lighting ID:  ", "    Diffuse Lighing Intensity:  "},
    {kChannelReflection, "  Reflection", "Reflection ID:  ", "    Reflection Intensity:  "},
};

// Maps an enumeration value to its words by position, or to null when the value lies past the
// list, which each caller must test. With the four light words, 3 gives the spot light and 4 gives
// null. The list itself dies with the calling statement, but the returned pointer is to a string
// literal and stays valid.
const char* Pick(std::initializer_list<const char*> words, U32 value) {
  return value < words.size() ? words.begin()[value] : nullptr;
}

}  // namespace

SceneDebugDump::SceneDebugDump() = default;

SceneDebugDump::~SceneDebugDump() { Close(); }

// ---------------------------------------------------------------------------
// The file and its switches

IFXRESULT SceneDebugDump::Open(const std::string& outputPath) {
  // Switches go back to on at each Open, including switch 0 after an earlier failure, so
  // SetCategory has an effect only when called after Open.
  for (I32& on : switches) on = 1;
  // A dump still open from an earlier call is finished first, since the assignment below would
  // otherwise lose its handle.
  Close();
  const std::string name = outputPath + ".DebugInfo.txt";
  // Mode "w" empties an existing file of the same name.
  file = std::fopen(name.c_str(), "w");
  if (!file) {
    // Asked for, so its absence is told; the conversion itself goes on.
    platform::ReportProblem(platform::CannotWrite(name, errno) + "; the conversion goes on without the dump");
    // Switch 0 stays off until the next Open, because SetCategory refuses that index. Success is
    // returned all the same, so a caller that checks the result does not stop.
    switches[0] = 0;
    return IFX_SUCCESS;
  }
  Print("Debug Info for %s\n", outputPath.c_str());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[64] = "\n";
  // asctime_r ends its text with a line break, so the stamp line is followed by a blank one. The
  // fallback is a lone line break, which keeps the same layout when the time cannot be converted;
  // the buffer is rewritten because a failed call need not leave it intact.
  if (!localtime_r(&now, &local) || !asctime_r(&local, stamp)) std::strcpy(stamp, "\n");
  Print("Dumped at:  %s\n", stamp);
  return IFX_SUCCESS;
}

// May be called repeatedly: the handle is cleared after closing, so a second call, or the
// destructor after an explicit Close, does nothing.
void SceneDebugDump::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

IFXRESULT SceneDebugDump::SetCategory(U32 index, I32 value) {
  // Index 0 is the master switch that Open controls, so it cannot be set from outside;
  // kPropertySwitch is the highest index accepted.
  if (index < 1 || index > kPropertySwitch) return IFX_E_OUT_OF_RANGE;
  switches[index] = value;
  return IFX_SUCCESS;
}

// Switches 0 and 1 both silence the whole dump, so SetCategory(1, 0) stops the output while the
// file stays open.
bool SceneDebugDump::On() const { return switches[0] != 0 && switches[1] != 0 && file != nullptr; }

// The format must be a fixed text. Names from the scene go through PrintName instead, where a
// percent sign has no special meaning.
void SceneDebugDump::Print(const char* format, ...) {
  if (!On()) return;
  va_list values;
  va_start(values, format);
  std::vfprintf(file, format, values);
  va_end(values);
}

void SceneDebugDump::PrintCategory(U32 index, const char* format, ...) {
  // The bound is tested before the array is read, so an index out of range prints nothing.
  if (!On() || index >= kSwitchCount || switches[index] == 0) return;
  va_list values;
  va_start(values, format);
  std::vfprintf(file, format, values);
  va_end(values);
}

// ---------------------------------------------------------------------------
// Values

void SceneDebugDump::PrintText(std::string_view text) {
  // Written by length, because a view need not end in a null byte, and without a format, so
  // percent signs come out unchanged.
  if (On()) std::fwrite(text.data(), 1, text.size(), file);
}

void SceneDebugDump::PrintName(std::string_view name, std::size_t limit) { PrintText(Cut(name, limit)); }

void SceneDebugDump::PrintFloat(F32 value) { Print("F32: %f", value); }

void SceneDebugDump::PrintVector3(const Vector3& value) { Print("X: %f, Y: %f, Z: %f", value.x, value.y, value.z); }

void SceneDebugDump::PrintVector4(const Vector4& value) {
  Print("W: %f, X: %f, Y: %f, Z: %f", value.x, value.y, value.z, value.w);
}

void SceneDebugDump::PrintRow(F32 a, F32 b, F32 c, F32 d) { Print("(%10f,  %10f,  %10f,  %10f)", a, b, c, d); }

// Prints sixteen consecutive floats, four to a line: m[0] to m[3] first, then m[4] to m[7], and so
// on. A column of the matrix therefore runs across the page.
void SceneDebugDump::PrintMatrix(const Matrix4x4& matrix) {
  for (U32 column = 0; column < 4; ++column) {
    const F32* values = matrix.m + 4 * column;
    Print("\t\t");
    PrintRow(values[0], values[1], values[2], values[3]);
    Print("\n");
  }
}

// Prints the raw components, then the same rotation as angles in degrees, found by way of a
// rotation matrix. The matrix formulas do not divide by the length, so they hold for a unit
// quaternion. For w = z = 0.7071 and x = y = 0, cell (0,0) is 0, (1,0) is 1 and (0,1) is -1, a
// quarter turn about Z.
void SceneDebugDump::PrintQuaternion(const Quaternion& q) {
  Print("Quat: %f, %f, %f, %f", q.w, q.x, q.y, q.z);
  // Just the nine rotation cells are assigned below; the others keep what the default constructor
  // gave them.
  Matrix4x4 rotation;
  rotation.At(0, 0) = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  rotation.At(1, 0) = 2.0f * (q.x * q.y + q.z * q.w);
  rotation.At(2, 0) = 2.0f * (q.x * q.z - q.y * q.w);
  rotation.At(0, 1) = 2.0f * (q.x * q.y - q.z * q.w);
  rotation.At(1, 1) = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  rotation.At(2, 1) = 2.0f * (q.y * q.z + q.x * q.w);
  rotation.At(0, 2) = 2.0f * (q.x * q.z + q.y * q.w);
  rotation.At(1, 2) = 2.0f * (q.y * q.z - q.x * q.w);
  rotation.At(2, 2) = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  F32 x = 0.0f, y = 0.0f, z = 0.0f;
  rotation.GetEulerAngles(x, y, z);  // a singular matrix leaves the angles 0
  // The degrees of the original tool, whose pi was 3.1416.
  const auto degrees = [](F32 angle) { return angle * 180.0 / 3.1416; };
  Print(" (X: %f, Y:%f, Z:%f)", degrees(x), degrees(y), degrees(z));
}

// ---------------------------------------------------------------------------
// Sections

void SceneDebugDump::PrintEntryName(IFXPalette& palette, U32 index) {
  KitString name;
  // When the name cannot be read the entry is still listed, with nothing after "Name:".
  if (IFXSUCCESS(palette.GetName(index, &name))) PrintName(name.View(), kNameLimit);
}

// Prints the boxed title and finds the first entry. False means there is none: the title and the
// empty notice are then already written, and the caller must skip its loop because `first` holds
// no usable index.
bool SceneDebugDump::BeginSection(IFXPalette& palette, const char* title, U32* first) {
  Print("\n%s", kStars);
  Print("%s", title);
  Print("%s", kStars);
  if (IFXFAILURE(palette.First(first))) {
    Print("\tEmpty Palette");
    return false;
  }
  return true;
}

// The walk shared by the resource sections. It calls `block` with the palette's own index and the
// entry's running position from 0; the two can differ, as Next decides which index follows.
template <class Block>
void SceneDebugDump::DumpEntries(IFXPalette* palette, const char* title, Block block, bool motionStars,
                                 bool modelDashes) {
  // A null palette leaves no trace in the dump, not even a title. Testing On here also avoids
  // walking the palette for output that would be dropped.
  if (!palette || !On()) return;
  U32 index = 0;
  if (!BeginSection(*palette, title, &index)) return;
  U32 count = 0;
  // The test can come last because BeginSection has already confirmed a first entry.
  do {
    if (motionStars) {
      for (int i = 0; i < 2; ++i) Print("    ********************************************************\n");
    }
    Print("\t*** Entry %d:  Index: %d\t  Name:", Int(count), Int(index));
    PrintEntryName(*palette, index);
    Print("\n");
    // With the property switch off the section shrinks to its list of indices and names.
    if (switches[kPropertySwitch]) block(index, count);
    if (modelDashes) Print("\n\t-------------------------------------------------------\n");
    // Raised only after the block has run, so the block sees the same number as the entry's
    // heading.
    ++count;
  } while (IFXSUCCESS(palette->Next(&index)));
}

// The entry's resource as the section's interface; null when it does not
// answer.
template <class T>
IFXPtr<T> EntryAs(IFXPalette& palette, U32 index, IFXRESULT* result = nullptr) {
  IFXPtr<T> object;
  const IFXRESULT answer = palette.GetResourceInterface(index, T::kIID, object.Receive());
  // The raw answer is handed out because some callers must tell IFX_SUCCESS from other codes that
  // also count as success.
  if (result) *result = answer;
  // Clears whatever a failed query may have left in the pointer, so callers need only test for
  // null.
  if (IFXFAILURE(answer)) object.Reset();
  return object;
}

// The smart pointer EntryAs returns lives until the end of the statement, so the raw pointer taken
// from it is valid for the whole DumpLight call. The palette is dereferenced only inside the
// block, which DumpEntries never runs for a null palette. The sections below follow the same
// pattern.
void SceneDebugDump::DumpLightPalette(IFXPalette* palette) {
  DumpEntries(palette, "Light Palette\n",
              [&](U32 index, U32) { DumpLight(EntryAs<IFXLightResource>(*palette, index).Get()); });
}

void SceneDebugDump::DumpModelPalette(IFXPalette* palette) {
  DumpEntries(
      palette, "Model Palette\n",
      [&](U32 index, U32) { DumpModelResource(EntryAs<IFXModelResource>(*palette, index).Get()); }, false, true);
}

void SceneDebugDump::DumpShaderPalette(IFXPalette* palette) {
  DumpEntries(palette, "Shader Palette\n",
              [&](U32 index, U32) { DumpShader(EntryAs<IFXShaderLitTexture>(*palette, index).Get()); });
}

void SceneDebugDump::DumpMaterialPalette(IFXPalette* palette) {
  DumpEntries(palette, "Material Palette\n",
              [&](U32 index, U32) { DumpMaterial(EntryAs<IFXMaterialResource>(*palette, index).Get()); });
}

// The first entry visited (the default texture) never shows its properties,
// and only a query answering exactly IFX_SUCCESS does.
void SceneDebugDump::DumpTexturePalette(IFXPalette* palette) {
  DumpEntries(palette, "Texture Palette\n", [&](U32 index, U32 count) {
    IFXRESULT answer = IFX_SUCCESS;
    IFXPtr<IFXTextureObject> texture = EntryAs<IFXTextureObject>(*palette, index, &answer);
    if (count > 0 && answer == IFX_SUCCESS) DumpTexture(texture.Get());
  });
}

// The trailing true asks for two rows of stars above each entry, which set off the long key frame
// lists.
void SceneDebugDump::DumpMotionPalette(IFXPalette* palette) {
  DumpEntries(
      palette, "Motion Palette\n",
      [&](U32 index, U32) { DumpMotion(EntryAs<IFXMotionResource>(*palette, index).Get()); }, true);
}

void SceneDebugDump::DumpPalette(IFXPalette* palette) { ListPalette(palette, nullptr); }

// The plain listing, without a title and one tab deeper than the resource sections. `afterEntry`
// may be empty, as DumpPalette passes it; otherwise it runs after each name line. The property
// switch is not looked at here, so a callback that prints properties has to test it.
void SceneDebugDump::ListPalette(IFXPalette* palette, const std::function<void(U32)>& afterEntry) {
  if (!palette || !On()) return;
  U32 index = 0;
  if (IFXFAILURE(palette->First(&index))) {
    Print("\tEmpty Palette");
    return;
  }
  U32 count = 0;
  do {
    Print("\t\t*** Entry %d:  Index: %d\t  Name:", Int(count++), Int(index));
    PrintEntryName(*palette, index);
    Print("\n");
    if (afterEntry) afterEntry(index);
  } while (IFXSUCCESS(palette->Next(&index)));
}

// ---------------------------------------------------------------------------
// Nodes

void SceneDebugDump::DumpNodePalette(IFXPalette* palette) {
  // Two passes over the same palette: first a flat list with each node's details, then the tree of
  // names below the first entry. The property switch plays no part in either.
  if (!palette || !On()) return;
  U32 index = 0;
  if (!BeginSection(*palette, "Node Palette\n", &index)) return;
  U32 count = 0;
  do {
    Print("\t*** Entry %d:  Index: %d   Name:", Int(count++), Int(index));
    PrintEntryName(*palette, index);
    // The name line is still open at this point; DumpNode adds the node's kind and ends the line.
    DumpNode(*palette, index);
  } while (IFXSUCCESS(palette->Next(&index)));

  Print("\n\t%s", kStars);
  Print("\tHierarchy display\n");
  Print("\t%s", kStars);
  U32 first = 0;
  // The palette is known to have an entry, since BeginSection succeeded. That first entry is taken
  // as the root of the tree.
  palette->First(&first);
  IFXPtr<IFXNode> world = EntryAs<IFXNode>(*palette, first);
  if (world) {
    KitString name;
    palette->GetName(first, &name);
    // The width pads a single blank to three columns. The root's children are then printed at 6,
    // their children at 9, and so on.
    Print("\t%*c", 3, ' ');
    PrintName(name.View(), kNameLimit);
    Print("\n");
    U32 children = 0;
    IFXNode* child = nullptr;
    // The first child is asked for only when the count is above zero, so DumpHierarchy starts with
    // a node to print.
    if (IFXSUCCESS(world->GetChildCount(0, &children)) && children > 0 &&
        IFXSUCCESS(world->GetFirstChild(&child))) {
      DumpHierarchy(palette, child, 6, children);
    }
  }
  Print("\n");
}

// The rest of a node's name line, its matrix and its closing line. A node
// kind the node does not answer is only skipped.
void SceneDebugDump::DumpNode(IFXPalette& palette, U32 index) {
  IFXPtr<IFXBaseInterface> resource;
  IFXPtr<IFXNode> node;
  // From here `result` decides how much is printed: after a failure the remaining details are
  // skipped, but the line break and the closing rule still follow.
  IFXRESULT result = palette.GetResource(index, resource.ReceiveTyped());
  if (IFXSUCCESS(result)) result = resource.Query(node);
  if (IFXSUCCESS(result)) {
    IFXPtr<IFXLight> light;
    // The answer to this query is not stored in `result`, so a node that is not a light goes on to
    // the view and model tests. A light whose resource index cannot be read does fail, and loses
    // its matrix too.
    if (IFXSUCCESS(node.Query(light))) {
      U32 lightIndex = 0;
      result = light->GetLightResourceIndex(&lightIndex);
      if (IFXSUCCESS(result)) Print("    NodeType:  Light   PaletteID:  %d", Int(lightIndex));
    }
  }
  // Both calls are made for any node that got this far; each asks for its own interface and
  // returns at once when the node lacks it.
  if (IFXSUCCESS(result)) DumpView(*node);
  if (IFXSUCCESS(result)) DumpModelNode(*node);
  Print("\n");
  Matrix4x4 matrix;
  if (IFXSUCCESS(result)) result = node->GetMatrix(&matrix);
  if (IFXSUCCESS(result)) PrintMatrix(matrix);
  Print("%s", kDashes);
}

void SceneDebugDump::DumpView(IFXNode& node) {
  IFXPtr<IFXView> view;
  if (IFXFAILURE(IFXQuery(&node, view))) return;
  Print("    NodeType:  View (camera)\n");
  Print("\t\tView Parameters:  ");
  U32 mode = 0;
  F32 value = 0.0f;
  // `mode` counts only when this call succeeds; otherwise its initial 0 could be mistaken for a
  // real projection mode.
  const bool known = IFXSUCCESS(view->GetProjectionMode(&mode));
  // The value is read as part of the condition, so a known projection whose height or angle cannot
  // be read ends up as "Unknown view" and not with a made-up number.
  if (known && mode == kProjectionOrthographic && IFXSUCCESS(view->GetOrthoHeight(&value))) {
    Print("Orthographic view, height %f\n", value);
  } else if (known && mode == kProjectionPerspective && IFXSUCCESS(view->GetFieldOfView(&value))) {
    Print("Perspective view, field of view %f degrees\n", value);
  } else {
    Print("Unknown view\n");
  }
  // The results of the getters below are not checked; the starting zeros are what prints when one
  // of them leaves its argument alone.
  F32 offsetX = 0.0f, offsetY = 0.0f, sizeX = 0.0f, sizeY = 0.0f;
  view->GetViewOffset(&offsetX, &offsetY);
  view->GetViewSize(&sizeX, &sizeY);
  Print("\t\t\tOffset:  X=%f, Y=%f; Size:  X=%f, Y=%f\n", offsetX, offsetY, sizeX, sizeY);
  Print("\t\t\tNear Clip:  %f;  Far Clip:  %f\n", view->GetNearClip(), view->GetFarClip());
  U32 clearColor = 0, clearDepth = 0;
  view->GetClearFlag(kViewClearColor, &clearColor);
  view->GetClearFlag(kViewClearDepth, &clearDepth);
  // The view gives red, green and blue; the fourth value of each row is 0.
  F32 color[4] = {}, accumulator[4] = {}, depth = 0.0f;
  U32 stencil = 0;
  view->GetClearValue(kViewClearColor, color);
  view->GetClearValue(kViewClearAccumulator, accumulator);
  view->GetClearValue(kViewClearDepth, &depth);
  view->GetClearValue(kViewClearStencil, &stencil);
  // The stencil word's bits are shown as a float, as the dump always did.
  F32 stencilBits = 0.0f;
  // Copies the bit pattern, not the number. A stencil of 1 becomes a tiny denormal and prints as
  // 0.000000, while 0x3F800000 prints as 1.000000.
  std::memcpy(&stencilBits, &stencil, sizeof stencilBits);
  Print("\t\t\tClear State:  ");
  Print("%s", clearColor ? "BufferColor=True, " : "BufferColor=False, ");
  Print("%s", clearDepth ? "BufferDepth=True\n" : "BufferDepth=False\n");
  Print("\t\t\tBuffer Color = ");
  PrintRow(color[0], color[1], color[2], color[3]);
  Print("\n\t\t\tBuffer Accumulator = ");
  PrintRow(accumulator[0], accumulator[1], accumulator[2], accumulator[3]);
  Print("\n\t\t\tBuffer Depth = %f, Buffer Stencil = %f", depth, stencilBits);
}

void SceneDebugDump::DumpModelNode(IFXNode& node) {
  IFXPtr<IFXModel> model;
  if (IFXFAILURE(IFXQuery(&node, model))) return;
  U32 resource = 0, style = 0;
  model->GetResourceIndex(&resource);
  model->GetStyleIndex(&style);
  Print("    NodeType:  Model   PaletteID:  %d   StyleID:  %d\n", Int(resource), Int(style));
  // The first link is fixed text; the loop adds one word for each parameter block the node really
  // has.
  Print("\t\tModifier Param Chain:  MRM_Modifier");
  IFXPtr<IFXModifierParam> param = IFXPtr<IFXModifierParam>::Adopt(node.GetFirstModifierParam());
  while (param) {
    // Both pointers are declared outside the tests because `player` only borrows from one of them
    // and is used after the tests end.
    IFXPtr<IFXSkeletonModifierParam> skeletonPlayer;
    IFXPtr<IFXKeyFrameModifierParam> keyPlayer;
    IFXSkeletonModifierParam* player = nullptr;
    // The order matters for an object that answers both interfaces: it is listed as Skeleton.
    if (IFXSUCCESS(param.Query(skeletonPlayer))) {
      Print(", Skeleton");
      player = skeletonPlayer.Get();
    } else if (IFXSUCCESS(param.Query(keyPlayer))) {
      Print(", KeyFrame");
      player = keyPlayer.Get();
    } else {
      Print(", Unknown");
    }
    // Only entry 0 of the queue is named. Without motions the parentheses are left out; a null
    // entry still prints them.
    if (player && player->GetMotionCount() > 0) {
      KitString name;
      IFXSkeletonMixer* newest = player->GetQueueEntry(0);
      if (newest) newest->GetName(&name);
      Print(" (");
      PrintName(name.View(), kNameLimit);
      Print(")");
    }
    param = IFXPtr<IFXModifierParam>::Adopt(param->GetNextParam());
  }
}

// Prints up to `count` siblings from `node` on, each followed by its own subtree three columns
// deeper, so the order is depth first. The first failure ends the sibling loop and is returned
// through the levels above, which stop as well.
IFXRESULT SceneDebugDump::DumpHierarchy(IFXPalette* palette, IFXNode* node, U32 indent, U32 count) {
  if (!node) return IFX_E_NULL_ARGUMENT;
  IFXRESULT result = IFX_SUCCESS;
  // The count bounds the walk even if the sibling chain is longer, and the null test ends it if
  // the chain is shorter.
  for (U32 i = 0; i < count && node && IFXSUCCESS(result); ++i) {
    IFXPtr<IFXBaseInterface> identity;
    U32 index = 0;
    result = IFXQuery(node, identity);
    // The palette is searched by the node's base interface. Only exactly IFX_SUCCESS counts as
    // found; a node that is not found is passed over with its whole subtree, and the walk goes on
    // with its next sibling.
    if (IFXSUCCESS(result) && palette && palette->FindByResource(identity.Get(), &index) == IFX_SUCCESS) {
      KitString name;
      palette->GetName(index, &name);
      Print("\t%*c", static_cast<int>(indent), ' ');
      PrintName(name.View(), kNameLimit);
      Print("\n");
      U32 children = 0;
      IFXNode* child = nullptr;
      result = node->GetChildCount(0, &children);
      if (IFXSUCCESS(result) && children > 0) result = node->GetFirstChild(&child);
      if (IFXSUCCESS(result) && children > 0) result = DumpHierarchy(palette, child, indent + 3, children);
    }
    // Stays null when the step fails, so the loop cannot repeat the same node.
    IFXNode* next = nullptr;
    if (IFXSUCCESS(result)) result = node->GetNextSibling(&next);
    node = next;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Resources

void SceneDebugDump::DumpLight(IFXLightResource* light) {
  if (!light || !On()) return;
  Print("\t\tLight Resource:\n");
  const char* type = Pick({"\t\t\t-- Ambient\n", "\t\t\t-- Directional light\n", "\t\t\t-- Point light\n",
                           "\t\t\t-- Spot light\n"},
                          light->GetType());
  Print("%s", type ? type : "\t\t\t-- Unknown\n");
  Vector4 color;
  light->GetColor(&color);
  Print("\t\t\tR: %f, G: %f, B: %f, Alpha ignored\n", color.x, color.y, color.z);
  F32 attenuation[3] = {};
  // Without attenuation the entry ends here, so the spot angle, the attributes and the closing
  // rule are missing from it.
  if (IFXFAILURE(light->GetAttenuation(attenuation))) return;
  Print("\t\t\tAttenuation:  Const = %f, Linear = %f, Quadradic = %f\n", attenuation[0], attenuation[1],
        attenuation[2]);
  if (light->GetType() == kLightSpot) Print("\t\t\tSpot Angle:  %f\n", light->GetSpotAngle());
  const U8 attributes = light->GetAttributes();
  Print("\t\t\tAttributes:");
  // The attributes are independent bits, so none, some or all three words can appear.
  if (attributes & kLightEnabled) Print(" Enabled");
  if (attributes & kLightSpecular) Print(" Specular");
  if (attributes & kLightSpotDecay) Print(" SpotDecay");
  Print("\n%s", kDashes);
}

// The statistics are taken at full resolution; the resource is left at its
// lowest.
void SceneDebugDump::DumpModelResource(IFXModelResource* resource) {
  if (!resource || !On()) return;
  Print("\t\tModel Resource\n");
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(resource->GetDataSource());
  IFXPtr<IFXModelData> data;
  IFXMeshGroup* group = nullptr;
  UpdateRecordTable* records = nullptr;
  // The order of the tests matters: `data` is used only after its query succeeded, and the group
  // and record pointers are checked for null even after success.
  if (IFXFAILURE(IFXQuery(source.Get(), data)) || IFXFAILURE(data->GetMeshGroup(&group)) ||
      IFXFAILURE(data->GetUpdateRecordGroup(&records)) || !group || !records) {
    return;
  }
  // Must come before the mesh loop, as face and vertex counts depend on the current resolution.
  // The early return above happens before this change and leaves the factor as it was.
  resource->SetResolutionFactor(1.0f);
  const U32 meshCount = group->GetNumMeshes();
  Print("\t\t\tThis IFXMeshGroup contains %d IFXMesh(es) and %d Update records.\n", Int(meshCount),
        Int(records->GetMeshCount()));
  Print("\t\t\tMesh statistics:\n");
  for (U32 i = 0; i < meshCount; ++i) {
    IFXMesh* mesh = group->GetMesh(i);
    // The null mesh gets its own line, so the numbers of the later meshes still match their
    // indices.
    if (!mesh) {
      Print("\t\t\t\t%d:  GetMesh returned null\n", Int(i));
      continue;
    }
    // A mesh may have no update records; both of its update columns then show 0.
    const MeshUpdates* updates = records->GetMeshUpdates(i);
    Print("\t\t\t\t%d:  Faces:  %d  Verts: %d  Res Changes: %d  Face Updates: %d\n", Int(i),
          Int(mesh->GetNumFaces()), Int(mesh->GetNumVertices()), Int(updates ? updates->GetChangeCount() : 0),
          Int(updates ? updates->GetFaceUpdateCount() : 0));
  }
  BoundingSphere sphere;
  // The modifier chain and the style palette depend on this too: if the sphere cannot be read,
  // neither is printed.
  if (IFXSUCCESS(data->GetBoundingSphere(&sphere))) {
    Print("\t\tBounding Sphere at %f, %f, %f, radius %f\n", sphere.centre.x, sphere.centre.y, sphere.centre.z,
          sphere.radius);
    DumpModelChain(*resource);
    Print("\t\t%s", kStars);
    Print("\t\tStyle Palette\n");
    Print("\t\t%s", kStars);
    IFXPtr<IFXPalette> styles;
    if (IFXSUCCESS(data->GetStylePalette(styles.ReceiveTyped()))) DumpStylePalette(styles.Get(), meshCount);
  }
  resource->SetResolutionFactor(0.0f);
}

void SceneDebugDump::DumpModelChain(IFXModelResource& resource) {
  Print("\t\tModifier Chain:  MRM_Modifier");
  IFXPtr<IFXModifier> modifier = IFXPtr<IFXModifier>::Adopt(resource.GetNextModifier());
  while (modifier) {
    IFXPtr<IFXSkeletonModifier> skeleton;
    IFXPtr<IFXKeyFrameModifier> keyFrame;
    if (IFXSUCCESS(modifier.Query(skeleton))) {
      // The bones and weights are written before the word, so in the file they stand between the
      // start of the chain line and ", Skeleton".
      DumpSkeleton(skeleton.Get());
      Print(", Skeleton");
    } else if (IFXSUCCESS(modifier.Query(keyFrame))) {
      Print(", KeyFrame");
    } else {
      Print(", Unknown");
    }
    modifier = IFXPtr<IFXModifier>::Adopt(modifier->GetNextModifier());
  }
  Print("\n");
}

void SceneDebugDump::DumpStylePalette(IFXPalette* palette, U32 meshCount) {
  // The callback runs before ListPalette returns, so capturing by reference is enough, and it
  // never runs for a null palette.
  ListPalette(palette, [&](U32 index) {
    if (switches[kPropertySwitch]) DumpStyle(EntryAs<IFXStyle>(*palette, index).Get(), meshCount);
  });
}

void SceneDebugDump::DumpStyle(IFXStyle* style, U32 meshCount) {
  if (!style || !On()) return;
  for (U32 i = 0; i < meshCount; ++i) {
    U32 shader = 0;
    const IFXRESULT result = style->GetShaderIndex(i, &shader);
    if (IFXFAILURE(result)) {
      Print("\t\t\t%d:  GetShaderID returned an error: %x\n", Int(i), static_cast<unsigned>(result));
      // The first failing mesh ends the list for this style; later meshes are not tried.
      return;
    }
    Print("\t\t\t%d:  ShaderID: %d\n", Int(i), Int(shader));
  }
}

void SceneDebugDump::DumpSkeleton(IFXSkeletonModifier* modifier) {
  IFXPtr<IFXSkeleton> skeleton;
  if (!modifier || !On() || IFXFAILURE(IFXQuery(modifier, skeleton))) return;
  // No bone count is asked for: the loop runs until the skeleton refuses an index. A fresh
  // AuthorBone each round keeps values of one bone from showing up in the next.
  for (U32 b = 0;; ++b) {
    AuthorBone bone;
    if (IFXFAILURE(skeleton->GetBoneInfo(b, &bone))) break;
    Print("\nSkeleton Bone %d\n", Int(b));
    DumpBone(bone);
  }
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(modifier->GetDataSource());
  IFXPtr<IFXModelData> data;
  IFXMeshGroup* group = nullptr;
  // The bones are already printed by now, so a modifier without usable model data loses only its
  // weight section.
  if (IFXFAILURE(IFXQuery(source.Get(), data)) || IFXFAILURE(data->GetMeshGroup(&group)) || !group) return;
  Print("\nWeight Data:\n");
  for (U32 m = 0; m < group->GetNumMeshes(); ++m) {
    U32 total = 0;
    const IFXRESULT result = skeleton->GetTotalBoneWeightCount(m, &total);
    if (IFXFAILURE(result)) {
      Print("\tMesh %d:  GetTotalBoneWeightCount returned error %x\n", Int(m), static_cast<unsigned>(result));
      return;
    }
    Print("\tMesh %d:  TotalWeights = %d\n", Int(m), Int(total));
  }
}

void SceneDebugDump::DumpBone(const AuthorBone& bone) {
  Print("Bone Name: ");
  // Bone names have their own, shorter limit.
  PrintName(bone.name.View(), kBoneNameLimit);
  Print("\nParent ID: %d\n", bone.parent);
  Print("Bone Length: ");
  PrintFloat(bone.length);
  Print("\nBone Disp: ");
  PrintVector3(bone.displacement);
  Print("\nBone Rotation: ");
  PrintQuaternion(bone.rotation);
  Print("\n");
}

// Lists the enabled channels on one line, then gives a detail line and the layer's blending for
// each enabled channel that has an id text. With only Material and Base set, the list reads "
// Material  Base" and one detail line follows, for Base.
void SceneDebugDump::DumpShader(IFXShaderLitTexture* shader) {
  if (!shader || !On()) return;
  Print("\t\tShader Properties\n");
  Print("\t\t\tEnabled Channels:");
  const U32 channels = shader->GetChannels();
  // Printed only when no bit is set at all; a bit that has no row in the table shows neither this
  // nor a word.
  if (channels == 0) Print("None");
  for (const ChannelLine& line : kShaderChannelRows) {
    if (channels & line.channel) Print("%s", line.word);
  }
  Print("\n");
  Print("\t\t\tMaterial ID:  %d\n", Int(shader->GetMaterialID()));
  for (const ChannelLine& line : kShaderChannelRows) {
    if (!line.id || !(channels & line.channel)) continue;
    // A channel the shader keeps no texture for (Bump) shows 0 and 0.0.
    U32 texture = 0;
    F32 intensity = 0.0f;
    shader->GetTextureID(line.channel, &texture);
    shader->GetIntensity(line.channel, &intensity);
    Print("\t\t\t%s%d%s%f\n", line.id, Int(texture), line.intensity, intensity);
    DumpShaderLayer(shader, line.channel);
  }
  Print("%s", kDashes);
}

// Builds the layer's lines piece by piece, reusing `value` for one getter after another. The first
// getter that fails ends the output where it stands, and a value past the end of a word list
// prints nothing for that piece.
void SceneDebugDump::DumpShaderLayer(IFXShaderLitTexture* shader, U32 channel) {
  if (!shader || !On()) return;
  U32 value = 0;
  F32 constant = 0.0f;
  if (IFXFAILURE(shader->GetBlendFunction(channel, &value))) return;
  Print("\t\t\t\t");
  const char* function = Pick({"Blend Function:  Replace", "Blend Function:  Add", "Blend Function:  Multiply",
                               "Blend Function:  Blend"},
                              value);
  if (function) Print("%s", function);
  if (IFXFAILURE(shader->GetBlendSource(channel, &value))) return;
  const char* source = Pick({",  Blend Source:  Alpha\n", ",  Blend Source:  Constant\n"}, value);
  if (source) Print("%s", source);
  if (IFXFAILURE(shader->GetTextureMode(channel, &value))) return;
  Print("\t\t\t\t");
  const char* mode = Pick({"Texture Mode:  None", "Texture Mode:  Planar", "Texture Mode:  Cylindrical",
                           "Texture Mode:  Spherical", "Texture Mode:  Reflection", "Texture Mode:  Diffuse Lighting",
                           "Texture Mode:  Specular Lighting"},
                          value);
  if (mode) Print("%s", mode);
  if (IFXFAILURE(shader->GetBlendConstant(channel, &constant))) return;
  Print(", Blend Constant: %f\n", constant);
}

void SceneDebugDump::DumpMaterial(IFXMaterialResource* material) {
  if (!material || !On()) return;
  Vector4 a, b;
  F32 value = 0.0f;
  U32 transparent = 0;
  // The lambda gives the getters a common early exit: the first failure skips the remaining
  // properties, yet the closing rule after it is still printed.
  const bool read = [&] {
    Print("\t\tMaterial Resource:\n");
    if (IFXFAILURE(material->GetAmbient(&a))) return false;
    Print("\t\t\tAmbient:  %f %f %f", a.x, a.y, a.z);
    if (IFXFAILURE(material->GetDiffuse(&b))) return false;
    Print("    Diffuse:  %f %f %f\n", b.x, b.y, b.z);
    if (IFXFAILURE(material->GetSpecular(&a))) return false;
    Print("\t\t\tSpecular:  %f %f %f", a.x, a.y, a.z);
    if (IFXFAILURE(material->GetEmission(&b))) return false;
    Print("    Emission:  %f %f %f\n", b.x, b.y, b.z);
    if (IFXFAILURE(material->GetOpacity(&value))) return false;
    Print("\t\t\tOpacity:  %f", value);
    if (IFXFAILURE(material->GetTransparent(&transparent))) return false;
    // Only the value 1 counts as transparent; other nonzero values add no word.
    if (transparent == 1) Print("    Transparent");
    if (IFXFAILURE(material->GetReflectivity(&value))) return false;
    Print("    Reflectivity:  %f\n", value);
    return true;
  }();
  (void)read;
  Print("\n%s", kDashes);
}

void SceneDebugDump::DumpTexture(IFXTextureObject* texture) {
  IFXPtr<IFXParameterTable> parameters;
  if (!texture || !On() || IFXFAILURE(IFXQuery(texture, parameters))) return;
  // The order ties the three arrays together: position 0 is the width, 1 the height and 2 the
  // format, in names, keys and values alike.
  const char* const names[] = {"width", "height", "format"};
  U32 keys[3] = {};
  U32 values[3] = {};
  if (IFXFAILURE(parameters->FindKeys(names, 3, keys))) return;
  // A width or height that cannot be read is shown as 0 if the call leaves its argument alone,
  // whereas a missing format drops the whole line.
  for (U32 i = 0; i < 2; ++i) parameters->GetValue(keys[i], sizeof values[i], &values[i]);
  if (IFXFAILURE(parameters->GetValue(keys[2], sizeof values[2], &values[2]))) return;
  Print("\t\tWidth:  %d, Height: %d,  ", Int(values[0]), Int(values[1]));
  // Values without a case are shown as numbers, so 2 prints "Format unknown:  2".
  switch (values[2]) {
    case 1: Print("Format:  8-bit Alpha\n"); break;
    case 3: Print("Format:  24-bit RGB\n"); break;
    case 4: Print("Format:  32-bit RGBA\n"); break;
    default: Print("Format unknown:  %d\n", Int(values[2])); break;
  }
}

void SceneDebugDump::DumpMotion(IFXMotionResource* motion) {
  if (!motion || !On()) return;
  U32 tracks = 0;
  const IFXRESULT counted = motion->GetTrackCount(&tracks);
  // Makes the heading say 0 tracks and keeps the loop from running on a count that was never
  // delivered.
  if (IFXFAILURE(counted)) tracks = 0;
  Print("Dumping IFXMotion Object with %d Tracks.\n", Int(tracks));
  for (U32 t = 0; t < tracks; ++t) {
    KitString name;
    motion->GetTrackName(t, &name);
    Print("Track: ");
    PrintName(name.View(), kNameLimit);
    Print("\n");
    U32 count = 0;
    // A track whose count or keys cannot be read keeps its name line, and the dump goes on with
    // the next track.
    if (IFXFAILURE(motion->GetKeyFrameCount(t, &count))) continue;
    // GetKeyFrames writes into this storage, so it has to hold `count` elements before the call.
    std::vector<MotionKeyFrame> keys(count);
    if (IFXFAILURE(motion->GetKeyFrames(t, 0, count, keys.data()))) continue;
    for (const MotionKeyFrame& key : keys) {
      Print("\tKeyFrame Time: %f POSITION:", key.time);
      PrintVector3(key.position);
      Print(" ROTATION: ");
      PrintQuaternion(key.rotation);
      Print("\n");
      Print("\t\tSCALE:");
      PrintVector3(key.scale);
      Print("\n");
    }
  }
}

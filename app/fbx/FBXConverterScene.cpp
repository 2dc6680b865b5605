// FBXConverter: textures, materials, the node tree, groups, cameras and
// lights.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AnyCaseFile.h"
#include "FBXConverter.h"
#include "IFXLightResource.h"
#include "IFXMaterialResource.h"
#include "IFXShaderLitTexture.h"
#include "IFXView.h"
#include "KFbxCamera.h"
#include "KFbxScene.h"
#include "Matrix4x4.h"
#include "PlatformMessages.h"
#include "ResultWords.h"
#include "TextureFiles.h"
#include "TextureImage.h"

namespace {

// The name is printed as given. ConvertTexture and ConvertMaterial pass it already cut by CutName,
// so the line shows the name under which the builder gets it.
void PrintLine(const char* kind, const std::string& name) { std::printf("%s %s\n", kind, name.c_str()); }

void PrintNodeLine(const char* kind, const NodeDesc& desc) {
  std::printf("%s %s\t Parent %s\n", kind, desc.name.c_str(), desc.parentName.c_str());
}

// Hands the result back unchanged, so a method can end in return Failed(result). The failure line
// appears once for each call that passes a failing result, and the tree walk counts on that to
// print one line per level.
IFXRESULT Failed(IFXRESULT result) {
  if (IFXFAILURE(result)) PrintFailureLine();
  return result;
}

KFbxXMatrix Turn(double x, double y, double z) {
  KFbxXMatrix turn;
  turn.SetRotation(KFbxVector4{x, y, z, 0.0});
  return turn;
}

// Components are passed on without scaling or a cap, unlike in ScaledColor. The callers here pass
// an alpha of 0.
Vector4 ColorOf(const KFbxColor& color, F32 alpha) {
  Vector4 value;
  value.Set(static_cast<F32>(color.red), static_cast<F32>(color.green), static_cast<F32>(color.blue), alpha);
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine's side

IFXRESULT FBXConverter::MakeShader(const std::string& name, U32* index, IFXPtr<IFXShaderLitTexture>* shader,
                                   IFXPtr<IFXMaterialResource>* material) {
  return builder.AddShader(name, index, shader, material);
}

IFXRESULT FBXConverter::MakeTexture(const std::string& name, const TextureImage& image, U32* index) {
  return builder.AddTexture(name, image.width, image.height, image.channels, image.pixels, index);
}

// ---------------------------------------------------------------------------
// Textures

IFXRESULT FBXConverter::ConvertTextures() {
  // Without a scene there is nothing to walk, so this fails. Once a scene exists it succeeds, even
  // if every texture is left out.
  if (!scene) return IFX_E_GENERAL;
  for (const KFbxTexture* texture : scene->CollectTextures()) ConvertTexture(*texture);
  return IFX_SUCCESS;
}

// Tries the candidate files in order and stops at the first that both loads and becomes a texture.
// Every path returns success, so a texture that cannot be converted costs only its own image and a
// message.
IFXRESULT FBXConverter::ConvertTexture(const KFbxTexture& texture) {
  const std::string name = CutName(useFileNameAsTextureName ? texture.FileName() : texture.ObjectName());
  PrintLine("Texture", name);
  TextureImage image;
  std::string why;  // the first file found that did not load, and its reason
  for (const std::string& candidate : TextureFileCandidates(texture.FileName(), texture.RelativeFileName())) {
    const std::optional<std::filesystem::path> file = FindFileAnyCase(candidate);
    if (!file) continue;
    if (image.Load(file->string())) {
      const IFXRESULT made = MakeTexture(name, image, nullptr);
      if (IFXSUCCESS(made)) return IFX_SUCCESS;
      // A file that loaded but was refused ends the search, and its reason replaces any earlier
      // read failure.
      why = "it cannot be made: " + ResultCodeText(made);
      break;
    }
    // Only the first unreadable file is remembered. If candidate one is damaged and candidate two
    // is too, the message names candidate one, while a later candidate that works drops the reason
    // altogether.
    if (why.empty()) why = "cannot read \"" + platform::Printable(file->string()) + "\": " + image.Problem();
  }
  // An empty reason at this point means that no candidate was found on disk, since both other
  // outcomes set one. The message then names the absolute file name, or the relative one when the
  // first is empty.
  if (why.empty()) {
    const std::string& named = texture.FileName().empty() ? texture.RelativeFileName() : texture.FileName();
    why = "its file \"" + platform::Printable(named) + "\" is not found";
  }
  // The conversion goes on without it, as a scene with an unreadable image
  // does on every road; the line says what is missing.
  if (m_toldTextures.insert(name).second) {
    // Two textures that share a cut name give one message, because insert reports true only for a
    // name not told before.
    platform::ReportProblem("texture \"" + platform::Printable(name) + "\" is left out: " + why);
  }
  return IFX_SUCCESS;
}

// ---------------------------------------------------------------------------
// Materials

IFXRESULT FBXConverter::ConvertMaterials() {
  if (!scene) return IFX_E_GENERAL;
  // Results are dropped on purpose of the loop going on: a material that fails has printed its
  // failure line, and the next ones are still converted.
  for (const KFbxSurfaceMaterial* material : scene->CollectMaterials()) ConvertMaterial(*material);
  return IFX_SUCCESS;
}

IFXRESULT FBXConverter::ConvertMaterial(const KFbxSurfaceMaterial& source) {
  const std::string name = CutName(source.ObjectName());
  PrintLine("Material", name);
  IFXPtr<IFXMaterialResource> material;
  const IFXRESULT result = MakeShader(name, nullptr, nullptr, &material);
  // Success without a material object counts as a failure too, since the conversions below
  // dereference it.
  if (IFXFAILURE(result) || !material) return Failed(IFXFAILURE(result) ? result : IFX_E_GENERAL);
  // Phong is asked for before Lambert because a Phong source also passes as a Lambert one, as
  // ConvertPhong shows. A source of neither kind keeps the values the new material came with.
  if (const KFbxSurfacePhong* phong = source.AsPhong()) {
    ConvertPhong(*phong, *material);
  } else if (const KFbxSurfaceLambert* lambert = source.AsLambert()) {
    ConvertLambert(*lambert, *material);
  }
  return result;
}

// Multiplies each component by the factor and caps it at 1, with no lower cap. A colour of (0.8,
// 0.2, 0.0) with factor 1.5 gives (1.0, 0.3, 0.0); alpha is 1.
Vector4 FBXConverter::ScaledColor(const KFbxColor& color, double factor) {
  const auto scaled = [factor](double component) {
    const double value = component * factor;
    return static_cast<F32>(value > 1.0 ? 1.0 : value);
  };
  Vector4 value;
  value.Set(scaled(color.red), scaled(color.green), scaled(color.blue), 1.0f);
  return value;
}

// Takes the whole part of the base-2 logarithm from the binary exponent, a tenth per doubling. An
// exponent of 20 is 0.625 * 2^5, so it gives (5 - 1) * 0.1 = 0.4. Inputs from 1 up to just below
// 2048 land in 0..1; 0 gives -0.1.
F32 FBXConverter::ReflectivityOf(double shininessExponent) {
  int exponent = 0;
  std::frexp(shininessExponent, &exponent);
  return static_cast<F32>(exponent - 1) * 0.1f;
}

void FBXConverter::ConvertLambert(const KFbxSurfaceLambert& source, IFXMaterialResource& material) {
  material.SetAmbient(ScaledColor(source.AmbientColor, source.AmbientFactor));
  material.SetDiffuse(ScaledColor(source.DiffuseColor, source.DiffuseFactor));
  // Opacity is one minus the luminance of the scaled transparent colour. A colour of (0.5, 0, 0)
  // with factor 1 gives a grey of 0.149456 and an opacity of about 0.85. The weights add up to
  // 1.000001, so without the clamp pure white would give an opacity just below 0.
  const Vector4 transparent = ScaledColor(source.TransparentColor, source.TransparencyFactor);
  const double grey = std::clamp(0.298912 * transparent.x + 0.586611 * transparent.y + 0.114478 * transparent.z,
                                 0.0, 1.0);
  material.SetOpacity(static_cast<F32>(1.0 - grey));
  material.SetEmission(ScaledColor(source.EmissiveColor, source.EmissiveFactor));
}

void FBXConverter::ConvertPhong(const KFbxSurfacePhong& source, IFXMaterialResource& material) {
  ConvertLambert(source, material);
  material.SetSpecular(ScaledColor(source.SpecularColor, source.SpecularFactor));
  // A value the material refuses (outside 0..1) leaves its default.
  material.SetReflectivity(ReflectivityOf(source.ShininessExponent));
}

// ---------------------------------------------------------------------------
// Nodes

bool FBXConverter::IsSceneRoot(const KFbxNode* node) const {
  // A null node counts as the root, so a node without a parent and a child of the scene root are
  // both treated as top level.
  return !node || (scene && node == scene->RootNode());
}

// The root itself is not converted; its children become the top-level nodes. The first failure
// stops the walk. Animations are told only after the whole tree is done, because a node noted
// early may still turn up in m_sampled later.
IFXRESULT FBXConverter::ConvertNodeTree() {
  if (!scene) return IFX_E_GENERAL;
  const KFbxNode& root = *scene->RootNode();
  IFXRESULT result = IFX_SUCCESS;
  for (int i = 0; i < root.ChildCount() && IFXSUCCESS(result); ++i) result = ConvertNode(*root.ChildAt(i));
  if (IFXSUCCESS(result)) TellUnplayedAnimations();
  return Failed(result);
}

// Motions play on models and their skeletons only; the animation of any
// other node is told rather than lost unseen.
void FBXConverter::TellUnplayedAnimations() {
  for (const KFbxNode* node : m_animatedOthers) {
    if (m_sampled.count(node)) continue;
    platform::ReportProblem("the animation of \"" + platform::Printable(CutName(node->ObjectName())) +
                            "\" is left out: only models and their skeletons carry motions");
  }
  // Both lists hold pointers to nodes of this scene, so they are emptied once told and do not
  // reach into another run.
  m_animatedOthers.clear();
  m_sampled.clear();
}

IFXRESULT FBXConverter::ConvertNode(KFbxNode& node) {
  // Depth first without recursion, so that a deep tree cannot overflow the
  // stack: parents are added before their children.
  std::vector<KFbxNode*> pending{&node};
  // Runs in step with pending: each push and pop on one must be matched on the other, or the depth
  // used for the failure lines belongs to another node.
  std::vector<std::size_t> depths{0};
  IFXRESULT result = IFX_SUCCESS;
  std::size_t depth = 0;
  while (!pending.empty() && IFXSUCCESS(result)) {
    KFbxNode* current = pending.back();
    depth = depths.back();
    pending.pop_back();
    depths.pop_back();
    const KFbxNodeAttribute* attribute = current->DefaultAttribute();
    const int type = attribute ? attribute->AttributeType() : 0;
    const KTimeSpan interval = current->AnimationInterval();
    // Noted are nodes other than meshes whose current take differs from the default one and spans
    // some time. An interval whose start equals its stop holds no motion to lose.
    if (type != KFbxNodeAttribute::kMesh && current->CurrentTakeNode() != current->DefaultTakeNode() &&
        interval.start != interval.stop) {
      m_animatedOthers.push_back(current);
    }
    // Any other node, with or without an attribute, becomes a group, so that its children still
    // find a parent of that name.
    switch (type) {
      case KFbxNodeAttribute::kMesh: result = ConvertMesh(*current); break;
      case KFbxNodeAttribute::kLight: result = ConvertLight(*current); break;
      case KFbxNodeAttribute::kCamera: result = ConvertCamera(*current); break;
      default: result = ConvertGroup(*current); break;
    }
    // Children are pushed last to first, so the first is popped next: A, B, C go on as C, B, A,
    // and A's whole subtree is converted before B. A failed node pushes none.
    for (int i = current->ChildCount(); i-- > 0 && IFXSUCCESS(result);) {
      pending.push_back(current->ChildAt(i));
      depths.push_back(depth + 1);
    }
  }
  // Each enclosing level of the failed node says so.
  if (IFXFAILURE(result)) {
    // The loop ends right at the failing node, so depth is still its own. At depth 2 this prints
    // three lines, besides those from the node's own conversion and from ConvertNodeTree.
    for (std::size_t level = 0; level <= depth; ++level) PrintFailureLine();
  }
  return result;
}

// Divides the parent's global matrix out of the node's, both from the default take. With plain
// shifts, a parent at x = 5 and a node at x = 7 give a local x of 2. The turn is multiplied on the
// right, so it acts in the node's own axes, before its placement.
KFbxXMatrix FBXConverter::LocalMatrix(const KFbxNode& node, const KFbxXMatrix& turn) const {
  const KFbxXMatrix global = node.GlobalMatrixDefaultTake() * turn;
  const KFbxNode* parent = node.ParentNode();
  const KFbxXMatrix parentGlobal = parent ? parent->GlobalMatrixDefaultTake() : KFbxXMatrix();
  return parentGlobal.Inverse() * global;
}

IFXRESULT FBXConverter::FillNodeDesc(const KFbxNode& node, NodeDesc& desc) const {
  desc.name = CutName(node.ObjectName());
  // The parent's name goes through the same CutName as when the parent was added; otherwise the
  // two would no longer match.
  desc.parentName = IsSceneRoot(node.ParentNode()) ? "<NULL>" : CutName(node.ParentNode()->ObjectName());
  FillMatrix(LocalMatrix(node, KFbxXMatrix()), desc.matrix);
  return IFX_SUCCESS;
}

// Swaps the indices: entry (k, r) of the source goes to (r, k). Only three of the four components
// in each group are copied, and the last row stays as a fresh Matrix4x4 has it.
void FBXConverter::FillMatrix(const KFbxXMatrix& source, Matrix4x4& matrix) {
  matrix = Matrix4x4();
  for (U32 k = 0; k < 4; ++k) {
    for (U32 r = 0; r < 3; ++r) matrix.At(r, k) = static_cast<F32>(source.Get(static_cast<int>(k), static_cast<int>(r)));
  }
}

IFXRESULT FBXConverter::ConvertGroup(KFbxNode& node) {
  NodeDesc desc;
  IFXRESULT result = FillNodeDesc(node, desc);
  if (IFXSUCCESS(result)) {
    PrintNodeLine("Group", desc);
    result = builder.AddGroup(desc);
  }
  return Failed(result);
}

// Horizontal and focal-length modes divide the angle by the film's aspect ratio. A film 1.6 wide
// and 0.8 high with squeeze 1 has ratio 2, so 60 becomes 30. The vertical modes pass the angle
// through, and an unknown mode gives 0.
double FBXConverter::FieldOfViewOf(int apertureMode, double fieldOfView, double filmWidth, double filmHeight,
                                   double filmSqueezeRatio) {
  const double ratio = filmWidth * filmSqueezeRatio / filmHeight;
  switch (apertureMode) {
    case KFbxCamera::kHorizontalAndVertical:
    case KFbxCamera::kVertical: return fieldOfView;
    case KFbxCamera::kHorizontal:
    case KFbxCamera::kFocalLength: return fieldOfView / ratio;
    default: return 0.0;
  }
}

// What a view cannot hold of the camera: its picture's shape, and clip
// distances below the view's least, 1.
void FBXConverter::TellUnkeptOptics(const std::string& name, const KFbxCamera& camera) {
  const std::string head = "camera \"" + platform::Printable(name) + "\": ";
  const double ratio = camera.FilmWidth * camera.FilmSqueezeRatio / camera.FilmHeight;
  // A film height of 0 makes the ratio infinite or not a number; there is then no shape to speak
  // of, and nothing is told.
  if (ratio != 1.0 && std::isfinite(ratio)) {
    TellProblem(head + "its aspect ratio (" + platform::ShortNumber(ratio) + ") is not kept: a view holds its " +
                (camera.CameraProjectionType != 0 ? "height" : "vertical field of view") + " only");
  }
  // 0 gives no clip distance; a near clip of 1 is the view's own.
  if (camera.NearPlane > 0.0 && camera.NearPlane < 1.0) {
    TellProblem(head + "its near clip (" + platform::ShortNumber(camera.NearPlane) +
                ") is not kept: a view clips at 1 or more");
  }
  // Here 1 itself is told, unlike for the near clip, because ConvertCamera passes on only a far
  // clip above 1.
  if (camera.FarPlane > 0.0 && camera.FarPlane <= 1.0) {
    TellProblem(head + "its far clip (" + platform::ShortNumber(camera.FarPlane) +
                ") is not kept: a view clips beyond 1");
  }
}

// Each step runs only while the result is a success, so the first refusal skips the later steps
// that test it, and view is used only after AddView succeeded.
IFXRESULT FBXConverter::ConvertCamera(KFbxNode& node) {
  const KFbxCamera* camera = node.CameraAttribute();
  if (!camera) return Failed(IFX_E_GENERAL);
  NodeDesc desc;
  IFXRESULT result = FillNodeDesc(node, desc);
  // The layer's camera looks along +x; a view looks along its -z.
  if (!node.LookAtTarget()) FillMatrix(LocalMatrix(node, Turn(0.0, -90.0, 0.0)), desc.matrix);
  IFXPtr<IFXView> view;
  if (IFXSUCCESS(result)) {
    PrintNodeLine("Camera", desc);
    result = builder.AddView(desc, &view);
  }
  const bool orthographic = camera->CameraProjectionType != 0;
  if (IFXSUCCESS(result)) result = view->SetProjectionMode(orthographic ? 1 : 0);
  if (IFXSUCCESS(result)) {
    result = view->SetFieldOfView(static_cast<F32>(FieldOfViewOf(
        camera->ApertureMode, camera->FieldOfView, camera->FilmWidth, camera->FilmHeight, camera->FilmSqueezeRatio)));
  }
  // A height of 0 or less is not passed on; the view then keeps the one it has.
  if (IFXSUCCESS(result) && orthographic && camera->OrthographicHeight > 0.0) {
    result = view->SetOrthoHeight(static_cast<F32>(camera->OrthographicHeight));
  }
  if (IFXSUCCESS(result)) TellUnkeptOptics(desc.name, *camera);
  if (IFXSUCCESS(result) && camera->NearPlane > 1.0) result = view->SetNearClip(static_cast<F32>(camera->NearPlane));
  if (IFXSUCCESS(result) && camera->FarPlane > 1.0) view->SetFarClip(static_cast<F32>(camera->FarPlane));
  if (IFXSUCCESS(result)) result = view->SetClearFlag(kViewClearColor, 1);
  if (IFXSUCCESS(result)) {
    const Vector4 background = ColorOf(camera->BackgroundColor, 0.0f);
    const F32 values[4] = {background.x, background.y, background.z, background.w};
    result = view->SetClearValue(kViewClearColor, values);
  }
  // One branch is a temporary, so the conditional yields a temporary as well, and binding it to
  // the const reference keeps it alive to the end of the method. Fog belongs to the whole scene
  // and is therefore repeated on each view.
  const KFbxGlobalLightSettings& fog = scene ? scene->GlobalLightSettings() : KFbxGlobalLightSettings();
  if (IFXSUCCESS(result)) result = view->SetFogEnabled(fog.FogEnabled ? 1 : 0);
  if (IFXSUCCESS(result)) result = view->SetFogColor(ColorOf(fog.FogColor, 0.0f));
  // A mode outside 0..2 is skipped rather than failed, leaving the view's own mode.
  if (IFXSUCCESS(result) && fog.FogMode >= 0 && fog.FogMode <= 2) {
    result = view->SetFogMode(static_cast<U32>(fog.FogMode));
  }
  if (IFXSUCCESS(result)) result = view->SetFogNear(static_cast<F32>(fog.FogStart));
  if (IFXSUCCESS(result)) result = view->SetFogFar(static_cast<F32>(fog.FogEnd));
  return Failed(result);
}

// Fills one of the constant, linear and quadratic factors, chosen by decayType, and leaves the
// others 0. Intensity is a percentage: 50 gives i = 0.5, and with a decay start of 2 the linear
// factor is 1 / (0.5 * 2) = 1 and the quadratic one 1 / (0.5 * 4) = 0.5. Multiplied by that power
// of the start distance, each comes to 1 / i.
bool FBXConverter::AttenuationOf(double intensity, double decayStart, int decayType, F32 (&factors)[3]) {
  const double i = intensity * 0.01;
  // The lower bound keeps a decay start of 0 or less from causing a division by zero.
  const double d = std::max(decayStart, static_cast<double>(0.00001f));
  double values[3] = {0.0, 0.0, 0.0};
  if (decayType == 0) values[0] = 1.0 / i;
  else if (decayType == 1) values[1] = 1.0 / (i * d);
  else values[2] = 1.0 / (i * d * d);
  for (int k = 0; k < 3; ++k) {
    factors[k] = static_cast<F32>(values[k]);
    // Checked after the narrowing, because a value that is finite as a double may not be as an
    // F32. On false the array may be only partly filled and must not be used.
    if (!std::isfinite(factors[k])) return false;
  }
  return true;
}

IFXRESULT FBXConverter::ConvertLight(KFbxNode& node) {
  const KFbxLight* light = node.LightAttribute();
  if (!light) return Failed(IFX_E_GENERAL);
  NodeDesc desc;
  IFXRESULT result = FillNodeDesc(node, desc);
  // The layer's light shines along -y; a light resource along its -z.
  FillMatrix(LocalMatrix(node, Turn(-90.0, 0.0, 0.0)), desc.matrix);
  IFXPtr<IFXLightResource> resource;
  if (IFXSUCCESS(result)) {
    PrintNodeLine("Light", desc);
    result = builder.AddLight(desc, &resource);
  }
  if (IFXFAILURE(result)) return Failed(result);
  // Ambient stands for every light type the switch does not list.
  U32 type = kLightAmbient;
  switch (light->LightType) {
    case KFbxLight::kPoint: type = kLightPoint; break;
    case KFbxLight::kDirectional: type = kLightDirectional; break;
    case KFbxLight::kSpot: type = kLightSpot; break;
    default: break;
  }
  resource->SetType(type);
  resource->SetColor(ColorOf(light->Color, 0.0f));
  F32 factors[3];
  // An intensity of 0 gives infinite factors: the light keeps its default.
  if (AttenuationOf(light->Intensity, light->DecayStart.value_or(1.0), light->DecayType.value_or(0), factors)) {
    result = resource->SetAttenuation(factors);
  }
  resource->SetSpotAngle(static_cast<F32>(light->ConeAngle));
  return Failed(result);
}

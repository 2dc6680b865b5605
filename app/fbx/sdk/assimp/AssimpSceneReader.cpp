#include "AssimpSceneReader.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "AssimpMath.h"
#include "AssimpReadParts.h"
#include "FbxPluginRegistry.h"
#include "KFbxScene.h"
#include "PlatformMessages.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

struct Axis {
  double x = 0.0, y = 0.0, z = 0.0;
};

double Dot(const Axis& a, const Axis& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Axis Cross(const Axis& a, const Axis& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Normalize(Axis& a) {
  const double length = std::sqrt(Dot(a, a));
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  a = {a.x / length, a.y / length, a.z / length};
  return true;
}

// `wanted` made perpendicular to the unit axis `to`; any perpendicular when
// `wanted` gives none.
Axis Perpendicular(const Axis& to, Axis wanted) {
  const double along = Dot(wanted, to);
  wanted = {wanted.x - along * to.x, wanted.y - along * to.y, wanted.z - along * to.z};
  if (Normalize(wanted)) return wanted;
  const double ax = std::abs(to.x), ay = std::abs(to.y), az = std::abs(to.z);
  const Axis helper = ax <= ay && ax <= az ? Axis{1, 0, 0} : ay <= az ? Axis{0, 1, 0} : Axis{0, 0, 1};
  return Perpendicular(to, helper);
}

// The frame whose stored rows are the x, y and z axes and the position.
KFbxXMatrix Frame(const Axis& x, const Axis& y, const Axis& z, const aiVector3D& position) {
  KFbxXMatrix frame;
  const Axis axes[3] = {x, y, z};
  for (int row = 0; row < 3; ++row) {
    frame.Set(row, 0, axes[row].x);
    frame.Set(row, 1, axes[row].y);
    frame.Set(row, 2, axes[row].z);
  }
  frame.Set(3, 0, position.x);
  frame.Set(3, 1, position.y);
  frame.Set(3, 2, position.z);
  return frame;
}

Axis FromVector(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// The library's camera looks along its look-at direction with its up; ours
// along +x with +y up.
KFbxXMatrix CameraFrame(const aiCamera& camera, const aiVector3D& position) {
  Axis x = FromVector(camera.mLookAt);
  if (!Normalize(x)) x = {1, 0, 0};
  const Axis y = Perpendicular(x, FromVector(camera.mUp));
  return Frame(x, y, Cross(x, y), position);
}

// The library's light shines along its direction; ours along -y, with the
// library's up as -z (as its FBX reader gives it).
KFbxXMatrix LightFrame(const aiLight& light, const aiVector3D& position) {
  Axis y = FromVector(light.mDirection);
  y = {-y.x, -y.y, -y.z};
  if (!Normalize(y)) y = {0, 1, 0};
  const Axis up = FromVector(light.mUp);
  const Axis z = Perpendicular(y, Axis{-up.x, -up.y, -up.z});
  return Frame(Cross(y, z), y, z, position);
}

// The position of a camera or light in its node's frame. The library's 3DS
// reader gives the world position both to the node and to the camera or
// light, its glTF readers the node's translation to the camera: the node's
// is kept.
aiVector3D OwnPosition(const aiVector3D& position, bool nodesPosition) {
  return nodesPosition ? aiVector3D() : position;
}

KFbxNode* FreeNode(const AssimpNodeTable& nodes, const aiString& name) {
  KFbxNode* node = nodes.Find(name.C_Str());
  if (!node || node->MeshAttribute() || node->CameraAttribute() || node->LightAttribute()) return nullptr;
  return node;
}

std::string Quoted(const aiString& name) { return "\"" + platform::Printable(name.C_Str()) + "\""; }

std::string Degrees(double degrees) { return platform::ShortNumber(degrees) + " degrees"; }

// The full vertical angle of a view whose full horizontal angle and width
// to height ratio are given, in degrees.
double VerticalDegrees(double horizontal, double aspect) {
  const double half = horizontal * 0.5 / kDegreesPerRadian;
  return 2.0 * std::atan(std::tan(half) / aspect) * kDegreesPerRadian;
}

// Whether the library's glTF readers read the file: they give a perspective
// camera's vertical angle times its width to height ratio as the
// horizontal one, and the node's translation as the camera's position.
bool IsGltf(const aiScene& source) {
  aiString format;
  return source.mMetaData && source.mMetaData->Get("SourceAsset_Format", format) &&
         std::string_view(format.C_Str()).starts_with("glTF");
}

void ReadCamera(const aiCamera& from, const AssimpReadOptions& options, bool scaledVertical, KFbxCamera& camera) {
  const bool orthographic = from.mOrthographicWidth > 0.0f;
  camera.CameraProjectionType = orthographic ? 1 : 0;
  // The library gives the full horizontal angle, except from 3DS files,
  // where the value is the lens in millimetres.
  const double value = from.mHorizontalFOV * kDegreesPerRadian;
  const double horizontal = options.readerIndex == FbxPluginRegistry::k3ds && value > 0.0 ? 2400.0 / value : value;
  // A view holds the vertical angle and an orthographic view its height:
  // with the width to height ratio they are worked out and given as such;
  // without one the picture is taken as square, and that is told.
  const bool hasAspect = from.mAspect > 0.0f && std::isfinite(from.mAspect);
  const double aspect = hasAspect ? from.mAspect : 1.0;
  const bool turns = horizontal > 0.0 && horizontal < 180.0;  // wider is refused by the view anyway
  camera.FieldOfView = !turns ? horizontal : scaledVertical ? horizontal / aspect : VerticalDegrees(horizontal, aspect);
  camera.ApertureMode = KFbxCamera::kVertical;
  camera.FilmWidth = aspect;
  camera.FilmHeight = 1.0;
  camera.FilmSqueezeRatio = 1.0;
  camera.OrthographicHeight = orthographic ? 2.0 * from.mOrthographicWidth / aspect : 0.0;
  if (!hasAspect) {
    platform::ReportProblem("camera " + Quoted(from.mName) + " gives no aspect ratio: " +
                            (orthographic ? "its width (" + platform::ShortNumber(2.0 * from.mOrthographicWidth) +
                                                ") is read as its height"
                                          : "its horizontal field of view (" + Degrees(horizontal) +
                                                ") is read as its vertical one"));
  }
  camera.NearPlane = from.mClipPlaneNear;
  camera.FarPlane = from.mClipPlaneFar;
}

int LightType(aiLightSourceType type) {
  switch (type) {
    case aiLightSource_POINT:
      return KFbxLight::kPoint;
    case aiLightSource_DIRECTIONAL:
      return KFbxLight::kDirectional;
    case aiLightSource_SPOT:
      return KFbxLight::kSpot;
    default:
      return KFbxLight::kOther;
  }
}

// The library's FBX reader turns a decay start d into a constant d, a
// linear 2 / d or a quadratic 2 / d^2 term; other readers give the terms as
// the file has them, read here as 1 / d or 1 / d^2.
void ReadDecay(const aiLight& from, bool fromFbx, KFbxLight& light) {
  const double constant = from.mAttenuationConstant;
  const double linear = from.mAttenuationLinear;
  const double quadratic = from.mAttenuationQuadratic;
  // The layer keeps one term: the highest given. The others are told.
  const int given = (constant > 0.0) + (linear > 0.0) + (quadratic > 0.0);
  if (given > 1) {
    platform::ReportProblem("light " + Quoted(from.mName) + " has " +
                            std::to_string(given) + " attenuation terms; only its " +
                            (quadratic > 0.0 ? "quadratic" : "linear") + " term is kept");
  }
  const double scale = fromFbx ? 2.0 : 1.0;
  if (quadratic > 0.0) {
    light.DecayType = 2;
    light.DecayStart = std::sqrt(scale / quadratic);
  } else if (linear > 0.0) {
    light.DecayType = 1;
    light.DecayStart = scale / linear;
  } else if (constant > 0.0) {
    light.DecayType = 0;
    light.DecayStart = fromFbx ? constant : 1.0 / constant;
  }
}

void ReadLight(const aiLight& from, int readerIndex, KFbxLight& light) {
  light.LightType = LightType(from.mType);
  // The library's colour already carries the intensity; an ambient light
  // has only its ambient colour.
  const aiColor3D& color = from.mType == aiLightSource_AMBIENT ? from.mColorAmbient : from.mColorDiffuse;
  light.Color = {color.r, color.g, color.b};
  if (from.mType == aiLightSource_AREA) {
    platform::ReportProblem("light " + Quoted(from.mName) +
                            " is an area light, which is read as an ambient light");
  }
  light.Intensity = 100.0;
  light.ConeAngle = from.mAngleOuterCone * kDegreesPerRadian;
  if (from.mType == aiLightSource_SPOT && from.mAngleInnerCone < from.mAngleOuterCone) {
    platform::ReportProblem("light " + Quoted(from.mName) + ": its inner cone (" +
                            Degrees(from.mAngleInnerCone * kDegreesPerRadian) +
                            ") is not kept; the light's cone is its outer cone (" + Degrees(light.ConeAngle) + ")");
  }
  ReadDecay(from, readerIndex == FbxPluginRegistry::kFbx, light);
}

template <class Key, class LibraryKey, class Convert>
std::vector<Key> Keys(const LibraryKey* keys, unsigned count, double ticksPerSecond, Convert convert) {
  std::vector<Key> result;
  result.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    result.push_back(Key{KTime::SecondsToTime(keys[i].mTime / ticksPerSecond), convert(keys[i].mValue)});
  std::stable_sort(result.begin(), result.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  return result;
}

KFbxTransformCurves Curves(const aiNodeAnim& channel, double ticksPerSecond) {
  auto vector = [](const aiVector3D& v) { return FromLibrary(v, 0.0); };
  auto quaternion = [](const aiQuaternion& q) { return FromLibrary(q); };
  KFbxTransformCurves curves;
  curves.translation = Keys<KFbxVectorKey>(channel.mPositionKeys, channel.mNumPositionKeys, ticksPerSecond, vector);
  curves.rotation = Keys<KFbxQuaternionKey>(channel.mRotationKeys, channel.mNumRotationKeys, ticksPerSecond, quaternion);
  curves.scaling = Keys<KFbxVectorKey>(channel.mScalingKeys, channel.mNumScalingKeys, ticksPerSecond, vector);
  return curves;
}

void GiveNullAttributes(const AssimpNodeTable& nodes) {
  for (const auto& [from, node] : nodes.nodes)
    if (!node->DefaultAttribute()) node->SetAttribute(std::make_unique<KFbxNull>(node->ObjectName()));
}

// A camera or light goes on the node of its name, one that holds nothing else.
void TellWithoutNode(const char* kind, const aiString& name) {
  platform::ReportProblem(std::string(kind) + " " + Quoted(name) +
                          " is left out: no node of its name is free to carry it");
}

// One take is read: the other animations are told, once, by name.
void TellOtherAnimations(const aiScene& source) {
  if (source.mNumAnimations < 2) return;
  std::string names;
  for (unsigned i = 1; i < source.mNumAnimations; ++i)
    names += (i == 1 ? "" : ", ") + Quoted(source.mAnimations[i]->mName);
  platform::ReportProblem("left out " + platform::Counted(source.mNumAnimations - 1, "animation", "animations") + " (" +
                          names + "): only the first, " + Quoted(source.mAnimations[0]->mName) + ", is read");
}

// Channels the take cannot play: of nodes the tree does not hold, and of
// meshes' vertices or morph targets.
void TellChannelsLeftOut(const aiAnimation& animation, unsigned withoutNode) {
  const std::string take = "animation " + Quoted(animation.mName) + ": left out ";
  if (withoutNode != 0) {
    platform::ReportProblem(take + platform::Counted(withoutNode, "channel", "channels") +
                            " of nodes the scene does not hold");
  }
  const unsigned meshChannels = animation.mNumMeshChannels + animation.mNumMorphMeshChannels;
  if (meshChannels != 0) {
    platform::ReportProblem(take + platform::Counted(meshChannels, "channel", "channels") +
                            " of mesh vertices or morph targets, which only node transforms carry");
  }
}

}  // namespace

void AttachAssimpCameras(const aiScene& source, const AssimpReadOptions& options, const AssimpNodeTable& nodes) {
  const bool gltf = IsGltf(source);
  const bool nodesPosition = gltf || options.readerIndex == FbxPluginRegistry::k3ds;
  for (unsigned i = 0; i < source.mNumCameras; ++i) {
    const aiCamera& from = *source.mCameras[i];
    KFbxNode* node = FreeNode(nodes, from.mName);
    if (!node) {
      TellWithoutNode("camera", from.mName);
      continue;
    }
    auto camera = std::make_unique<KFbxCamera>(from.mName.C_Str());
    ReadCamera(from, options, gltf, *camera);
    node->SetAttribute(std::move(camera));
    node->SetAttributeFrame(CameraFrame(from, OwnPosition(from.mPosition, nodesPosition)));
  }
}

void AttachAssimpLights(const aiScene& source, const AssimpReadOptions& options, const AssimpNodeTable& nodes) {
  for (unsigned i = 0; i < source.mNumLights; ++i) {
    const aiLight& from = *source.mLights[i];
    KFbxNode* node = FreeNode(nodes, from.mName);
    if (!node) {
      TellWithoutNode("light", from.mName);
      continue;
    }
    auto light = std::make_unique<KFbxLight>(from.mName.C_Str());
    ReadLight(from, options.readerIndex, *light);
    node->SetAttribute(std::move(light));
    node->SetAttributeFrame(LightFrame(from, OwnPosition(from.mPosition, options.readerIndex == FbxPluginRegistry::k3ds)));
  }
}

// Skeleton nodes: the nodes skins name, and the nodes between two of them
// (below one and above another).
void MarkAssimpSkeleton(const aiScene& source, const AssimpNodeTable& nodes) {
  std::unordered_set<const KFbxNode*> named;
  for (unsigned m = 0; m < source.mNumMeshes; ++m)
    for (unsigned b = 0; b < source.mMeshes[m]->mNumBones; ++b)
      if (KFbxNode* node = nodes.Find(source.mMeshes[m]->mBones[b]->mName.C_Str())) named.insert(node);
  if (named.empty()) return;
  // Parents come before their children in the node list.
  std::unordered_map<const KFbxNode*, size_t> position;
  for (size_t i = 0; i < nodes.nodes.size(); ++i) position.emplace(nodes.nodes[i].second, i);
  const size_t count = nodes.nodes.size();
  std::vector<char> below(count, 0), above(count, 0);
  auto parentOf = [&](size_t i) {
    auto found = position.find(nodes.nodes[i].second->ParentNode());
    return found == position.end() ? count : found->second;
  };
  for (size_t i = 0; i < count; ++i) {
    const size_t parent = parentOf(i);
    if (parent < count) below[i] = named.count(nodes.nodes[parent].second) || below[parent];
  }
  for (size_t i = count; i-- > 0;) {
    const size_t parent = parentOf(i);
    if (parent < count && (named.count(nodes.nodes[i].second) || above[i])) above[parent] = 1;
  }
  for (size_t i = 0; i < count; ++i) {
    KFbxNode* node = nodes.nodes[i].second;
    if (named.count(node) || (below[i] && above[i])) node->SetSkeleton(std::make_unique<KFbxSkeleton>(node->ObjectName()));
  }
}

// The first animation is the current take; a channel animates the transform
// part of the node it names.
void BindAssimpAnimation(const aiScene& source, const AssimpNodeTable& nodes) {
  if (source.mNumAnimations == 0) return;
  TellOtherAnimations(source);
  const aiAnimation& animation = *source.mAnimations[0];
  double ticksPerSecond = animation.mTicksPerSecond;
  if (!(ticksPerSecond > 0.0) || !std::isfinite(ticksPerSecond)) ticksPerSecond = 30.0;  // the library's "unknown"
  const std::string take = animation.mName.length > 0 ? animation.mName.C_Str() : "Take 001";
  // The take runs from 0 to its stated duration: a node's keys keep their
  // place in it, and the motion lasts as long as the take.
  std::optional<KTimeSpan> span;
  if (animation.mDuration > 0.0 && std::isfinite(animation.mDuration / ticksPerSecond)) {
    span = KTimeSpan{KTime(), KTime::SecondsToTime(animation.mDuration / ticksPerSecond)};
  }
  unsigned withoutNode = 0;
  for (unsigned c = 0; c < animation.mNumChannels; ++c) {
    const aiNodeAnim& channel = *animation.mChannels[c];
    auto parts = nodes.partsByName.find(channel.mNodeName.C_Str());
    if (parts == nodes.partsByName.end()) {
      ++withoutNode;
      continue;
    }
    const KFbxTransformCurves curves = Curves(channel, ticksPerSecond);
    for (const AssimpPartRef& ref : parts->second) {
      if (ref.node->SetTransformCurves(ref.part, curves, take) && span) ref.node->SetTakeSpan(*span);
    }
  }
  TellChannelsLeftOut(animation, withoutNode);
}

bool ReadAssimpScene(const aiScene& source, const AssimpReadOptions& options, KFbxScene& scene, std::string& error) {
  if (!CheckAssimpScene(source, error)) return false;
  const AssimpMaterialTable materials = ReadAssimpMaterials(source, options, scene);
  const AssimpNodeTable nodes = BuildAssimpNodeTree(source, scene);
  MarkAssimpSkeleton(source, nodes);
  for (const auto& [from, node] : nodes.nodes)
    if (from->mNumMeshes > 0 && !BuildAssimpNodeMesh(source, *from, *node, materials, nodes, error)) return false;
  AttachAssimpCameras(source, options, nodes);
  AttachAssimpLights(source, options, nodes);
  GiveNullAttributes(nodes);
  BindAssimpAnimation(source, nodes);
  return true;
}

// The general-import layer on whatever the file library may hand back. The
// bytes drive a small scene in the library's own types (node trees with the
// library's pivot-chain names, meshes with awkward positions, bones,
// materials with texture paths and embedded images, cameras, lights,
// animations); the library stores it in its binary dump form and reads that
// back with its structure check, as the layer's importer reads every file,
// and the layer turns the result into its scene. The library's reading is
// not what is fuzzed: a scene it refuses is skipped.

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AssimpSceneReader.h"
#include "FuzzKit.h"
#include "KFbxScene.h"

namespace {

// Nodes, bones, cameras, lights and animation channels draw from this one list, so a channel or
// bone often names an existing node, and several nodes may share a name. The "a_" and "b_" pivot
// names sit beside plain "a" and "b", which lets chains form around them.
const char* const kNodeNames[] = {
    "root", "a", "b", "Bone", "a_$AssimpFbx$_Translation", "a_$AssimpFbx$_RotationPivot",
    "a_$AssimpFbx$_Rotation", "a_$AssimpFbx$_Scaling", "a_$AssimpFbx$_GeometricTranslation",
    "a_$AssimpFbx$_GeometricRotationInverse", "b_$AssimpFbx$_PreRotation", "", "Camera", "Light"};
// A path of "*" and a number refers to an embedded image by index. MakeScene makes at most two
// images, so "*0" and "*1" may or may not resolve and "*9" has no image behind it. The rest mix
// separators, parent steps and paths without a file name.
const char* const kTexturePaths[] = {"t.tga", "*0", "*1", "C:\\textures\\wood.jpg", "../../up.png", "dir/./x.bmp",
                                     "*9", "", "/", "..", "a\\b\\"};
const aiTextureType kTextureTypes[] = {aiTextureType_DIFFUSE, aiTextureType_SPECULAR, aiTextureType_AMBIENT,
                                       aiTextureType_EMISSIVE, aiTextureType_NORMALS, aiTextureType_OPACITY,
                                       aiTextureType_REFLECTION, aiTextureType_SHININESS};

// One byte picks the entry, so a table may hold up to 256 entries before its tail becomes
// unreachable. The result refers into the table and is not a copy.
template <class T, std::size_t N>
const T& Pick(fuzz::ByteReader& input, const T (&table)[N]) {
  return table[input.U8() % N];
}

// One byte value in eight gives free text of at most 40 characters; the others take a table name,
// which keeps matches between nodes, bones and channels frequent.
std::string Name(fuzz::ByteReader& input) {
  if (input.U8() % 8 == 0) return input.Text(40);
  return Pick(input, kNodeNames);
}

// The braces fix the evaluation order: x, y and z take their values from the input in that order.
aiVector3D Vector(fuzz::ByteReader& input) {
  return {fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input)};
}

// An even byte gives the identity. Otherwise the translation column (a4, b4, c4) is filled, and
// one time in three the whole matrix is overwritten, bottom row included, so the result need not
// be affine or invertible.
aiMatrix4x4 Transform(fuzz::ByteReader& input) {
  aiMatrix4x4 matrix;
  if (input.U8() % 2 == 0) return matrix;
  matrix.a4 = fuzz::AwkwardFloat(input);
  matrix.b4 = fuzz::AwkwardFloat(input);
  matrix.c4 = fuzz::AwkwardFloat(input);
  if (input.U8() % 3 == 0) {
    // The sixteen floats lie one after another from a1, row by row, so a plain index reaches each
    // of them.
    float* cells = &matrix.a1;
    for (int i = 0; i < 16; ++i) cells[i] = fuzz::AwkwardFloat(input);
  }
  return matrix;
}

// The caller owns the result. AddProperty copies the value it is given, which is why locals can be
// passed by address here.
aiMaterial* MakeMaterial(fuzz::ByteReader& input, int index) {
  auto* material = new aiMaterial;
  aiString name((input.U8() % 5 == 0 ? std::string("DefaultMaterial") : "m" + std::to_string(index)).c_str());
  material->AddProperty(&name, AI_MATKEY_NAME);
  const aiColor3D diffuse(fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input));
  material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
  if (input.U8() % 2) {
    const aiColor3D specular(fuzz::AwkwardFloat(input), 0.5f, 0.5f);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    const float shininess = fuzz::AwkwardFloat(input);
    material->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
  }
  const float opacity = fuzz::AwkwardFloat(input);
  material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
  // Up to three textures, each in slot 0 of its type. When a type is drawn twice the later path
  // replaces the earlier one, because a property with the same key, type and index is overwritten.
  for (unsigned t = input.U8() % 4; t > 0; --t) {
    // The temporary string behind c_str() lives until the end of this statement, and aiString
    // copies the characters before then.
    aiString path(input.U8() % 6 == 0 ? input.Text(60).c_str() : Pick(input, kTexturePaths));
    const aiTextureType type = Pick(input, kTextureTypes);
    material->AddProperty(&path, AI_MATKEY_TEXTURE(type, 0));
  }
  return material;
}

aiTexture* MakeTexture(fuzz::ByteReader& input) {
  auto* texture = new aiTexture;
  texture->mFilename = aiString(Pick(input, kTexturePaths));
  // Two storage forms: a height of 0 marks a compressed image whose width is its byte count, while
  // the other branch holds plain texels of width times height.
  if (input.U8() % 2) {
    const auto bytes = input.Bytes(256);
    texture->mWidth = static_cast<unsigned>(bytes.size());
    texture->mHeight = 0;
    std::strncpy(texture->achFormatHint, input.U8() % 2 ? "png" : "jpg", HINTMAXTEXTURELEN - 1);
    // The library frees the bytes as texels.
    texture->pcData = new aiTexel[bytes.size() / sizeof(aiTexel) + 1];
    // The allocation is counted in texels and rounded past the byte count: 10 bytes give 10 / 4 +
    // 1 = 3 texels, or 12 bytes. With no bytes there is still one texel, and the copy is skipped
    // because the source pointer may be null.
    if (!bytes.empty()) std::memcpy(texture->pcData, bytes.data(), bytes.size());
  } else {
    // Sides of 1 to 4 keep the image from being empty and limit it to 16 texels, or 64 input
    // bytes.
    texture->mWidth = 1 + input.U8() % 4;
    texture->mHeight = 1 + input.U8() % 4;
    texture->pcData = new aiTexel[texture->mWidth * texture->mHeight];
    for (unsigned i = 0; i < texture->mWidth * texture->mHeight; ++i)
      texture->pcData[i] = aiTexel{input.U8(), input.U8(), input.U8(), input.U8()};
  }
  return texture;
}

// `materials` must not be zero, as it is a divisor; MakeScene makes at least one material before
// any mesh. The caller owns the mesh and its arrays.
aiMesh* MakeMesh(fuzz::ByteReader& input, unsigned materials) {
  auto* mesh = new aiMesh;
  mesh->mName = aiString(Name(input));
  mesh->mMaterialIndex = input.U8() % materials;
  mesh->mNumVertices = input.U8() % 24;
  const unsigned vertices = mesh->mNumVertices;
  // The library's scene copy skips the arrays of a mesh without vertices
  // and then frees them twice: such a mesh has none.
  if (vertices == 0) return mesh;
  mesh->mVertices = new aiVector3D[vertices];
  // Repeated positions are common in real files: some come from a short list.
  for (unsigned v = 0; v < vertices; ++v)
    mesh->mVertices[v] = input.U8() % 3 == 0 && v > 0 ? mesh->mVertices[input.U8() % v] : Vector(input);
  // One byte lays out the optional arrays: bit 0 asks for normals, bits 1 and 2 give 0 to 3
  // texture channels, bit 3 makes them three-component. For 13 (binary 1101) there are normals,
  // two channels, and 2 + 1 = 3 components each.
  const std::uint8_t parts = input.U8();
  if (parts & 1) {
    mesh->mNormals = new aiVector3D[vertices];
    for (unsigned v = 0; v < vertices; ++v) mesh->mNormals[v] = Vector(input);
  }
  for (unsigned channel = 0; channel < (parts >> 1 & 3u); ++channel) {
    mesh->mTextureCoords[channel] = new aiVector3D[vertices];
    mesh->mNumUVComponents[channel] = 2 + (parts >> 3 & 1u);
    for (unsigned v = 0; v < vertices; ++v) mesh->mTextureCoords[channel][v] = Vector(input);
  }
  mesh->mNumFaces = input.U8() % 24;
  if (mesh->mNumFaces > 0) mesh->mFaces = new aiFace[mesh->mNumFaces];
  unsigned kinds = 0;
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    aiFace& face = mesh->mFaces[f];
    // Faces have 1 to 5 corners. Each index stays below the vertex count, but corners may repeat,
    // so degenerate faces occur.
    face.mNumIndices = 1 + input.U8() % 5;
    face.mIndices = new unsigned[face.mNumIndices];
    for (unsigned c = 0; c < face.mNumIndices; ++c) face.mIndices[c] = input.U8() % vertices;
    // The mask gathers the flag of each face, so it agrees with the faces: a triangle and a
    // pentagon together give TRIANGLE and POLYGON.
    kinds |= face.mNumIndices == 1 ? aiPrimitiveType_POINT
             : face.mNumIndices == 2 ? aiPrimitiveType_LINE
             : face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE
                                     : aiPrimitiveType_POLYGON;
  }
  mesh->mPrimitiveTypes = kinds;
  // Up to two bones, whose names may coincide or match no node. Their weights may name one vertex
  // several times and need not add up to one.
  mesh->mNumBones = input.U8() % 3;
  if (mesh->mNumBones > 0) {
    mesh->mBones = new aiBone*[mesh->mNumBones];
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      auto* bone = new aiBone;
      bone->mName = aiString(Name(input));
      bone->mOffsetMatrix = Transform(input);
      bone->mNumWeights = input.U8() % 8;
      if (bone->mNumWeights > 0) bone->mWeights = new aiVertexWeight[bone->mNumWeights];
      for (unsigned w = 0; w < bone->mNumWeights; ++w)
        bone->mWeights[w] = aiVertexWeight(input.U8() % vertices, fuzz::AwkwardFloat(input));
      mesh->mBones[b] = bone;
    }
  }
  return mesh;
}

// Builds the tree in two passes, since a node's child array has a fixed size: first each node is
// hung under an earlier one and noted in `children`, then the arrays are allocated at their final
// length. The returned root owns the whole tree.
aiNode* MakeNodes(fuzz::ByteReader& input, unsigned meshes) {
  std::vector<aiNode*> nodes{new aiNode("RootNode")};
  std::vector<std::vector<aiNode*>> children(1);
  for (unsigned count = input.U8() % 10; count > 0; --count) {
    // Choosing among the nodes made so far rules out cycles and orphans. With three nodes, a byte
    // of 7 gives 7 % 3 = 1, the second node made.
    const std::size_t parent = input.U8() % nodes.size();
    auto* node = new aiNode(Name(input));
    node->mTransformation = Transform(input);
    // The test for zero comes first because `meshes` is a divisor below. A node may list the same
    // mesh twice, and several nodes may share one.
    if (meshes > 0 && input.U8() % 2) {
      node->mNumMeshes = 1 + input.U8() % 2;
      node->mMeshes = new unsigned[node->mNumMeshes];
      for (unsigned m = 0; m < node->mNumMeshes; ++m) node->mMeshes[m] = input.U8() % meshes;
    }
    node->mParent = nodes[parent];
    children[parent].push_back(node);
    nodes.push_back(node);
    // Keeps `children` as long as `nodes`, so one index serves both.
    children.emplace_back();
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // A leaf keeps its null child array and a count of zero.
    if (children[i].empty()) continue;
    nodes[i]->mNumChildren = static_cast<unsigned>(children[i].size());
    nodes[i]->mChildren = new aiNode*[children[i].size()];
    std::copy(children[i].begin(), children[i].end(), nodes[i]->mChildren);
  }
  return nodes[0];
}

// Each channel has one to four keys in each of its three tracks. Key times come straight from the
// input, so they may be unsorted, repeated or outside the duration, and rotations are not
// normalised.
aiAnimation* MakeAnimation(fuzz::ByteReader& input) {
  auto* animation = new aiAnimation;
  animation->mDuration = fuzz::AwkwardFloat(input);
  animation->mTicksPerSecond = fuzz::AwkwardFloat(input);
  animation->mNumChannels = 1 + input.U8() % 3;
  animation->mChannels = new aiNodeAnim*[animation->mNumChannels];
  for (unsigned c = 0; c < animation->mNumChannels; ++c) {
    auto* channel = new aiNodeAnim;
    channel->mNodeName = aiString(Name(input));
    channel->mNumPositionKeys = 1 + input.U8() % 4;
    channel->mPositionKeys = new aiVectorKey[channel->mNumPositionKeys];
    for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
      channel->mPositionKeys[k] = aiVectorKey(fuzz::AwkwardFloat(input), Vector(input));
    channel->mNumRotationKeys = 1 + input.U8() % 4;
    channel->mRotationKeys = new aiQuatKey[channel->mNumRotationKeys];
    for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
      channel->mRotationKeys[k] = aiQuatKey(fuzz::AwkwardFloat(input),
                                            aiQuaternion(fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input),
                                                         fuzz::AwkwardFloat(input), fuzz::AwkwardFloat(input)));
    channel->mNumScalingKeys = 1 + input.U8() % 4;
    channel->mScalingKeys = new aiVectorKey[channel->mNumScalingKeys];
    for (unsigned k = 0; k < channel->mNumScalingKeys; ++k)
      channel->mScalingKeys[k] = aiVectorKey(fuzz::AwkwardFloat(input), Vector(input));
    animation->mChannels[c] = channel;
  }
  return animation;
}

// Allocates the pointer array and calls `make` for each index in ascending order, which fixes the
// order in which the input is consumed. With n of 0 the list pointer is left as it was, null in a
// new scene. The scene takes over the objects.
template <class T, class Make>
void Fill(T**& list, unsigned& count, unsigned n, Make make) {
  count = n;
  if (n == 0) return;
  list = new T*[n];
  for (unsigned i = 0; i < n; ++i) list[i] = make(i);
}

// The order matters: meshes take their material index modulo the material count, and nodes take
// mesh indices modulo the mesh count, so each count must be final before it is used. Small limits
// (three materials, two images, three meshes) keep one input's work short.
void MakeScene(fuzz::ByteReader& input, aiScene& scene) {
  Fill(scene.mMaterials, scene.mNumMaterials, 1 + input.U8() % 3,
       [&](unsigned i) { return MakeMaterial(input, static_cast<int>(i)); });
  Fill(scene.mTextures, scene.mNumTextures, input.U8() % 3, [&](unsigned) { return MakeTexture(input); });
  Fill(scene.mMeshes, scene.mNumMeshes, input.U8() % 4,
       [&](unsigned) { return MakeMesh(input, scene.mNumMaterials); });
  scene.mRootNode = MakeNodes(input, scene.mNumMeshes);
  Fill(scene.mCameras, scene.mNumCameras, input.U8() % 2, [&](unsigned) {
    auto* camera = new aiCamera;
    camera->mName = aiString(Name(input));
    camera->mPosition = Vector(input);
    camera->mLookAt = Vector(input);
    camera->mUp = Vector(input);
    camera->mHorizontalFOV = fuzz::AwkwardFloat(input);
    camera->mAspect = fuzz::AwkwardFloat(input);
    camera->mClipPlaneNear = fuzz::AwkwardFloat(input);
    camera->mClipPlaneFar = fuzz::AwkwardFloat(input);
    // Most cameras are perspective (width 0), as in the files.
    camera->mOrthographicWidth = input.U8() % 2 == 0 ? 0.0f : fuzz::AwkwardFloat(input);
    return camera;
  });
  Fill(scene.mLights, scene.mNumLights, input.U8() % 2, [&](unsigned) {
    auto* light = new aiLight;
    light->mName = aiString(Name(input));
    // Gives 1 to 5, the library's defined light types; 0, the undefined type, is left out.
    light->mType = static_cast<aiLightSourceType>(1 + input.U8() % 5);
    light->mPosition = Vector(input);
    light->mDirection = Vector(input);
    light->mUp = Vector(input);
    light->mColorDiffuse = aiColor3D(fuzz::AwkwardFloat(input), 1, 1);
    light->mAngleInnerCone = fuzz::AwkwardFloat(input);
    light->mAngleOuterCone = fuzz::AwkwardFloat(input);
    light->mAttenuationConstant = fuzz::AwkwardFloat(input);
    return light;
  });
  Fill(scene.mAnimations, scene.mNumAnimations, input.U8() % 2, [&](unsigned) { return MakeAnimation(input); });
}

}  // namespace

// Runs one input through build, export, re-import and conversion. The first byte is set aside for
// the reader index (0 to 5) before the scene is built from the rest. The converted scene is not
// compared with anything: what the run looks for is a crash or an escaping exception.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteReader input(data, size);
  const int readerIndex = input.U8() % 6;
  aiScene made;
  MakeScene(input, made);

  Assimp::Exporter exporter;
  // The blob belongs to the exporter, which therefore has to outlive the read below.
  const aiExportDataBlob* blob = exporter.ExportToBlob(&made, "assbin");
  if (!blob) return 0;
  Assimp::Importer importer;
  // Properties have to be set before the read, as the importer hands them to its loader when
  // reading starts.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, true);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_OPTIMIZE_EMPTY_ANIMATION_CURVES, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  // Memory has no file extension, so the hint names the format. The returned scene belongs to the
  // importer, which must stay alive until the conversion is over.
  const aiScene* source = importer.ReadFileFromMemory(blob->data, blob->size, aiProcess_ValidateDataStructure, "assbin");
  if (!source) return 0;

  // Declared ahead of the options because their callback holds it by reference and may be called
  // at any point in the conversion.
  fuzz::PrivateFolder folder;
  AssimpReadOptions options;
  options.readerIndex = readerIndex;
  options.mediaFolder = [&folder]() -> std::optional<std::filesystem::path> { return folder.Path(); };
  KFbxScene scene;
  std::string error;
  // Running out of memory is accepted as an outcome for extreme input; an exception of another
  // type leaves the function and ends the run. The result and the error text are ignored, since
  // refusing a scene is also acceptable.
  try {
    ReadAssimpScene(*source, options, scene, error);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

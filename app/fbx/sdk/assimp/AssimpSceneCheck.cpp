// Every count and index of the library's scene is checked before it is used.

#include <assimp/scene.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "AssimpReadParts.h"

namespace {

// Hands back false in every case, so a check can store its reason and fail in one return
// statement. The checks write to error only through here, so it keeps its earlier text when they
// pass.
bool Refuse(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// A null array is accepted as long as its count is zero, so a mesh without faces or vertices
// passes. Faces may have any number of corners, including none.
bool CheckFaces(const aiMesh& mesh, unsigned meshIndex, std::string& error) {
  if (mesh.mNumFaces > 0 && !mesh.mFaces) return Refuse(error, "mesh " + std::to_string(meshIndex) + " has no faces");
  if (mesh.mNumVertices > 0 && !mesh.mVertices)
    return Refuse(error, "mesh " + std::to_string(meshIndex) + " has no positions");
  for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
    const aiFace& face = mesh.mFaces[f];
    if (face.mNumIndices > 0 && !face.mIndices)
      return Refuse(error, "face " + std::to_string(f) + " of mesh " + std::to_string(meshIndex) + " has no corners");
    // Indices are unsigned, so one comparison covers the whole range: with 8 vertices, 0 to 7 pass
    // and 8 is refused. A mesh with no vertices fails at its first corner.
    for (unsigned c = 0; c < face.mNumIndices; ++c)
      if (face.mIndices[c] >= mesh.mNumVertices)
        return Refuse(error, "face " + std::to_string(f) + " of mesh " + std::to_string(meshIndex) + " names vertex " +
                                 std::to_string(face.mIndices[c]) + " of " + std::to_string(mesh.mNumVertices));
  }
  return true;
}

// A bone without weights passes. Bone names are not matched to nodes here; MarkAssimpSkeleton
// skips a name it cannot find.
bool CheckBones(const aiMesh& mesh, unsigned meshIndex, std::string& error) {
  if (mesh.mNumBones > 0 && !mesh.mBones) return Refuse(error, "mesh " + std::to_string(meshIndex) + " has no bones");
  for (unsigned b = 0; b < mesh.mNumBones; ++b) {
    const aiBone* bone = mesh.mBones[b];
    // The null test has to come first, since the rest of the condition reads through the pointer.
    if (!bone || (bone->mNumWeights > 0 && !bone->mWeights))
      return Refuse(error, "bone " + std::to_string(b) + " of mesh " + std::to_string(meshIndex) + " is missing");
    for (unsigned w = 0; w < bone->mNumWeights; ++w)
      if (bone->mWeights[w].mVertexId >= mesh.mNumVertices)
        return Refuse(error, "bone '" + std::string(bone->mName.C_Str()) + "' names vertex " +
                                 std::to_string(bone->mWeights[w].mVertexId) + " of " +
                                 std::to_string(mesh.mNumVertices));
  }
  return true;
}

bool CheckMeshes(const aiScene& source, std::string& error) {
  if (source.mNumMeshes > 0 && !source.mMeshes) return Refuse(error, "the meshes are missing");
  for (unsigned i = 0; i < source.mNumMeshes; ++i) {
    const aiMesh* mesh = source.mMeshes[i];
    if (!mesh) return Refuse(error, "mesh " + std::to_string(i) + " is missing");
    // With no materials in the scene, every mesh is refused here, because no index is below zero.
    if (mesh->mMaterialIndex >= source.mNumMaterials)
      return Refuse(error, "mesh " + std::to_string(i) + " names material " + std::to_string(mesh->mMaterialIndex) +
                               " of " + std::to_string(source.mNumMaterials));
    if (!CheckFaces(*mesh, i, error) || !CheckBones(*mesh, i, error)) return false;
  }
  return true;
}

// Checks an array of pointers: the array itself, then each entry, so callers can dereference any
// entry below count. The singular word in what serves both messages, as in "the camera list is
// missing" and "camera 2 is missing".
template <class Item>
bool CheckList(Item** items, unsigned count, const char* what, std::string& error) {
  if (count > 0 && !items) return Refuse(error, std::string("the ") + what + " list is missing");
  for (unsigned i = 0; i < count; ++i)
    if (!items[i]) return Refuse(error, std::string(what) + " " + std::to_string(i) + " is missing");
  return true;
}

// All animations are checked, although only the first is played, because TellOtherAnimations also
// reads the names of the rest.
bool CheckAnimations(const aiScene& source, std::string& error) {
  if (!CheckList(source.mAnimations, source.mNumAnimations, "animation", error)) return false;
  for (unsigned a = 0; a < source.mNumAnimations; ++a) {
    const aiAnimation& animation = *source.mAnimations[a];
    if (!CheckList(animation.mChannels, animation.mNumChannels, "animation channel", error)) return false;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
      const aiNodeAnim& channel = *animation.mChannels[c];
      // The three key arrays have separate counts, so a channel may carry only some kinds of key.
      // Times and values are not examined.
      if ((channel.mNumPositionKeys > 0 && !channel.mPositionKeys) ||
          (channel.mNumRotationKeys > 0 && !channel.mRotationKeys) ||
          (channel.mNumScalingKeys > 0 && !channel.mScalingKeys))
        return Refuse(error, "the keys of channel '" + std::string(channel.mNodeName.C_Str()) + "' are missing");
    }
  }
  return true;
}

// Walks the tree with its own stack instead of recursion, so a deep hierarchy does not use up the
// call stack.
bool CheckNodes(const aiScene& source, std::string& error) {
  if (!source.mRootNode) return Refuse(error, "the scene has no root node");
  std::vector<const aiNode*> pending{source.mRootNode};
  std::unordered_set<const aiNode*> seen;
  while (!pending.empty()) {
    const aiNode* node = pending.back();
    pending.pop_back();
    // A node reached twice is shared or part of a loop. If A holds B and B holds A, the walk
    // visits A, then B, and is refused at the second A; without this it would never end, and
    // neither would the walk in TreeBuilder.
    if (!seen.insert(node).second) return Refuse(error, "node '" + std::string(node->mName.C_Str()) + "' appears twice");
    if (node->mNumMeshes > 0 && !node->mMeshes) return Refuse(error, "the meshes of a node are missing");
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
      if (node->mMeshes[i] >= source.mNumMeshes)
        return Refuse(error, "node '" + std::string(node->mName.C_Str()) + "' names mesh " +
                                 std::to_string(node->mMeshes[i]) + " of " + std::to_string(source.mNumMeshes));
    // Children are checked before being pushed, because a popped pointer is dereferenced without a
    // null test.
    if (!CheckList(node->mChildren, node->mNumChildren, "child node", error)) return false;
    for (unsigned i = 0; i < node->mNumChildren; ++i) pending.push_back(node->mChildren[i]);
  }
  return true;
}

}  // namespace

// Stops at the first failure, so error names one reason only. ReadAssimpScene calls this before it
// adds anything to the scene, and the later steps index and dereference without repeating these
// tests.
bool CheckAssimpScene(const aiScene& source, std::string& error) {
  return CheckList(source.mMaterials, source.mNumMaterials, "material", error) &&
         CheckList(source.mTextures, source.mNumTextures, "embedded texture", error) &&
         CheckList(source.mCameras, source.mNumCameras, "camera", error) &&
         CheckList(source.mLights, source.mNumLights, "light", error) && CheckMeshes(source, error) &&
         CheckAnimations(source, error) && CheckNodes(source, error);
}

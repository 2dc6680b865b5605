#pragma once
// Turns a scene the file library read into the layer's scene.
//
// What becomes of the library's scene:
// - The library's pivot chains (nodes named "<node>_$AssimpFbx$_<part>") fold
//   into their node's local transform, one part per link; the geometric links
//   become the node's geometric offset, and their inverses (which only undo
//   that offset for the children) are dropped. The root's own transform moves
//   into its children.
// - A node's meshes merge into one mesh. Control points are the distinct
//   (position, bone weights) pairs its polygon corners use; lines and points
//   are dropped. Normals and UVs go by polygon corner and materials and the
//   five texture channels by polygon, each value stored once and indexed.
// - The library's stand-in materials are no scene content: polygons using
//   them have no material.
// - Cameras look along +x with +y up, lights along -y: their nodes take the
//   turn from the library's frames.
// - Bones: one cluster per bone; nodes a skin names, and nodes between two of
//   them, are skeleton nodes.
// - The first animation is the current take.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct aiScene;
class KFbxScene;

struct AssimpReadOptions {
  // The reader chosen (FbxPluginRegistry numbering): FBX and 3DS files carry
  // some values in their own way.
  int readerIndex = -1;
  // Where images stored inside the file are written; empty leaves them out.
  std::function<std::optional<std::filesystem::path>()> mediaFolder;
};

// False with `error` set when the library's scene names data it does not have.
bool ReadAssimpScene(const aiScene& source, const AssimpReadOptions& options, KFbxScene& scene,
                     std::string& error);

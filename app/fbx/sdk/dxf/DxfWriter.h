#pragma once
// Writes a scene's meshes as an ASCII DXF drawing: one 3DFACE per triangle of
// each polygon's fan, in world coordinates, on a layer named after the node.

#include <string>

class KFbxScene;

// False with `error` set ("cannot write <path>: <reason>") when the file
// cannot be written completely; no partial file is left.
bool WriteDxfFile(const KFbxScene& scene, const std::string& path, std::string& error);

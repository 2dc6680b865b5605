/*
 * Builds the whole drawing in one string and passes it to platform::WriteWholeFile only at the
 * end. WriteDxfFile walks the node tree, MeshFaces turns the polygons of each mesh into
 * world-space triangles, and Face and Group append them as pairs of a group code line and a value
 * line.
 */
#include "DxfWriter.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "KFbxScene.h"
#include "StagedFile.h"

namespace {

// Numbers in the shortest form that reads back exactly, never in the
// user's locale.
std::string Number(double value) {
  // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so 32
  // leave room.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Group codes right-aligned in three columns, as drawing programs write them.
void Group(std::string& out, int code, const std::string& value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d\n", code);
  out += text;
  out += value;
  out += '\n';
}

// An unnamed node goes on layer 0, the default layer of DXF. Control characters are replaced
// because a line break inside the value would put every later code/value pair out of step.
std::string LayerName(const std::string& name) {
  if (name.empty()) return "0";
  std::string layer = name;
  for (char& c : layer)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  return layer;
}

void Face(std::string& out, const std::string& layer, const KFbxVector4 (&corner)[4]) {
  Group(out, 0, "3DFACE");
  Group(out, 8, layer);
  for (int i = 0; i < 4; ++i) {
    Group(out, 10 + i, Number(corner[i].x));
    Group(out, 20 + i, Number(corner[i].y));
    Group(out, 30 + i, Number(corner[i].z));
  }
}

// The geometric offset stands rightmost in the product, so it acts on the points before the node's
// global transform does.
void MeshFaces(std::string& out, const KFbxNode& node, const KFbxMesh& mesh) {
  const KFbxGeometricOffset& offset = node.GeometricOffset();
  KFbxXMatrix geometry;
  geometry.SetTranslationRotationScaling(offset.translation, offset.rotation, offset.scaling);
  const KFbxXMatrix toWorld = node.GlobalMatrixDefaultTake() * geometry;
  const std::string layer = LayerName(node.ObjectName());
  const auto& points = mesh.ControlPoints();
  std::vector<KFbxVector4> world;
  for (int polygon = 0; polygon < mesh.PolygonCount(); ++polygon) {
    world.clear();
    for (int corner = 0; corner < mesh.PolygonSize(polygon); ++corner) {
      const int point = mesh.PolygonCorner(polygon, corner);
      // A corner with a bad index is dropped, and the polygon is drawn from those that remain.
      if (point < 0 || point >= mesh.ControlPointCount()) continue;
      world.push_back(toWorld.TransformPoint(points[static_cast<size_t>(point)]));
    }
    // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three give none. Writing
    // j + 1 < size avoids an unsigned wrap when the list is empty.
    for (size_t j = 1; j + 1 < world.size(); ++j) {
      // A 3DFACE has four corners; repeating the third makes it a triangle.
      const KFbxVector4 corners[4] = {world[0], world[j], world[j + 1], world[j + 1]};
      Face(out, layer, corners);
    }
  }
}

}  // namespace

bool WriteDxfFile(const KFbxScene& scene, const std::string& path, std::string& error) {
  std::string out;
  Group(out, 0, "SECTION");
  Group(out, 2, "HEADER");
  Group(out, 9, "$ACADVER");
  Group(out, 1, "AC1009");
  Group(out, 0, "ENDSEC");
  Group(out, 0, "SECTION");
  Group(out, 2, "ENTITIES");
  std::vector<const KFbxNode*> pending{scene.RootNode()};
  while (!pending.empty()) {
    const KFbxNode* node = pending.back();
    pending.pop_back();
    if (const KFbxMesh* mesh = node->MeshAttribute()) MeshFaces(out, *node, *mesh);
    // Pushed last to first, so that the first child is popped first and the drawing follows the
    // tree's order.
    for (int i = node->ChildCount(); i-- > 0;) pending.push_back(node->ChildAt(i));
  }
  Group(out, 0, "ENDSEC");
  Group(out, 0, "EOF");

  return platform::WriteWholeFile(path, out, error);
}

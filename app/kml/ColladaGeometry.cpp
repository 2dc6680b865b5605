// KMLConverter: a geometry's triangles, its sources, normals and the author
// mesh handed to the compiler.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ColladaNames.h"
#include "ConsoleLines.h"
#include "CreaseNormals.h"
#include "IFXAuthorMesh.h"
#include "IFXAuthorMeshGroup.h"
#include "KMLConverter.h"
#include "TextSearch.h"
#include "XmlFile.h"

// What one geometry's reading gathers.
struct KMLConverter::Geometry {
  std::vector<ColladaFace> faces;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<TexCoordPair> texCoords;
  // The inputs' sources, without their leading character; the last one of
  // each semantic wins.
  std::string vertexSource;
  std::string normalSource;
  std::string texCoordSource;
  bool hasTriangles = false;  // any group of faces, of whatever kind
  std::size_t holesLeftOut = 0;  // polygons whose holes are not read
  bool colours = false;          // a group has COLOR inputs, which are not read
  U32 texCoordSets = 0;          // the most TEXCOORD inputs of one group; the last is read
  std::vector<std::string> vertexInputsLeftOut;  // semantics of the vertices' inputs but POSITION
  FacesLeftOut degenerate;  // corners not at three different positions
  FacesLeftOut broken;      // indices outside their lists
  NonNumbers nonNumbers;    // in the sources read
  std::string nonNumberSource;  // the first source that holds any
  // Polygons of more than three corners, which are first cut into fans:
  // their corners one after another (pair 0 where the group has no texture
  // coordinates), and each one's place there, among the faces and triangles
  // and in the document.
  struct Polygon {
    std::size_t first = 0;
    U32 count = 0;
    U32 group = 0;
    U32 number = 0;
    std::size_t firstFace = 0;
    U32 firstTriangle = 0;
  };
  std::vector<IndexTriple> polygonCorners;
  std::vector<Polygon> polygons;
  // Polygons the fan does not cover that keep it: too large to cut
  // otherwise, or not cut by ear clipping.
  struct FansKept {
    std::size_t count = 0;
    const Polygon* first = nullptr;
    void Add(const Polygon& polygon) {
      if (count++ == 0) first = &polygon;
    }
  };
  FansKept tooLarge;
  FansKept uncut;
};

// The normals and texture coordinates a "vertices" element gives per position.
struct KMLConverter::VertexInputs {
  std::string normalSource;
  std::string texCoordSource;
  U32 texCoordSets = 0;
  std::vector<Vector3> normals;
  std::vector<TexCoordPair> texCoords;
};

namespace {

// Ear clipping is quadratic in the corners: larger polygons keep their fans.
constexpr U32 kMaxClippedCorners = 1024;

// The offset attribute as atoi reads it, kept to the 32-bit range.
I32 OffsetOf(const TiXmlElement* input) {
  const long long value = std::strtoll(AttributeText(input, "offset"), nullptr, 10);
  return static_cast<I32>(std::clamp<long long>(value, std::numeric_limits<I32>::min(),
                                                std::numeric_limits<I32>::max()));
}

// Corners at one position twice; a face whose positions are not given at
// all counts among those whose indices lie outside their lists.
bool Degenerate(const ColladaFace& face) {
  const I32* p = face.position;
  const bool given = p[0] >= 0 && p[1] >= 0 && p[2] >= 0;
  return given && (p[0] == p[1] || p[0] == p[2] || p[1] == p[2]);
}

bool Within(const I32* indices, std::size_t size, std::size_t count) {
  return std::all_of(indices, indices + size, [count](I32 i) { return i >= 0 && static_cast<std::size_t>(i) < count; });
}

bool Within(const I32 (&indices)[3], std::size_t count) { return Within(indices, 3, count); }

bool Within(const IndexTriple* corners, std::size_t size, std::size_t count) {
  return std::all_of(corners, corners + size, [count](const IndexTriple& corner) {
    return corner.vertex >= 0 && static_cast<std::size_t>(corner.vertex) < count;
  });
}

// Faces whose indices lie outside their lists are left out: positions
// always, normals and texture coordinates when the geometry has any (and,
// for normals, the face's group names them).
void DropBrokenFaces(std::vector<ColladaFace>& faces, std::size_t positions, std::size_t normals,
                     std::size_t texCoords, FacesLeftOut& broken) {
  std::erase_if(faces, [&](const ColladaFace& face) {
    const bool drop = !Within(face.position, positions) ||
                      (normals != 0 && !face.flatNormal && !Within(face.normal, normals)) ||
                      (texCoords != 0 && !Within(face.texCoord, texCoords));
    if (drop) broken.Add(face);
    return drop;
  });
}

std::string Triangles(std::size_t count) { return platform::Counted(count, "triangle", "triangles"); }

bool FitsU32(std::size_t count) { return count <= std::numeric_limits<U32>::max(); }

SurfaceKind SurfaceKindOf(const TiXmlElement* element) {
  static constexpr std::pair<const char*, SurfaceKind> kKinds[] = {
      {"triangles", SurfaceKind::kTriangles}, {"polylist", SurfaceKind::kPolylist},
      {"polygons", SurfaceKind::kPolygons},   {"trifans", SurfaceKind::kTrifans},
      {"tristrips", SurfaceKind::kTristrips}};
  for (const auto& [name, kind] : kKinds) {
    if (std::strcmp(element->Value(), name) == 0) return kind;
  }
  return SurfaceKind::kNone;
}

// The corners first, first + 1, ..., first + count - 1 as a fan from the first.
template <class Add>
void Fan(const std::vector<IndexTriple>& corners, std::size_t first, std::size_t count, Add& add) {
  for (std::size_t k = 1; k + 1 < count; ++k) add(corners[first], corners[first + k], corners[first + k + 1]);
}

// Calls add(a, b, c) for each triangle of one index list: triangles three
// corners at a time; a polylist's polygons of the vertex counts `counts` (a
// count beyond the corners left ends the list); a polygon or a fan from its
// first corner; a strip with every second triangle turned back to keep the
// winding. note(first, count) comes before each polygon's triangles.
template <class Add, class Note>
void CutIntoTriangles(SurfaceKind kind, const std::vector<IndexTriple>& corners, const std::vector<U32>& counts,
                      Add& add, Note& note) {
  const std::size_t size = corners.size();
  switch (kind) {
    case SurfaceKind::kTriangles:
      for (std::size_t c = 0; c + 2 < size; c += 3) add(corners[c], corners[c + 1], corners[c + 2]);
      break;
    case SurfaceKind::kPolylist: {
      std::size_t first = 0;
      for (const U32 count : counts) {
        if (count > size - first) break;
        note(first, count);
        Fan(corners, first, count, add);
        first += count;
      }
      break;
    }
    case SurfaceKind::kPolygons:
      note(0, size);
      Fan(corners, 0, size, add);
      break;
    case SurfaceKind::kTrifans:
      Fan(corners, 0, size, add);
      break;
    case SurfaceKind::kTristrips:
      for (std::size_t c = 0; c + 2 < size; ++c) {
        if (c % 2 == 0) {
          add(corners[c], corners[c + 1], corners[c + 2]);
        } else {
          add(corners[c + 1], corners[c], corners[c + 2]);
        }
      }
      break;
    case SurfaceKind::kNone:
      break;
  }
}

using Vec = std::array<double, 3>;
using Point = std::array<double, 2>;

Vec Cross(const Vec& u, const Vec& v) {
  return Vec{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double Dot(const Vec& u, const Vec& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

Vec Minus(const Vec& u, const Vec& v) { return Vec{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; }

// The polygon's corner i (taken round), in double.
Vec CornerAt(const std::vector<Vector3>& positions, const IndexTriple* corners, U32 count, U32 i) {
  const Vector3& p = positions[static_cast<std::size_t>(corners[i % count].vertex)];
  return Vec{p.x, p.y, p.z};
}

Vec NewellNormal(const std::vector<Vector3>& positions, const IndexTriple* corners, U32 count) {
  Vec normal{0, 0, 0};
  for (U32 i = 0; i < count; ++i) {
    const Vec a = CornerAt(positions, corners, count, i), b = CornerAt(positions, corners, count, i + 1);
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return normal;
}

// Whether the fan from the polygon's first corner covers it: whether each
// of the fan's triangles turns the way of the polygon's Newell normal (one
// without area turns no way). In double, with a tolerance for corners in a
// straight line.
bool FanCovers(const std::vector<Vector3>& positions, const IndexTriple* corners, U32 count, const Vec& normal) {
  const double length = std::sqrt(Dot(normal, normal));
  const Vec origin = CornerAt(positions, corners, count, 0);
  for (U32 i = 1; i + 1 < count; ++i) {
    const Vec e = Minus(CornerAt(positions, corners, count, i), origin);
    const Vec f = Minus(CornerAt(positions, corners, count, i + 1), origin);
    const double scale = std::sqrt(Dot(e, e)) * std::sqrt(Dot(f, f)) * length;
    if (Dot(Cross(e, f), normal) < -1e-9 * scale) return false;
  }
  return true;
}

// The turn from a to b to c, and whether it is to the left beyond the
// tolerance (positive) or to the right beyond it (negative).
double Turn(const Point& a, const Point& b, const Point& c) {
  const double ex = b[0] - a[0], ey = b[1] - a[1], fx = c[0] - b[0], fy = c[1] - b[1];
  const double cross = ex * fy - ey * fx;
  const double scale = 1e-9 * std::sqrt(ex * ex + ey * ey) * std::sqrt(fx * fx + fy * fy);
  return cross > scale ? 1 : cross < -scale ? -1 : 0;
}

// Whether q lies inside the left-turning triangle abc or on its border.
bool InsideOrOn(const Point& q, const Point& a, const Point& b, const Point& c) {
  return Turn(a, b, q) >= 0 && Turn(b, c, q) >= 0 && Turn(c, a, q) >= 0;
}

// The polygon's corners in a frame of its plane where it turns left (the
// Newell normal points out of the frame's page).
std::vector<Point> PlaneCorners(const std::vector<Vector3>& positions, const IndexTriple* corners, U32 count,
                                const Vec& normal) {
  const double length = std::sqrt(Dot(normal, normal));
  const Vec n{normal[0] / length, normal[1] / length, normal[2] / length};
  // The axis n leans on least gives a direction well across n.
  std::size_t least = 0;
  for (std::size_t k = 1; k < 3; ++k) {
    if (std::abs(n[k]) < std::abs(n[least])) least = k;
  }
  Vec axis{0, 0, 0};
  axis[least] = 1;
  Vec u = Cross(n, axis);
  const double uLength = std::sqrt(Dot(u, u));
  u = Vec{u[0] / uLength, u[1] / uLength, u[2] / uLength};
  const Vec v = Cross(n, u);
  std::vector<Point> points(count);
  for (U32 i = 0; i < count; ++i) {
    const Vec p = CornerAt(positions, corners, count, i);
    points[i] = Point{Dot(p, u), Dot(p, v)};
  }
  return points;
}

// Cuts a polygon into triangles inside it by ear clipping in the plane of
// its Newell normal: each triangle is three of its corners (their places in
// the polygon), in the polygon's winding. A corner at a position the
// triangle has (a polygon may go to a hole and back along one edge) does
// not keep it from being an ear. False when no ear is left to cut (the
// polygon crosses itself or has no area). Quadratic in the corners.
bool ClipEars(const std::vector<Vector3>& positions, const IndexTriple* corners, U32 count, const Vec& normal,
              std::vector<std::array<U32, 3>>& triangles) {
  if (Dot(normal, normal) == 0) return false;
  const std::vector<Point> points = PlaneCorners(positions, corners, count, normal);
  std::vector<U32> next(count), previous(count);
  for (U32 i = 0; i < count; ++i) {
    next[i] = (i + 1) % count;
    previous[i] = (i + count - 1) % count;
  }
  const auto isEar = [&](U32 i) {
    const Point &a = points[previous[i]], &b = points[i], &c = points[next[i]];
    if (Turn(a, b, c) <= 0) return false;
    const auto shared = [&](U32 j) {
      const I32 at = corners[j].vertex;
      return at == corners[previous[i]].vertex || at == corners[i].vertex || at == corners[next[i]].vertex;
    };
    for (U32 j = next[next[i]]; j != previous[i]; j = next[j]) {
      if (!shared(j) && InsideOrOn(points[j], a, b, c)) return false;
    }
    return true;
  };
  std::vector<char> ear(count);
  for (U32 i = 0; i < count; ++i) ear[i] = isEar(i);
  triangles.clear();
  U32 at = 0;
  for (U32 left = count; left > 3; --left) {
    for (U32 tried = 0; !ear[at]; at = next[at]) {
      if (++tried == left) return false;
    }
    const U32 before = previous[at], after = next[at];
    triangles.push_back({before, at, after});
    next[before] = after;
    previous[after] = before;
    ear[before] = isEar(before);
    ear[after] = isEar(after);
    at = after;
  }
  // The last three corners: one in a straight line has no area to cover.
  const double last = Turn(points[previous[at]], points[at], points[next[at]]);
  if (last < 0) return false;
  if (last > 0) triangles.push_back({previous[at], at, next[at]});
  return true;
}

}  // namespace

IFXRESULT KMLConverter::ReadGeometry(TiXmlElement* geometry) {
  GeometryShaderTable table;
  Geometry read;
  const TiXmlElement* mesh = Child(geometry, "mesh");
  if (mesh) ReadTriangleGroups(mesh, table, read);
  geometryShaderTables.push_back(std::move(table));
  const std::string id = "geometry \"" + Printable(AttributeText(geometry, "id")) + "\"";
  if (!mesh) {
    const TiXmlElement* kind = geometry->FirstChildElement();
    Tell(id + " holds no mesh" + (kind ? std::string(" (a ") + Printable(kind->Value()) + ")" : std::string()) +
         "; left out");
    return IFX_SUCCESS;
  }
  if (!read.hasTriangles && !Child(mesh, "lines") && !Child(mesh, "linestrips")) {
    Tell(id + " holds no faces; left out");
  }
  WarnAboutPrimitives(geometry, mesh, read.holesLeftOut);
  if (!read.faces.empty()) ReadSources(mesh, read);
  DropBrokenFaces(read.faces, read.positions.size(), read.normals.size(), read.texCoords.size(), read.broken);
  TellInputsLeftOut(geometry, read);
  if (read.nonNumbers.count != 0) {
    Tell(id + ": " + platform::Counted(read.nonNumbers.count, "text", "texts") +
         " of its sources are not numbers (the first is \"" + Printable(read.nonNumbers.first) + "\" in source \"" +
         Printable(read.nonNumberSource) + "\"); each is read as the number it begins with, or 0");
  }
  TellFansKept(geometry, read);
  TellLeftOut(geometry, read.degenerate, "whose corners are not three different positions");
  TellLeftOut(geometry, read.broken, "whose indices lie outside their lists");
  if (read.faces.empty() || read.positions.empty()) return IFX_SUCCESS;
  const std::string name = namePrefix + AttributeText(geometry, "id");
  PrintLine("Geometry", name);
  if (read.normals.empty()) {
    AssignFaceNormals(read.faces, read.positions, read.normals);
    if (creaseAngle != -1.0f) SmoothCreases(read.faces, read.normals, creaseAngle, read.positions.size());
  } else {
    AppendFlatNormals(read.faces, read.positions, read.normals);
  }
  return BuildModelResource(name, read);
}

void KMLConverter::TellInputsLeftOut(const TiXmlElement* geometry, const Geometry& read) const {
  const std::string id = "geometry \"" + Printable(AttributeText(geometry, "id")) + "\"";
  if (read.texCoordSets > 1) {
    Tell(id + " has " + std::to_string(read.texCoordSets) + " sets of texture coordinates; only the last is read");
  }
  if (read.colours) Tell(id + " has vertex colours, which are left out");
  const std::vector<std::string>& inputs = read.vertexInputsLeftOut;
  if (inputs.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    list += (i == 0 ? "" : i + 1 == inputs.size() ? " and " : ", ") + Printable(inputs[i]);
  const bool normals = read.normalSource.empty() && std::any_of(inputs.begin(), inputs.end(), [](const std::string& input) {
                         return CompareNoCase(input.c_str(), "NORMAL") == 0;
                       });
  Tell(id + ": its vertices' " + list + (inputs.size() == 1 ? " input is" : " inputs are") + " not read" +
       (normals ? "; the normals come from the faces" : ""));
}

// A polygon the fan from its first corner does not cover (some that are
// not convex) is cut by ear clipping instead; one of more corners than
// that may cut, or that it cannot cut, keeps its fan and is told.
void KMLConverter::CutPolygonsFansDoNotCover(Geometry& read) {
  std::vector<ColladaFace> faces;  // the faces with the polygons cut again
  std::size_t kept = 0;            // the faces before this are in `faces`
  std::vector<std::array<U32, 3>> triangles;
  for (const Geometry::Polygon& polygon : read.polygons) {
    const IndexTriple* corners = read.polygonCorners.data() + polygon.first;
    if (!Within(corners, polygon.count, read.positions.size())) continue;
    const Vec normal = NewellNormal(read.positions, corners, polygon.count);
    if (FanCovers(read.positions, corners, polygon.count, normal)) continue;
    // The fan's faces: those of its group numbered from its first triangle.
    std::size_t end = polygon.firstFace;
    while (end < read.faces.size() && read.faces[end].group == polygon.group &&
           read.faces[end].triangle - polygon.firstTriangle < polygon.count - 2) {
      ++end;
    }
    if (polygon.count > kMaxClippedCorners) {
      read.tooLarge.Add(polygon);
    } else if (end == polygon.firstFace || !ClipEars(read.positions, corners, polygon.count, normal, triangles)) {
      read.uncut.Add(polygon);
    } else {
      if (faces.empty()) faces.reserve(read.faces.size());
      faces.insert(faces.end(), read.faces.begin() + static_cast<std::ptrdiff_t>(kept),
                   read.faces.begin() + static_cast<std::ptrdiff_t>(polygon.firstFace));
      const ColladaFace& fan = read.faces[polygon.firstFace];
      for (std::size_t t = 0; t < triangles.size(); ++t) {
        ColladaFace face = MakeFace(corners[triangles[t][0]], corners[triangles[t][1]], corners[triangles[t][2]]);
        face.material = fan.material;
        face.flatNormal = fan.flatNormal;
        face.group = polygon.group;
        face.triangle = polygon.firstTriangle + static_cast<U32>(t);
        faces.push_back(face);
      }
      kept = end;
    }
  }
  if (kept == 0) return;
  faces.insert(faces.end(), read.faces.begin() + static_cast<std::ptrdiff_t>(kept), read.faces.end());
  read.faces = std::move(faces);
}

void KMLConverter::TellFansKept(const TiXmlElement* geometry, const Geometry& read) const {
  const std::string id = "geometry \"" + Printable(AttributeText(geometry, "id")) + "\": ";
  const auto where = [](const Geometry::FansKept& kept) {
    return ", outside the polygon (the first is polygon " + std::to_string(kept.first->number) +
           " of triangles group " + std::to_string(kept.first->group) + ")";
  };
  const auto polygons = [](const Geometry::FansKept& kept) {
    return platform::Counted(kept.count, "polygon that is", "polygons that are") + " not convex";
  };
  const bool one = read.tooLarge.count == 1, oneUncut = read.uncut.count == 1;
  if (read.tooLarge.count != 0) {
    Tell(id + polygons(read.tooLarge) + (one ? " has" : " have") + " more than " +
         std::to_string(kMaxClippedCorners) + " corners, too many to cut otherwise; " +
         (one ? "it is" : "each is") + " cut into a fan from its first corner, which turns triangles over" +
         where(read.tooLarge));
  }
  if (read.uncut.count != 0) {
    Tell(id + polygons(read.uncut) + " cannot be cut into triangles inside " + (oneUncut ? "it" : "them") +
         " (crossing " + (oneUncut ? "itself" : "themselves") + " or without area); " +
         (oneUncut ? "it is" : "each is") + " cut into a fan from its first corner, which turns triangles over" +
         where(read.uncut));
  }
}

void KMLConverter::TellLeftOut(const TiXmlElement* geometry, const FacesLeftOut& faces, const char* why) const {
  if (faces.count == 0) return;
  Tell("geometry \"" + Printable(AttributeText(geometry, "id")) + "\": left out " + Triangles(faces.count) + " " +
       why + " (the first is triangle " + std::to_string(faces.triangle) + " of triangles group " +
       std::to_string(faces.group) + ")");
}

void KMLConverter::ReadTriangleGroups(const TiXmlElement* mesh, GeometryShaderTable& table, Geometry& geometry) {
  U32 group = 0;
  U32 read = 0;  // every group read, also past the material limit
  for (const TiXmlElement* element = mesh->FirstChildElement(); element; element = element->NextSiblingElement()) {
    const SurfaceKind kind = SurfaceKindOf(element);
    if (kind == SurfaceKind::kNone) continue;
    geometry.hasTriangles = true;
    ReadSurfaceGroup(element, kind, read++, geometry);
    const char* material = AttributeText(element, "material");
    U32 shader = 0;
    if (IFXFAILURE(builder.FindShader(namePrefix + material, &shader)) &&
        IFXFAILURE(builder.FindShader(namePrefix + material + "ID", &shader))) {
      shader = 0;
    }
    if (group < kMaxTriangleGroups) {
      table.shaderIds[group] = static_cast<I32>(shader);
      table.count = group + 1;
      table.groupMaterials.emplace_back(material);
      ++group;
    }
  }
}

// One group of faces: its inputs, then each index list cut into triangles
// as its kind says. Polygons are cut as fans from their first corner (those
// the fan does not cover are cut again once the positions are read).
void KMLConverter::ReadSurfaceGroup(const TiXmlElement* element, SurfaceKind kind, U32 groupNumber,
                                    Geometry& geometry) {
  I32 vertexOffset = -1, normalOffset = -1, texCoordOffset = -1;
  // Indices per corner: one past the largest offset, since inputs may share
  // an offset (and so an index); inputs not read still take their place.
  U32 stride = 0;
  U32 texCoordSets = 0;
  for (const TiXmlElement* input = Child(element, "input"); input; input = input->NextSiblingElement("input")) {
    const I32 offset = OffsetOf(input);
    if (offset >= 0) stride = std::max(stride, static_cast<U32>(offset) + 1);
    const char* semantic = AttributeText(input, "semantic");
    const char* source = SkipFirst(AttributeText(input, "source"));
    if (CompareNoCase(semantic, "VERTEX") == 0) {
      vertexOffset = OffsetOf(input);
      geometry.vertexSource = source;
    } else if (CompareNoCase(semantic, "NORMAL") == 0) {
      normalOffset = OffsetOf(input);
      geometry.normalSource = source;
    } else if (CompareNoCase(semantic, "TEXCOORD") == 0) {
      texCoordOffset = OffsetOf(input);
      geometry.texCoordSource = source;
      ++texCoordSets;
    } else if (CompareNoCase(semantic, "COLOR") == 0) {
      geometry.colours = true;
    }
  }
  geometry.texCoordSets = std::max(geometry.texCoordSets, texCoordSets);
  U32 triangle = 0;
  const auto add = [&](const IndexTriple& a, const IndexTriple& b, const IndexTriple& c) {
    ColladaFace face = MakeFace(a, b, c);
    face.group = groupNumber;
    face.triangle = triangle++;
    if (Degenerate(face)) {
      geometry.degenerate.Add(face);
      return;
    }
    face.material = static_cast<I32>(std::min(groupNumber, kMaxTriangleGroups));
    // A group without normals takes face normals, one without texture
    // coordinates pair 0, beside groups that have them.
    face.flatNormal = normalOffset < 0;
    if (texCoordOffset < 0) std::fill(std::begin(face.texCoord), std::end(face.texCoord), 0);
    geometry.faces.push_back(face);
  };
  std::vector<IndexTriple> corners;
  std::vector<U32> counts;
  if (kind == SurfaceKind::kPolylist) ParseCountList(ElementText(Child(element, "vcount")), counts);
  U32 polygon = 0;
  const auto notePolygon = [&](std::size_t first, std::size_t count) {
    if (count > 3) {
      geometry.polygons.push_back({geometry.polygonCorners.size(), static_cast<U32>(count), groupNumber, polygon,
                                   geometry.faces.size(), triangle});
      for (std::size_t c = first; c < first + count; ++c) {
        IndexTriple corner = corners[c];
        if (texCoordOffset < 0) corner.texCoord = 0;
        geometry.polygonCorners.push_back(corner);
      }
    }
    ++polygon;
  };
  const auto readList = [&](const TiXmlElement* p) {
    corners.clear();
    ParseIndexList(vertexOffset, normalOffset, texCoordOffset, stride, ElementText(p), corners);
    CutIntoTriangles(kind, corners, counts, add, notePolygon);
  };
  for (const TiXmlElement* p = Child(element, "p"); p; p = p->NextSiblingElement("p")) readList(p);
  // A polygon with holes keeps its outline; the holes are told.
  for (const TiXmlElement* ph = Child(element, "ph"); ph; ph = ph->NextSiblingElement("ph")) {
    readList(Child(ph, "p"));
    if (Child(ph, "h")) ++geometry.holesLeftOut;
  }
}

void KMLConverter::ReadSources(const TiXmlElement* mesh, Geometry& geometry) const {
  std::string positionSource;
  VertexInputs perPosition;
  // The first "vertices" of that id holding a POSITION input gives the
  // positions' source: its last POSITION input.
  for (const TiXmlElement* vertices = Child(mesh, "vertices"); vertices && !geometry.vertexSource.empty();
       vertices = vertices->NextSiblingElement("vertices")) {
    if (CompareNoCase(AttributeText(vertices, "id"), geometry.vertexSource.c_str()) != 0) continue;
    const TiXmlElement* position = nullptr;
    VertexInputs found;
    std::vector<std::string> others;
    for (const TiXmlElement* input = Child(vertices, "input"); input; input = input->NextSiblingElement("input")) {
      const char* semantic = AttributeText(input, "semantic");
      if (CompareNoCase(semantic, "POSITION") == 0) {
        position = input;
        continue;
      }
      if (CompareNoCase(semantic, "NORMAL") == 0) found.normalSource = SkipFirst(AttributeText(input, "source"));
      if (CompareNoCase(semantic, "TEXCOORD") == 0) {
        found.texCoordSource = SkipFirst(AttributeText(input, "source"));
        ++found.texCoordSets;
      }
      if (std::find(others.begin(), others.end(), semantic) == others.end()) others.emplace_back(semantic);
    }
    if (position) {
      positionSource = SkipFirst(AttributeText(position, "source"));
      geometry.vertexInputsLeftOut = std::move(others);
      perPosition = std::move(found);
      break;
    }
  }
  // Per-position inputs count only where no group names its own.
  if (!geometry.normalSource.empty()) perPosition.normalSource.clear();
  if (!geometry.texCoordSource.empty()) perPosition.texCoordSource.clear();
  const auto matches = [](const char* id, const std::string& source) {
    return !source.empty() && CompareNoCase(id, source.c_str()) == 0;
  };
  for (const TiXmlElement* source = Child(mesh, "source"); source; source = source->NextSiblingElement("source")) {
    const char* id = AttributeText(source, "id");
    const char* numbers = ElementText(Child(source, "float_array"));
    if (matches(id, positionSource)) ParseVector3List(numbers, geometry.positions);
    if (matches(id, geometry.normalSource)) ParseVector3List(numbers, geometry.normals);
    if (matches(id, geometry.texCoordSource)) ParseVector2List(numbers, geometry.texCoords);
    if (matches(id, perPosition.normalSource)) ParseVector3List(numbers, perPosition.normals);
    if (matches(id, perPosition.texCoordSource)) ParseVector2List(numbers, perPosition.texCoords);
    if (matches(id, positionSource) || matches(id, geometry.normalSource) || matches(id, geometry.texCoordSource) ||
        matches(id, perPosition.normalSource) || matches(id, perPosition.texCoordSource)) {
      NoteNonNumbers(id, numbers, geometry);
    }
  }
  CutPolygonsFansDoNotCover(geometry);
  TakePerPositionInputs(perPosition, geometry);
}

void KMLConverter::NoteNonNumbers(const char* sourceId, const char* numbers, Geometry& geometry) {
  const NonNumbers found = FindNonNumbers(numbers);
  if (found.count == 0) return;
  if (geometry.nonNumbers.count == 0) {
    geometry.nonNumbers.first = found.first;
    geometry.nonNumberSource = sourceId;
  }
  geometry.nonNumbers.count += found.count;
}

// A vertices element may give a normal and texture coordinates per position
// (SketchUp writes its normals so): a corner then takes them at its
// position's index. A list shorter than the positions is left out, told
// with the inputs not read.
void KMLConverter::TakePerPositionInputs(VertexInputs& perPosition, Geometry& geometry) {
  const std::size_t positions = geometry.positions.size();
  const auto forget = [&](const char* semantic) {
    std::erase_if(geometry.vertexInputsLeftOut,
                  [semantic](const std::string& input) { return CompareNoCase(input.c_str(), semantic) == 0; });
  };
  if (!perPosition.normals.empty() && perPosition.normals.size() >= positions) {
    geometry.normals = std::move(perPosition.normals);
    for (ColladaFace& face : geometry.faces) {
      std::copy(std::begin(face.position), std::end(face.position), std::begin(face.normal));
      face.flatNormal = false;
    }
    forget("NORMAL");
  }
  if (!perPosition.texCoords.empty() && perPosition.texCoords.size() >= positions) {
    geometry.texCoords = std::move(perPosition.texCoords);
    for (ColladaFace& face : geometry.faces)
      std::copy(std::begin(face.position), std::end(face.position), std::begin(face.texCoord));
    geometry.texCoordSets = std::max(geometry.texCoordSets, perPosition.texCoordSets);
    forget("TEXCOORD");
  }
}

IFXRESULT KMLConverter::BuildModelResource(const std::string& name, const Geometry& geometry) {
  const std::size_t pairs = geometry.texCoords.size();
  if (!FitsU32(geometry.positions.size()) || !FitsU32(geometry.faces.size()) ||
      !FitsU32(geometry.normals.size()) || !FitsU32(pairs)) {
    Tell("geometry \"" + Printable(name) + "\" is too large");
    return IFX_E_OUT_OF_RANGE;
  }
  IFXPtr<IFXAuthorMeshGroup> group;
  IFXRESULT result = builder.CreateAuthorMeshGroup(1, &group);
  IFXPtr<IFXAuthorMesh> mesh;
  if (IFXSUCCESS(result)) {
    mesh = IFXPtr<IFXAuthorMesh>::Adopt(group->GetMesh(0));
    if (!mesh) result = IFX_E_NOT_SET_UP;
  }
  AuthorMeshDesc desc;
  desc.positionCount = static_cast<U32>(geometry.positions.size());
  desc.faceCount = static_cast<U32>(geometry.faces.size());
  desc.normalCount = static_cast<U32>(geometry.normals.size());
  desc.TexCoordLayerCount() = 1;
  desc.TexCoordCount(0) = pairs != 0 ? static_cast<U32>(pairs) : 1;
  if (IFXSUCCESS(result)) result = mesh->Allocate(&desc);
  if (IFXFAILURE(result)) {
    Tell("geometry \"" + Printable(name) + "\": the author mesh cannot be made (" + ResultText(result) + ")");
    return result;
  }
  for (U32 i = 0; i < desc.faceCount; ++i) {
    const ColladaFace& face = geometry.faces[i];
    AuthorFaceRef ref;
    mesh->GetFace(i, &ref);
    for (U32 k = 0; k < 3; ++k) {
      ref.PositionIndex(k) = static_cast<U32>(face.position[k]);
      ref.NormalIndex(k) = static_cast<U32>(face.normal[k]);
      ref.TexCoordIndex(k, 0) = pairs != 0 ? static_cast<U32>(face.texCoord[k]) : 0;
    }
    ref.MaterialIndex() = static_cast<U32>(face.material);
  }
  for (U32 i = 0; i < desc.positionCount; ++i) {
    const Vector3& p = geometry.positions[i];
    F32* out = mesh->GetPosition(i);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
  }
  for (U32 i = 0; i < desc.normalCount; ++i) {
    const Vector3& n = geometry.normals[i];
    F32* out = mesh->GetNormal(i);
    out[0] = n.x, out[1] = n.y, out[2] = n.z;
  }
  for (U32 i = 0; i < desc.TexCoordCount(0); ++i) {
    const TexCoordPair pair = pairs != 0 ? geometry.texCoords[i] : TexCoordPair{};
    F32* out = mesh->GetTexCoord(i, 0);
    out[0] = pair.u, out[1] = pair.v;
  }
  result = CompileGeometry(name, group.Get(), nullptr);
  if (IFXFAILURE(result)) Tell("geometry \"" + Printable(name) + "\" cannot be compiled (" + ResultText(result) + ")");
  return result;
}

void KMLConverter::WarnAboutPrimitives(const TiXmlElement* geometry, const TiXmlElement* mesh,
                                       std::size_t holesLeftOut) {
  const std::string id = Printable(AttributeText(geometry, "id"));
  if (holesLeftOut != 0) {
    Tell("geometry \"" + id + "\": the holes of " + platform::Counted(holesLeftOut, "polygon", "polygons") +
         " are not read; each is read as its outline");
  }
  std::string kinds;
  for (const char* kind : {"lines", "linestrips"}) {
    if (!Child(mesh, kind)) continue;
    kinds += (kinds.empty() ? "" : ", ") + std::string(kind);
  }
  if (kinds.empty()) return;
  Tell("geometry \"" + id + "\" holds " + kinds + ", which are no faces; they are left out");
}

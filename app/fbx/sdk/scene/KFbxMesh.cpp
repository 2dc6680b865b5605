/*
 * Stores polygons as one flat corner list plus the index at which each polygon starts, and derives
 * vertex normals from them. BeginPolygonAt opens a polygon and AddPolygonCorner extends the last
 * one, so polygons can only be built in order. Deformers of all types share one list and are
 * picked out by type.
 */
#include "KFbxMesh.h"

#include <cmath>

int KFbxGeometry::DeformerCount(int type) const {
  int count = 0;
  for (const auto& deformer : m_deformers)
    if (deformer->DeformerType() == type) ++count;
  return count;
}

KFbxDeformer* KFbxGeometry::DeformerAt(int index, int type) const {
  if (index < 0) return nullptr;
  for (const auto& deformer : m_deformers) {
    if (deformer->DeformerType() != type) continue;
    // The index counts down over deformers of the wanted type only, so it reaches 0 at the match.
    if (index-- == 0) return deformer.get();
  }
  return nullptr;
}

KFbxDeformer& KFbxGeometry::AddDeformer(std::unique_ptr<KFbxDeformer> deformer) {
  m_deformers.push_back(std::move(deformer));
  return *m_deformers.back();
}

void KFbxMesh::InitControlPoints(int count) {
  m_controlPoints.assign(count > 0 ? static_cast<size_t>(count) : 0, KFbxVector4{0.0, 0.0, 0.0, 1.0});
}

int KFbxMesh::PolygonSize(int polygon) const {
  if (polygon < 0 || polygon >= PolygonCount()) return -1;
  const size_t p = static_cast<size_t>(polygon);
  // A polygon ends where the next one starts, and the last at the end of the corner list. With
  // starts 0 and 4 and 7 corners, the sizes are 4 and 3.
  const int end = p + 1 < m_polygonStarts.size() ? m_polygonStarts[p + 1] : static_cast<int>(m_corners.size());
  return end - m_polygonStarts[p];
}

int KFbxMesh::PolygonCorner(int polygon, int corner) const {
  const int size = PolygonSize(polygon);
  // For a polygon outside the mesh the size is -1, so every corner fails this test before
  // m_polygonStarts is read.
  if (corner < 0 || corner >= size) return -1;
  return m_corners[static_cast<size_t>(m_polygonStarts[static_cast<size_t>(polygon)] + corner)];
}

void KFbxMesh::BeginPolygonAt() { m_polygonStarts.push_back(static_cast<int>(m_corners.size())); }

void KFbxMesh::AddPolygonCorner(int controlPoint) {
  // A corner added before any BeginPolygonAt opens the first polygon itself.
  if (m_polygonStarts.empty()) BeginPolygonAt();
  m_corners.push_back(controlPoint);
}

void KFbxMesh::ComputeVertexNormals(bool clockwise) {
  const size_t pointCount = m_controlPoints.size();
  std::vector<KFbxVector4> sums(pointCount, KFbxVector4{});
  // A point repeated within one polygon still takes that polygon once.
  std::vector<int> lastPolygon(pointCount, -1);
  std::vector<int> corners;
  for (int polygon = 0; polygon < PolygonCount(); ++polygon) {
    corners.clear();
    for (int corner = 0; corner < PolygonSize(polygon); ++corner) {
      const int point = PolygonCorner(polygon, corner);
      if (point >= 0 && static_cast<size_t>(point) < pointCount) corners.push_back(point);
    }
    // Newell sum over the edges, the last one closing the loop. The unit square (0,0), (1,0),
    // (1,1), (0,1) at z = 0 gives nz = 2, twice its area, so larger polygons weigh more in the
    // sums below.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (size_t i = 0; i < corners.size(); ++i) {
      const KFbxVector4& a = m_controlPoints[static_cast<size_t>(corners[i])];
      const KFbxVector4& b = m_controlPoints[static_cast<size_t>(corners[(i + 1) % corners.size()])];
      nx += (a.y - b.y) * (a.z + b.z);
      ny += (a.z - b.z) * (a.x + b.x);
      nz += (a.x - b.x) * (a.y + b.y);
    }
    for (int point : corners) {
      if (lastPolygon[static_cast<size_t>(point)] == polygon) continue;
      lastPolygon[static_cast<size_t>(point)] = polygon;
      KFbxVector4& sum = sums[static_cast<size_t>(point)];
      sum.x += nx, sum.y += ny, sum.z += nz;
    }
  }
  const double sign = clockwise ? -1.0 : 1.0;
  for (KFbxVector4& n : sums) {
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Points that no polygon uses, or whose normals cancel out, keep a zero vector instead of
    // being divided by zero.
    if (length > 0.0 && std::isfinite(length)) n = {sign * n.x / length, sign * n.y / length, sign * n.z / length, 0.0};
    else n = KFbxVector4{};
  }
  if (LayerCount() == 0) AddLayer();
  KFbxLayerElementNormal& normals = LayerAt(0)->CreateNormals();
  normals.SetMappingMode(kMappingByControlPoint);
  normals.SetReferenceMode(kReferenceDirect);
  normals.DirectArray() = std::move(sums);
}

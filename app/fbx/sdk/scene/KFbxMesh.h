#pragma once
// Geometry: control points, polygons over them, layers and deformers.

#include <memory>
#include <vector>

#include "KFbxLayer.h"
#include "KFbxNodeAttribute.h"
#include "KFbxSkin.h"
#include "KFbxTypes.h"

class KFbxGeometry : public KFbxNodeAttribute, public KFbxLayerContainer {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;

  // Deformers of one type (KFbxDeformer::kSkin), counted in the order added.
  int DeformerCount(int type) const;
  // Null when there is no such deformer.
  KFbxDeformer* DeformerAt(int index, int type) const;
  KFbxDeformer& AddDeformer(std::unique_ptr<KFbxDeformer> deformer);

 private:
  std::vector<std::unique_ptr<KFbxDeformer>> m_deformers;
};

class KFbxMesh final : public KFbxGeometry {
 public:
  using KFbxGeometry::KFbxGeometry;
  int AttributeType() const override { return kMesh; }

  int ControlPointCount() const { return static_cast<int>(m_controlPoints.size()); }
  std::vector<KFbxVector4>& ControlPoints() { return m_controlPoints; }
  const std::vector<KFbxVector4>& ControlPoints() const { return m_controlPoints; }
  // Replaces the control points by `count` points at the origin (w = 1).
  void InitControlPoints(int count);

  int PolygonCount() const { return static_cast<int>(m_polygonStarts.size()); }
  // -1 for a polygon outside the mesh.
  int PolygonSize(int polygon) const;
  // The control point at a corner; -1 for a corner outside the mesh.
  int PolygonCorner(int polygon, int corner) const;
  // Corners added from now on belong to a new polygon at the end.
  void BeginPolygonAt();
  void AddPolygonCorner(int controlPoint);

  // Gives layer 0 (made when missing) a normals element by control point:
  // each the normalised sum of the Newell normals of the polygons that use
  // the point (counter-clockwise corners face the normal; `clockwise` flips
  // them all).
  void ComputeVertexNormals(bool clockwise);

 private:
  std::vector<KFbxVector4> m_controlPoints;
  std::vector<int> m_polygonStarts;
  std::vector<int> m_corners;
};

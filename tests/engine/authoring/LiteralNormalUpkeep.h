#pragma once
// The plain forms of the normal upkeep, slow and straight from the rules:
// the nearest-normal look-up scanning every normal of the nine cells in index
// order (and every normal when they hold none), and the regrouping with all
// faces collected, the fan ordered by comparing corners, and face counts
// from collecting faces. The fast forms must give the same records.

#include <vector>

#include "ContractionRecorder.h"

// The nearest normal to `direction` among `normals`, as the grid rules say.
U32 LiteralNearest(const std::vector<Vector3>& normals, const Vector3& direction, F32* distance = nullptr);

// The same for many directions: the normals' angles and cells worked out once.
class LiteralLookup {
 public:
  explicit LiteralLookup(const std::vector<Vector3>& normals);
  U32 Nearest(const Vector3& direction, F32* distance = nullptr) const;

 private:
  U32 m_rows = 0, m_columns = 0;
  std::vector<F32> m_polar, m_azimuth;
  std::vector<std::vector<U32>> m_members;  // per cell, its normals in index order
};

class LiteralRecorder final : public ContractionRecorder {
 public:
  explicit LiteralRecorder(MRMInstance& instance);

 protected:
  bool FirstFaces(U32 vertex, MRMFaceList& faces, U32 limit) override;
  U32 FaceCount(U32 vertex) override;
  U32 NearestNormal(const Vector3& direction) override;
  bool RegroupNormals(U32 vertex) override;

 private:
  std::vector<Vector3> m_normals;
};

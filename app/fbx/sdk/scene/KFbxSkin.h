#pragma once
// Deformers of a geometry. A skin binds control points to bones through one
// cluster per bone: the bone's node, its global transform when the skin was
// bound, and the control points it moves with their weights.

#include <memory>
#include <vector>

#include "KFbxObject.h"
#include "KFbxXMatrix.h"

class KFbxNode;

class KFbxDeformer : public KFbxObject {
 public:
  enum DeformerTypeNumber { kSkin = 1 };

  using KFbxObject::KFbxObject;
  virtual int DeformerType() const = 0;
};

class KFbxCluster final : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;

  KFbxNode* LinkNode() const { return m_link; }
  const KFbxXMatrix& LinkMatrix() const { return m_linkMatrix; }
  int IndexCount() const { return static_cast<int>(m_indices.size()); }
  const std::vector<int>& Indices() const { return m_indices; }
  const std::vector<double>& Weights() const { return m_weights; }

  void SetLinkNode(KFbxNode* node) { m_link = node; }
  void SetLinkMatrix(const KFbxXMatrix& matrix) { m_linkMatrix = matrix; }
  void AddControlPoint(int index, double weight) {
    m_indices.push_back(index);
    m_weights.push_back(weight);
  }

 private:
  KFbxNode* m_link = nullptr;
  KFbxXMatrix m_linkMatrix;
  std::vector<int> m_indices;
  std::vector<double> m_weights;
};

class KFbxSkin final : public KFbxDeformer {
 public:
  using KFbxDeformer::KFbxDeformer;
  int DeformerType() const override { return kSkin; }

  int ClusterCount() const { return static_cast<int>(m_clusters.size()); }
  // Null for an index outside the clusters.
  KFbxCluster* ClusterAt(int index) const {
    if (index < 0 || index >= ClusterCount()) return nullptr;
    return m_clusters[static_cast<size_t>(index)].get();
  }
  KFbxCluster& AddCluster() {
    m_clusters.push_back(std::make_unique<KFbxCluster>());
    return *m_clusters.back();
  }

 private:
  std::vector<std::unique_ptr<KFbxCluster>> m_clusters;
};

#pragma once
// A node's local transform and its animation. The local transform is the
// product part 0 * part 1 * ... (the last part acts first); each part has its value in the
// default take and, when animated, keys in the current take. A component
// (translation, rotation, scaling) without keys keeps its default value.
// Between keys translation and scaling are interpolated linearly and rotation
// spherically; before the first and after the last key the end key holds.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KFbxObject.h"
#include "KFbxTypes.h"
#include "KFbxXMatrix.h"
#include "KTime.h"

struct KFbxVectorKey {
  KTime time;
  KFbxVector4 value;
};

struct KFbxQuaternionKey {
  KTime time;
  KFbxQuaternion value;
};

// Keys in ascending time order.
struct KFbxTransformCurves {
  std::vector<KFbxVectorKey> translation;
  std::vector<KFbxQuaternionKey> rotation;
  std::vector<KFbxVectorKey> scaling;
};

// A take as seen from one node; the default take holds no keys.
class KFbxTakeNode final : public KFbxObject {
 public:
  using KFbxObject::KFbxObject;
};

class KFbxTakeNodeContainer {
 public:
  KFbxTakeNodeContainer();
  virtual ~KFbxTakeNodeContainer();

  KFbxTakeNode* DefaultTakeNode() const { return m_defaultTake.get(); }
  // The default take node when the node has no keys.
  KFbxTakeNode* CurrentTakeNode() const;
  // The current take's span as the file states it, widened to the earliest
  // and latest key; from key to key when the file states none or all keys
  // are at one time; empty (both 0) without keys.
  KTimeSpan AnimationInterval() const;

  KFbxXMatrix LocalMatrixDefaultTake() const;
  KFbxXMatrix LocalMatrixAtTime(KTime time) const;

  // Appends the part that acts first on points; returns its index.
  int AddTransformPart(const KFbxXMatrix& matrix);
  // Animates a part in the current take, named `takeName`. Keys must be in
  // ascending time order (refused, returning false, otherwise).
  bool SetTransformCurves(int part, KFbxTransformCurves curves, const std::string& takeName);
  // The span the file gives the current take (from its start to its stated
  // end), so that a node's keys keep their place in it.
  void SetTakeSpan(const KTimeSpan& span) { m_takeSpan = span; }

 private:
  struct Part {
    KFbxXMatrix matrix;
    std::optional<KFbxTransformCurves> curves;
  };
  static KFbxXMatrix Evaluate(const Part& part, KTime time);

  std::vector<Part> m_parts;
  std::unique_ptr<KFbxTakeNode> m_defaultTake;
  std::unique_ptr<KFbxTakeNode> m_currentTake;
  std::optional<KTimeSpan> m_takeSpan;
};

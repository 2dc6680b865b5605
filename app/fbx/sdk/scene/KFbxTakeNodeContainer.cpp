/*
 * Evaluates a node's local transform as a product of parts, each a fixed matrix that key curves
 * may override. SetTransformCurves admits only curves sorted by time, and the interpolation and
 * interval code relies on that. Evaluate samples a part at a given time, and the two LocalMatrix
 * methods multiply the parts in the order they were added.
 */
#include "KFbxTakeNodeContainer.h"

#include <algorithm>
#include <cmath>

namespace {

// Keys at equal times pass, as does an empty list.
template <class Key>
bool Ascending(const std::vector<Key>& keys) {
  return std::is_sorted(keys.begin(), keys.end(),
                        [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The pair of keys around `time` and the fraction between them; clamped at
// both ends.
template <class Key>
void Bracket(const std::vector<Key>& keys, KTime time, const Key*& a, const Key*& b, double& fraction) {
  fraction = 0.0;
  // The list must not be empty; Evaluate checks that before it calls Lerp or Slerp. At or beyond
  // an end, both pointers give the same key and the fraction stays 0.
  if (time <= keys.front().time) {
    a = b = &keys.front();
    return;
  }
  if (time >= keys.back().time) {
    a = b = &keys.back();
    return;
  }
  // The time now lies strictly between the first and last keys, so the search finds neither begin
  // nor end. As a->time <= time < b->time, the span is above zero even with duplicate times. Keys
  // at 0 and 40 ticks and a time of 10 give 0.25; of several inner keys at the very time asked
  // for, the last one counts.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](KTime t, const Key& key) { return t < key.time; });
  b = &*after;
  a = &*(after - 1);
  const double span = static_cast<double>(b->time.Ticks() - a->time.Ticks());
  fraction = static_cast<double>(time.Ticks() - a->time.Ticks()) / span;
}

KFbxVector4 Lerp(const std::vector<KFbxVectorKey>& keys, KTime time) {
  const KFbxVectorKey* a;
  const KFbxVectorKey* b;
  double f;
  Bracket(keys, time, a, b, f);
  if (f == 0.0) return a->value;
  const KFbxVector4& p = a->value;
  const KFbxVector4& q = b->value;
  return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f, p.w + (q.w - p.w) * f};
}

KFbxQuaternion Slerp(const std::vector<KFbxQuaternionKey>& keys, KTime time) {
  const KFbxQuaternionKey* a;
  const KFbxQuaternionKey* b;
  double f;
  Bracket(keys, time, a, b, f);
  if (f == 0.0) return a->value;
  const KFbxQuaternion& p = a->value;
  KFbxQuaternion q = b->value;
  double cosine = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  // q and -q are the same rotation, so the sign can be turned freely.
  if (cosine < 0.0) {  // the shorter way round
    cosine = -cosine;
    q = {-q.x, -q.y, -q.z, -q.w};
  }
  double wp = 1.0 - f;
  double wq = f;
  // For nearly equal rotations the sine approaches zero and the division would lose precision. The
  // linear weights serve there, and the normalisation below restores unit length.
  if (cosine < 0.9999) {
    const double angle = std::acos(std::min(cosine, 1.0));
    const double sine = std::sin(angle);
    wp = std::sin((1.0 - f) * angle) / sine;
    wq = std::sin(f * angle) / sine;
  }
  KFbxQuaternion r{wp * p.x + wq * q.x, wp * p.y + wq * q.y, wp * p.z + wq * q.z, wp * p.w + wq * q.w};
  const double length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Written as a negation so that a NaN length also falls back to the earlier key.
  if (!(length > 0.0)) return p;
  return {r.x / length, r.y / length, r.z / length, r.w / length};
}

template <class Key>
void Widen(const std::vector<Key>& keys, bool& any, KTime& first, KTime& last) {
  // Sorted keys make the first and last enough to find the range. Until `any` is set, first and
  // last hold nothing to compare with.
  if (keys.empty()) return;
  if (!any || keys.front().time < first) first = keys.front().time;
  if (!any || keys.back().time > last) last = keys.back().time;
  any = true;
}

}  // namespace

KFbxTakeNodeContainer::KFbxTakeNodeContainer()
    : m_defaultTake(std::make_unique<KFbxTakeNode>("Default")) {}

KFbxTakeNodeContainer::~KFbxTakeNodeContainer() = default;

KFbxTakeNode* KFbxTakeNodeContainer::CurrentTakeNode() const {
  return m_currentTake ? m_currentTake.get() : m_defaultTake.get();
}

KTimeSpan KFbxTakeNodeContainer::AnimationInterval() const {
  bool any = false;
  KTime first, last;
  if (m_currentTake) {
    for (const Part& part : m_parts) {
      if (!part.curves) continue;
      Widen(part.curves->translation, any, first, last);
      Widen(part.curves->rotation, any, first, last);
      Widen(part.curves->scaling, any, first, last);
    }
  }
  if (!any) return KTimeSpan{};
  // Keys at one time only are a pose, not a motion: the take's span does not
  // make them one.
  if (m_takeSpan && first != last) {
    first = std::min(first, m_takeSpan->start);
    last = std::max(last, m_takeSpan->stop);
  }
  return KTimeSpan{first, last};
}

KFbxXMatrix KFbxTakeNodeContainer::LocalMatrixDefaultTake() const {
  KFbxXMatrix local;
  // The part added first ends up leftmost, so it acts on a point last.
  for (const Part& part : m_parts) local = local * part.matrix;
  return local;
}

KFbxXMatrix KFbxTakeNodeContainer::LocalMatrixAtTime(KTime time) const {
  KFbxXMatrix local;
  for (const Part& part : m_parts) local = local * Evaluate(part, time);
  return local;
}

KFbxXMatrix KFbxTakeNodeContainer::Evaluate(const Part& part, KTime time) {
  // A part without curves returns its matrix as it is, with no split into translation, rotation
  // and scaling.
  if (!part.curves) return part.matrix;
  const KFbxTransformCurves& curves = *part.curves;
  // A channel without keys takes its value from the part's fixed matrix, so curves for rotation
  // alone keep the translation and scaling.
  const KFbxVector4 translation =
      curves.translation.empty() ? part.matrix.Translation() : Lerp(curves.translation, time);
  const KFbxQuaternion rotation =
      curves.rotation.empty() ? part.matrix.RotationQuaternion() : Slerp(curves.rotation, time);
  const KFbxVector4 scaling = curves.scaling.empty() ? part.matrix.Scaling() : Lerp(curves.scaling, time);
  KFbxXMatrix matrix;
  matrix.SetTranslationQuaternionScaling(translation, rotation, scaling);
  return matrix;
}

int KFbxTakeNodeContainer::AddTransformPart(const KFbxXMatrix& matrix) {
  m_parts.push_back({matrix, std::nullopt});
  return static_cast<int>(m_parts.size()) - 1;
}

bool KFbxTakeNodeContainer::SetTransformCurves(int part, KFbxTransformCurves curves, const std::string& takeName) {
  if (part < 0 || static_cast<size_t>(part) >= m_parts.size()) return false;
  // Every check comes before the first change, so a refused call leaves the part's earlier curves
  // in place.
  if (!Ascending(curves.translation) || !Ascending(curves.rotation) || !Ascending(curves.scaling)) return false;
  m_parts[static_cast<size_t>(part)].curves = std::move(curves);
  // While a current take exists, the names given by later calls are ignored. Its presence also
  // makes CurrentTakeNode leave the default take and lets AnimationInterval look at the keys.
  if (!m_currentTake) m_currentTake = std::make_unique<KFbxTakeNode>(takeName);
  return true;
}

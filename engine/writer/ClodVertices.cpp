/*
 * Writes one vertex as differences from values a reader already holds. For each attribute the
 * nearest corner of the touched faces is searched, the difference to it is split into sign bits
 * and whole quanta, and both go into the bit stream with the corner's place. The mesh is then
 * overwritten with the value rebuilt from those same numbers, so that later predictions from this
 * vertex start from what a reader has. Steps that round to F32 on the way are part of the result:
 * changing one can change the numbers written.
 */
#include "ClodVertices.h"

#include <cfloat>
#include <cmath>

#include "IFXSkeleton.h"

namespace clod {

namespace {

// Corners are numbered 0 to 2, so 4 cannot be mistaken for one.
constexpr U32 kNoCorner = 4;
constexpr U32 kNoNearest = 0xFFFFFFFFu;

// The nearest corner of the touched faces to a vertex's attribute.
struct Prediction {
  U32 code = kNoCorner;  // the winning corner, or 4
  U32 position = 0;      // its face's place in D
  const F32* value = nullptr;
};

// Squared distance rounded to F32: (dx dx + dy dy) + dz dz, or dv dv + du du
// for two components.
F32 Distance(const F32* a, const F32* b, U32 components) {
  // The differences are taken in double and the finished sum is rounded to F32, so two corners
  // that differ by less than that rounding tie. The grouping of the three squares can therefore
  // decide which corner wins.
  const F64 d0 = static_cast<F64>(a[0]) - b[0];
  const F64 d1 = static_cast<F64>(a[1]) - b[1];
  if (components == 2) return static_cast<F32>(d1 * d1 + d0 * d0);
  const F64 d2 = static_cast<F64>(a[2]) - b[2];
  return static_cast<F32>((d0 * d0 + d1 * d1) + d2 * d2);
}

// Visits the corners of D face by face; `attribute(w)` gives the value of
// vertex w (null outside the mesh). The first of equal distances stays.
template <class Attribute>
IFXRESULT Predict(const ClodChange& change, const F32* own, U32 components, Attribute attribute, Prediction& out) {
  // A distance that is infinite or not a number is not below FLT_MAX, so such a corner cannot win.
  // If none wins, as with no touched faces, the output keeps code 4 and a null value and the
  // caller predicts from a constant.
  F32 best = FLT_MAX;
  U32 nearest = kNoNearest;  // 3 k + j
  for (U32 k = 0; k < change.faces.size(); ++k) {
    U32 corners[3];
    if (!change.view->Face(change.faces[k], corners)) return IFX_E_GENERAL;
    for (U32 j = 0; j < 3; ++j) {
      const F32* candidate = attribute(corners[j]);
      if (candidate == nullptr) return IFX_E_GENERAL;
      // Selected by a mask, not branched on: the data decide which corner wins.
      const F32 distance = Distance(own, candidate, components);
      // The mask is all ones when this corner is nearer and 0 otherwise, so the next line takes
      // either the new number or the old one. Corner 1 of face 2 is stored as 7, which splits
      // again into 7 / 3 = 2 and 7 % 3 = 1.
      const U32 nearer = 0u - static_cast<U32>(distance < best);
      best = distance < best ? distance : best;
      nearest = ((3 * k + j) & nearer) | (nearest & ~nearer);
    }
  }
  if (nearest == kNoNearest) return IFX_SUCCESS;
  U32 corners[3];
  if (!change.view->Face(change.faces[nearest / 3], corners)) return IFX_E_GENERAL;
  out = Prediction{nearest % 3, nearest / 3, attribute(corners[nearest % 3])};
  return IFX_SUCCESS;
}

void WriteCorner(BlockFields& fields, const Prediction& prediction, U32 codeContext, U32 positionContext) {
  // Code 4 stands without a face position, so a reader must look at the code before it expects
  // one.
  fields.CompressedU8Field(codeContext, prediction.code);
  if (prediction.code != kNoCorner) fields.CompressedU32Field(positionContext, prediction.position);
}

// Undoes the quantisation: a prediction of 1.0 with magnitude 3, a negative sign and a quantum of
// 0.25 gives 0.25. The sum is formed in double and rounded to F32 once.
F32 Rebuild(F64 predicted, U32 magnitude, bool negative, F32 quantum) {
  const F64 offset = static_cast<F64>(magnitude) * quantum;
  return static_cast<F32>(negative ? predicted - offset : predicted + offset);
}

// Sends the sign bits (x 1, y 2, z 4) and three magnitudes rounded to the nearest quantum. With a
// step of 0.25 and an inverse of 4, a dx of -0.62 gives 2.48 + 0.5, cut to 2, and x is rebuilt as
// the prediction minus 0.5. The origin is the prediction when no corner was found. The mesh must
// have positions and the vertex must be in range, which WriteVertex checks first.
IFXRESULT WritePosition(BlockFields& fields, const ClodChange& change, U32 vertex) {
  F32* own = change.view->Position(vertex);
  Prediction prediction;
  const IFXRESULT result = Predict(change, own, 3, [&](U32 w) { return change.view->Position(w); }, prediction);
  if (IFXFAILURE(result)) return result;
  const F32 zero[3] = {0.0f, 0.0f, 0.0f};
  const F32* p = prediction.value != nullptr ? prediction.value : zero;
  const F64 predicted[3] = {p[0], p[1], p[2]};
  // x is used in double, y is signed in double and measured in F32, z is
  // rounded to F32 before both.
  const F64 dx = own[0] - predicted[0];
  const F64 dy = own[1] - predicted[1];
  const F32 dz = static_cast<F32>(own[2] - predicted[2]);
  const U32 signs = (dx < 0 ? 1u : 0u) | (dy < 0 ? 2u : 0u) | (dz < 0 ? 4u : 0u);
  const F64 inverse = change.quanta->inverse[ClodState::kPosition];
  const U32 magnitude[3] = {Truncate(std::fabs(dx) * inverse + 0.5),
                            Truncate(std::fabs(static_cast<F64>(static_cast<F32>(dy))) * inverse + 0.5),
                            Truncate(std::fabs(static_cast<F64>(dz)) * inverse + 0.5)};
  WriteCorner(fields, prediction, 6, 5);
  fields.CompressedU8Field(7, signs);
  for (U32 i = 0; i < 3; ++i) fields.CompressedU32Field(8, magnitude[i]);
  const F32 quantum = change.quanta->step[ClodState::kPosition];
  for (U32 i = 0; i < 3; ++i) own[i] = Rebuild(predicted[i], magnitude[i], (signs >> i) & 1, quantum);
  return IFX_SUCCESS;
}

// A normal in the frame of its prediction p: w along p.
struct LocalNormal {
  F64 u = 0.0, v = 0.0, w = 1.0;
};

// Projects n onto three axes built from p: one in the plane of p and z, one level and at right
// angles to it, and p itself. For p = (1, 0, 0) and n = (0, 0, 1) this gives u = -1, v = 0, w = 0.
// When p lies along z, s would be 0 and the divisions would fail, so n is taken unchanged;
// StoreNormal makes the same choice, and the two tests have to stay alike.
LocalNormal ToLocal(const F64 (&p)[3], const F32* n) {
  if (!(std::fabs(p[2]) < 1.0)) return LocalNormal{n[0], n[1], n[2]};
  const F64 s = std::sqrt((1.0 - p[2]) * (1.0 + p[2]));
  const F32 a1 = static_cast<F32>(p[2] * p[0] / s);
  const F32 a2 = static_cast<F32>(p[2] * p[1] / s);
  const F32 a3 = static_cast<F32>(-s);
  const F32 b1 = static_cast<F32>(-p[1] / s);
  LocalNormal local;
  local.u = static_cast<F32>((a3 * static_cast<F64>(n[2]) + a2 * static_cast<F64>(n[1])) + a1 * static_cast<F64>(n[0]));
  local.v = static_cast<F32>((p[0] / s) * n[1] + b1 * static_cast<F64>(n[0]));
  local.w = (p[2] * n[2] + p[1] * n[1]) + p[0] * n[0];
  return local;
}

// Normalises in place; a zero-length normal becomes the prediction itself.
void Normalise(LocalNormal& local) {
  const F64 length = std::sqrt((local.u * local.u + local.v * local.v) + local.w * local.w);
  // Written as a negated test so that a length that is not a number is caught as well, before it
  // reaches the division.
  if (!(length > 0.0)) {
    local = LocalNormal{};
    return;
  }
  const F64 g = 1.0 / length;
  local.u = static_cast<F32>(g * local.u);
  local.v = static_cast<F32>(g * local.v);
  local.w = g * local.w;
}

// Turns local coordinates back into mesh axes, the reverse of ToLocal: for p = (1, 0, 0), u = -1
// with v = w = 0 gives (0, 0, 1) again. The F32 rounding on the way leaves the length slightly off
// 1, hence the final scaling.
void StoreNormal(F32* own, const F64 (&p)[3], F64 u, F64 v, F64 w) {
  F32 x, y, z;
  if (std::fabs(p[2]) < 1.0) {
    const F64 s2 = std::sqrt(1.0 - p[2] * p[2]);
    const F64 c1 = static_cast<F32>(p[2] * p[0] / s2);
    const F64 c2 = static_cast<F32>(-p[1] / s2);
    const F64 c3 = static_cast<F32>(p[2] * p[1] / s2);
    const F64 c4 = static_cast<F32>(p[0] / s2);
    const F64 c5 = static_cast<F32>(-s2);
    x = static_cast<F32>((u * c1 + w * p[0]) + c2 * v);
    y = static_cast<F32>((w * p[1] + u * c3) + c4 * v);
    z = static_cast<F32>(w * p[2] + u * c5);
  } else {
    x = static_cast<F32>(u);
    y = static_cast<F32>(v);
    z = static_cast<F32>(w);
  }
  const F64 g = 1.0 / std::sqrt((static_cast<F64>(x) * x + static_cast<F64>(z) * z) + static_cast<F64>(y) * y);
  own[0] = static_cast<F32>(g * x);
  own[1] = static_cast<F32>(g * y);
  own[2] = static_cast<F32>(g * z);
}

// Sends a normal as its height along the prediction and an arc around it, plus three sign bits.
// For a local (0, 0.6, 0.8) and both inverses 10, the height a is 8; the circle there has radius
// 0.6, the arc from the u axis is 1.571 x 0.6 = 0.942, and b is 9. Without a corner the prediction
// is (0, 0, 1).
IFXRESULT WriteNormal(BlockFields& fields, const ClodChange& change, U32 vertex) {
  F32* own = change.view->Normal(vertex);
  Prediction prediction;
  const IFXRESULT result = Predict(change, own, 3, [&](U32 w) { return change.view->Normal(w); }, prediction);
  if (IFXFAILURE(result)) return result;
  const F32 up[3] = {0.0f, 0.0f, 1.0f};
  const F32* pv = prediction.value != nullptr ? prediction.value : up;
  const F64 p[3] = {pv[0], pv[1], pv[2]};

  LocalNormal local = ToLocal(p, own);
  Normalise(local);
  const U32 signs = (local.u < 0 ? 1u : 0u) | (local.v < 0 ? 2u : 0u) | (local.w < 0 ? 4u : 0u);
  const F32 q2 = change.quanta->step[ClodState::kNormal];
  const F32 q3 = change.quanta->step[ClodState::kAngle];
  const F64 inverse2 = change.quanta->inverse[ClodState::kNormal];
  const F64 inverse3 = change.quanta->inverse[ClodState::kAngle];
  const U32 a = Truncate(std::fabs(local.w) * inverse2 + 0.5);
  const U32 steps = Truncate(inverse2 + 0.5);
  U32 b = 0;
  // At full height the circle has shrunk to a point, so the arc stays 0.
  if (a < steps) {
    F64 t = static_cast<F32>(std::sqrt((1.0 - local.w) * (1.0 + local.w)));
    const F64 u = std::fabs(local.u);
    // Rounding can leave the radius a little below |u|; acos of a ratio above 1 would not be a
    // number.
    if (t < u) t = u;
    if (t > 0.0) b = Truncate(std::acos(u / t) * t * inverse3 + 0.5);
  }

  WriteCorner(fields, prediction, 10, 9);
  fields.CompressedU8Field(11, signs).CompressedU32Field(12, a);
  F32 w = static_cast<F32>(static_cast<F64>(a) * q2);
  // a x q2 can come out just above 1, which would put a negative number under the root below.
  if (w > 1.0f) w = 1.0f;
  const F64 s = std::sqrt((1.0 - w) * (1.0 + static_cast<F64>(w)));
  const F64 halfPi = std::acos(0.0);
  // The context grows with the longest arc a quarter circle can have at this height. It is
  // computed from the rebuilt height and not the true one, so that it follows from a, which is
  // written first.
  fields.CompressedU32Field(1025 + Truncate(halfPi * (1.0 / static_cast<F64>(q2)) * s + 0.5), b);

  F64 u = 0.0, v = 0.0;
  // At height 1 the radius s is 0 and the division by it must be skipped; u and v stay 0.
  if (std::fabs(w) < 1.0f) {
    const F64 angle = static_cast<F64>(b) * q3 / s;
    u = static_cast<F32>(s * std::cos(angle));
    v = s * std::sin(angle);
  }
  if (signs & 1) u = -u;
  if (signs & 2) v = -v;
  if (signs & 4) w = -w;
  StoreNormal(own, p, u, v, w);
  return IFX_SUCCESS;
}

// Works like WritePosition with two components for each layer: bit 1 for u, bit 2 for v, and (0.5,
// 0.5) as the prediction when no corner was found. Here the corner code is written in context 14
// and the face position in 15.
IFXRESULT WriteTexCoords(BlockFields& fields, const ClodChange& change, U32 vertex) {
  const F64 inverse = change.quanta->inverse[ClodState::kTexCoord];
  const F32 quantum = change.quanta->step[ClodState::kTexCoord];
  for (U32 layer = 0; layer < change.view->LayerCount() && fields.Ok(); ++layer) {
    F32* own = change.view->TexCoord(vertex, layer);
    Prediction prediction;
    // Every layer is predicted from the corners' first layer.
    const IFXRESULT result = Predict(change, own, 2, [&](U32 w) { return change.view->TexCoord(w, 0); }, prediction);
    if (IFXFAILURE(result)) return result;
    const F32 middle[2] = {0.5f, 0.5f};
    const F32* p = prediction.value != nullptr ? prediction.value : middle;
    const F64 predicted[2] = {p[0], p[1]};
    const F64 du = own[0] - predicted[0];
    const F64 dv = own[1] - predicted[1];
    const U32 signs = (du < 0 ? 1u : 0u) | (dv < 0 ? 2u : 0u);
    const U32 magnitude[2] = {Truncate(std::fabs(du) * inverse + 0.5),
                              Truncate(std::fabs(static_cast<F64>(static_cast<F32>(dv))) * inverse + 0.5)};
    WriteCorner(fields, prediction, 14, 15);
    fields.CompressedU8Field(16, signs).CompressedU32Field(17, magnitude[0]).CompressedU32Field(17, magnitude[1]);
    for (U32 i = 0; i < 2; ++i) own[i] = Rebuild(predicted[i], magnitude[i], (signs >> i) & 1, quantum);
  }
  return IFX_SUCCESS;
}

// Writes the bone count, then every bone index, but weights only from the second on. A vertex
// without weights, or a mesh without a skeleton, ends after the count of 0. The skeleton's values
// are not changed.
IFXRESULT WriteWeights(BlockFields& fields, const ClodChange& change, U32 vertex) {
  U32 count = 0;
  if (change.skeleton != nullptr) fields.Check(change.skeleton->GetVertexWeightCount(vertex, change.mesh, &count));
  fields.CompressedU32Field(18, count);
  if (count == 0 || !fields.Ok()) return fields.Result();
  HooksVector<U32> bones;
  HooksVector<F32> weights;
  if (IFXFAILURE(bones.Resize(count)) || IFXFAILURE(weights.Resize(count))) return IFX_E_NO_MEMORY;
  fields.Check(change.skeleton->GetVertexWeights(vertex, change.mesh, count, bones.data(), weights.data()));
  const F64 inverse = change.quanta->inverse[ClodState::kWeight];
  for (U32 i = 0; i < count && fields.Ok(); ++i) {
    fields.CompressedU32Field(19, bones[i]);
    // Cut, not rounded to nearest as the other attributes are: 0.37 with an inverse of 10 gives 3.
    if (i >= 1) fields.CompressedU32Field(20, Truncate(weights[i] * inverse));
  }
  return fields.Result();
}

}  // namespace

// The range check up front, together with the tests for positions and normals, keeps the vertex's
// own pointers from being null in those two writers. The order of the four parts is the order in
// the stream.
IFXRESULT WriteVertex(BlockFields& fields, const ClodChange& change, U32 vertex) {
  if (vertex >= change.view->VertexCount()) return IFX_E_GENERAL;
  IFXRESULT result = IFX_SUCCESS;
  if (change.view->HasPositions()) result = WritePosition(fields, change, vertex);
  if (IFXSUCCESS(result) && change.view->HasNormals()) result = WriteNormal(fields, change, vertex);
  if (IFXSUCCESS(result)) result = WriteTexCoords(fields, change, vertex);
  if (IFXSUCCESS(result)) result = WriteWeights(fields, change, vertex);
  return IFXSUCCESS(result) ? fields.Result() : result;
}

}  // namespace clod

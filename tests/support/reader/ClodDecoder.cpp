/*
 * Turns a list of blocks into a DecodedModel, replaying the refinement steps one at a time and
 * stopping at the first fault, which travels up as a non-empty string. Decode opens one bit reader
 * per block and passes it first to the declaration, then to the mesh index and the optional update
 * records, because the sizes and step numbers they store steer the reading of the chunks. Each
 * chunk gets a Steps object, whose Step lets the meshes that are due read one Change: new
 * vertices, corner updates, new faces. The model, the face links and the tally outlive the chunks,
 * so a step builds on what earlier chunks left. Field order is fixed, since the reader only moves
 * forward and its context numbers must match the field being read.
 */
#include "ClodDecoder.h"

#include <cmath>
#include <memory>

#include "W3dBitReader.h"

namespace clod_test {

namespace {

using w3d_test::W3dBitReader;

// The reader's own bound on a model's vertices, faces, face updates, changes,
// steps and bone weights, far above what the tests write: a hostile file
// cannot ask for more memory or time than a machine has.
constexpr U64 kMostElements = U64{1} << 22;

// Truncation toward zero as a 32-bit integer; a value out of its range (only
// from a hostile file) gives the processor's 0x80000000.
U32 Trunc(double value) {
  // The test is written as a negation so that NaN, which fails both comparisons, also lands here.
  // A value such as -2147483648.5 passes, since it truncates to a number that fits; casting
  // anything beyond would be undefined.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0x80000000u;
  return static_cast<U32>(static_cast<I32>(value));
}

// The sum is formed in double and rounded to F32 once, at the end. From 0.5 with magnitude 3 and
// quantum 0.25, a negative move gives 0.5 - 0.75 = -0.25.
F32 Moved(double from, U32 magnitude, F32 quantum, bool negative) {
  const double offset = static_cast<double>(magnitude) * quantum;
  return static_cast<F32>(negative ? from - offset : from + offset);
}

// What the chunks have read so far, against the declared and the reader's
// bounds: face updates per mesh, bone weights in all.
struct Tally {
  std::vector<U64> updates;
  U64 weights = 0;
};

// Lives for one chunk. What must carry over to the next chunk is held by reference and owned by
// Decode; m_list is refilled by each change.
class Steps {
 public:
  Steps(DecodedModel& model, ClodFaceLinks& links, Tally& tally, W3dBitReader& in)
      : m_model(model), m_links(links), m_tally(tally), m_in(in) {}

  std::string Step() {
    // Counted up before anything is read, so the first step is number 1 and a sync value of 1
    // makes a change due in it. A mesh reads at most one change per step, and a mesh with none due
    // takes no bits from the chunk.
    const U32 global = ++m_model.resolution;
    if (global > m_model.resolutions) return "more steps than resolutions";
    for (U32 m = 0; m < m_model.meshes.size(); ++m) {
      DecodedMesh& mesh = m_model.meshes[m];
      if (mesh.changeCursor >= mesh.changes || mesh.sync[mesh.changeCursor] > global) continue;
      const std::string fault = Change(m, mesh);
      if (!fault.empty()) return fault;
      ++mesh.changeCursor;
    }
    if (m_in.Failed()) return "a field could not be read in step " + std::to_string(global);
    // The next step's walks go through the links as they stand after this one.
    return (m_model.flags & 2) ? m_links.Raise(m_model.updates[global - 1]) : "";
  }

 private:
  struct Pending {
    U32 face, corner, up;
  };

  // Corner j of face D[k] as it stood when the step began.
  bool Corner(const DecodedMesh& mesh, U32 k, U32 j, U32& vertex) const {
    // The face number comes from the file and is tested here, at use, rather than when D is read.
    // The vertex is held against the positions read so far, which stand for the vertex count.
    if (k >= m_list.size() || j > 2 || m_list[k] >= mesh.faces.size()) return false;
    vertex = mesh.faces[m_list[k]].corners[j];
    return vertex < mesh.positions.size() / 3;
  }

  std::string Change(U32 m, DecodedMesh& mesh) {
    const U32 newVertices = m_in.CompressedU32(1);
    const U32 updates = m_in.CompressedU32(3);
    const U32 newFaces = m_in.CompressedU32(2);
    const U32 faceCount = static_cast<U32>(mesh.faces.size());
    const U32 size = m_in.CompressedU32(4);
    // D names distinct faces that stand already.
    if (m_in.Failed() || size > updates || size > faceCount) return "a bad change header";
    // Added up across steps and chunks in 64 bits, so repeated large counts cannot wrap back under
    // the declared number.
    m_tally.updates[m] += updates;
    if (m_tally.updates[m] > mesh.faceUpdates) return "more face updates than declared";
    m_list.clear();
    for (U32 k = 0; k < size && !m_in.Failed(); ++k) {
      // D is sent as differences: fields 2 and 3 name faces 2 and 5. The context follows what is
      // left: with 10 faces it is 1034 for the first entry and 10 - 2 + 1024 = 1032 for the
      // second.
      m_list.push_back(k == 0 ? m_in.CompressedU32(faceCount + 1024)
                              : m_list[k - 1] + m_in.CompressedU32(faceCount - m_list[k - 1] + 1024));
    }
    const U32 first = static_cast<U32>(mesh.positions.size() / 3);
    // Widened before adding: with first at 10, a count of 0xFFFFFFFF would wrap to 9 in 32 bits
    // and pass.
    if (U64{first} + newVertices > mesh.maxVertices) return "more vertices than declared";
    for (U32 v = 0; v < newVertices && !m_in.Failed(); ++v) {
      const std::string fault = Vertex(mesh);
      if (!fault.empty()) return fault;
    }
    // Corner updates wait here until the new faces are read, because predictions and corner
    // references look at D's corners through mesh.faces and must find the old vertices.
    std::vector<Pending> pending;
    for (U32 u = 0; u < updates && !m_in.Failed(); ++u) {
      const U32 place = m_in.CompressedU32(21);
      const U32 corner = m_in.CompressedU8(22);
      const U32 n = m_in.CompressedU32(23);
      // Zero announces a vertex number sent in full; otherwise n - 1 counts from the step's first
      // new vertex, so with first at 8, n = 3 means vertex 10.
      const U32 up = n == 0 ? m_in.U32() : first + n - 1;
      const U32 code = m_in.CompressedU8(24);
      U32 down = 0;
      // Codes 0 to 2 take the down vertex from a corner of the same face, 3 sends it in full, and
      // higher codes are refused by Corner.
      if (code == 3) {
        down = m_in.U32();
      } else if (!Corner(mesh, place, code, down)) {
        return "a face update names no face";
      }
      // Code 3 does not go through Corner, so place and corner have to be checked before they
      // index anything below.
      if (place >= m_list.size() || m_list[place] >= faceCount || corner > 2) return "a face update outside D";
      if (mesh.faces[m_list[place]].corners[corner] != down) return "a face update's down vertex is not in its corner";
      pending.push_back({m_list[place], corner, up});
    }
    mesh.stepFirstFace = faceCount;
    for (U32 f = 0; f < newFaces && !m_in.Failed(); ++f) {
      const std::string fault = NewFace(m, mesh, first);
      if (!fault.empty()) return fault;
    }
    for (const Pending& p : pending) mesh.faces[p.face].corners[p.corner] = p.up;
    return "";
  }

  // The prediction of one attribute: a corner of D or nothing.
  std::string Predicted(const DecodedMesh& mesh, U32 code, U32 k, const std::vector<F32>& values, U32 stride,
                        const F32* fallback, U32 count, double* out) const {
    const F32* from = fallback;
    // Code 4 means no corner and takes the fallback. The size test is separate from Corner's,
    // which counts positions: the vertex being read already has its position while its normal or
    // texture coordinates are still to come. With stride 4, vertex 5 starts at value 20 and needs
    // 24 values present.
    if (code != 4) {
      U32 vertex = 0;
      if (!Corner(mesh, k, code, vertex) || (U64{vertex} + 1) * stride > values.size()) {
        return "a prediction from no corner";
      }
      from = &values[static_cast<size_t>(vertex) * stride];
    }
    for (U32 i = 0; i < count; ++i) out[i] = from[i];
    return "";
  }

  std::string Vertex(DecodedMesh& mesh) {
    const F32* q = m_model.quanta;
    if (mesh.attributes & 1) {
      const U32 code = m_in.CompressedU8(6);
      const U32 k = code != 4 ? m_in.CompressedU32(5) : 0;
      const U32 signs = m_in.CompressedU8(7);
      double p[3];
      const F32 origin[3] = {0, 0, 0};
      const std::string fault = Predicted(mesh, code, k, mesh.positions, 3, origin, 3, p);
      if (!fault.empty()) return fault;
      for (U32 i = 0; i < 3; ++i) {
        mesh.positions.push_back(Moved(p[i], m_in.CompressedU32(8), q[0], (signs >> i) & 1));
      }
    } else {
      // A mesh without positions still gets three zeros per vertex, because positions.size() / 3
      // serves as the vertex count elsewhere in this class.
      mesh.positions.insert(mesh.positions.end(), {0, 0, 0});
    }
    if (mesh.attributes & 2) {
      const std::string fault = Normal(mesh);
      if (!fault.empty()) return fault;
    }
    for (U32 l = 0; l < mesh.layers; ++l) {
      const U32 code = m_in.CompressedU8(14);
      const U32 k = code != 4 ? m_in.CompressedU32(15) : 0;
      const U32 signs = m_in.CompressedU8(16);
      double p[2];
      const F32 middle[2] = {0.5f, 0.5f};
      // Every layer is predicted from the corners' first layer.
      const std::string fault = Predicted(mesh, code, k, mesh.texCoords, 2 * mesh.layers, middle, 2, p);
      if (!fault.empty()) return fault;
      for (U32 i = 0; i < 2; ++i) {
        mesh.texCoords.push_back(Moved(p[i], m_in.CompressedU32(17), q[1], (signs >> i) & 1));
      }
    }
    const U32 count = m_in.CompressedU32(18);
    m_tally.weights += count;
    // Tested before the loop, and over the whole model, so a huge count is refused before its
    // weights are stored.
    if (m_tally.weights > kMostElements) return "more bone weights than the reader takes";
    std::vector<std::pair<U32, U32>> weights;
    for (U32 i = 0; i < count && !m_in.Failed(); ++i) {
      const U32 bone = m_in.CompressedU32(19);
      // The first bone has no weight field and is stored with 0: three bones take three bone
      // fields and two weight fields.
      weights.push_back({bone, i >= 1 ? m_in.CompressedU32(20) : 0});
    }
    mesh.weights.push_back(weights);
    return "";
  }

  // Reads the normal as a direction relative to its prediction: w is the part along the predicted
  // normal, b an angle around it, and the signs choose the octant. The local vector (u, v, wd) is
  // then rotated so that its third axis falls on p.
  std::string Normal(DecodedMesh& mesh) {
    const F32* q = m_model.quanta;
    const U32 code = m_in.CompressedU8(10);
    const U32 k = code != 4 ? m_in.CompressedU32(9) : 0;
    const U32 signs = m_in.CompressedU8(11);
    const U32 a = m_in.CompressedU32(12);
    double p[3] = {};
    const F32 up[3] = {0, 0, 1};
    const std::string fault = Predicted(mesh, code, k, mesh.normals, 3, up, 3, p);
    if (!fault.empty()) return fault;
    F32 w = static_cast<F32>(a * static_cast<double>(q[2]));
    if (w > 1.0f) w = 1.0f;
    const double s = std::sqrt((1.0 - w) * (1.0 + static_cast<double>(w)));
    // The context depends on w, so a must be decoded first. It counts the angle steps in a quarter
    // circle of radius s: with q[2] = 0.5 and w = 0 it is 1025 + Trunc(3.14 + 0.5) = 1028, and at
    // w = 1 it shrinks to 1025.
    const U32 b = m_in.CompressedU32(1025 + Trunc(std::acos(0.0) * (1.0 / static_cast<double>(q[2])) * s + 0.5));
    double u = 0.0, v = 0.0, wd = w;
    // At w = 1 the radius s is 0 and the angle would divide by it; u and v stay 0 there.
    if (std::fabs(w) < 1.0f) {
      const double angle = b * static_cast<double>(q[3]) / s;
      u = static_cast<F32>(s * std::cos(angle));
      v = s * std::sin(angle);
    }
    if (signs & 1) u = -u;
    if (signs & 2) v = -v;
    if (signs & 4) wd = -wd;
    F32 x, y, z;
    // With p[2] at 1 or beyond, s2 would be zero or the root of a negative number, so the local
    // vector is used unrotated.
    if (std::fabs(p[2]) < 1.0) {
      const double s2 = std::sqrt(1.0 - p[2] * p[2]);
      const double c1 = static_cast<F32>(p[2] * p[0] / s2), c2 = static_cast<F32>(-p[1] / s2);
      const double c3 = static_cast<F32>(p[2] * p[1] / s2), c4 = static_cast<F32>(p[0] / s2);
      const double c5 = static_cast<F32>(-s2);
      x = static_cast<F32>((u * c1 + wd * p[0]) + c2 * v);
      y = static_cast<F32>((wd * p[1] + u * c3) + c4 * v);
      z = static_cast<F32>(wd * p[2] + u * c5);
    } else {
      x = static_cast<F32>(u);
      y = static_cast<F32>(v);
      z = static_cast<F32>(wd);
    }
    // Brings the length back to 1 after the roundings to F32, since later vertices may be
    // predicted from this normal.
    const double g = 1.0 / std::sqrt((static_cast<double>(x) * x + static_cast<double>(z) * z) + static_cast<double>(y) * y);
    mesh.normals.insert(mesh.normals.end(), {static_cast<F32>(g * x), static_cast<F32>(g * y), static_cast<F32>(g * z)});
    return "";
  }

  std::string NewFace(U32 m, DecodedMesh& mesh, U32 first) {
    const U32 current = static_cast<U32>(mesh.faces.size());
    if (current >= mesh.maxFaces) return "more faces than declared";
    DecodedFace face;
    // Code 1 counts from the first new vertex, 2 to 4 add an offset to corner code - 2 of a face
    // of D, and 0 sends the number in full. With first at 8, code 1 and field 2 give vertex 10;
    // code 3 on a face whose corner 1 is vertex 5, with offset 2, gives 7.
    for (U32 i = 0; i < 3; ++i) {
      const U32 code = m_in.CompressedU8(25);
      if (code == 1) {
        face.corners[i] = first + m_in.CompressedU32(26);
      } else if (code >= 2 && code <= 4) {
        const U32 k = m_in.CompressedU32(27);
        U32 w = 0;
        if (!Corner(mesh, k, code - 2, w)) return "a corner reference to no corner";
        face.corners[i] = w + m_in.CompressedU32(28);
      } else if (code == 0) {
        face.corners[i] = m_in.U32();
      } else {
        return "a bad corner code";
      }
    }
    if (m_model.flags & 2) {
      face.faceFlags = m_in.CompressedU8(29);
      for (U32 i = 0; i < 3; ++i) face.cornerFlags[i] = m_in.CompressedU8(30);
      for (U32 i = 0; i < 3; ++i) {
        const std::string fault = Neighbour(m, current, face, i);
        if (!fault.empty()) return fault;
      }
      // Added once its three neighbours are known and in the same order as mesh.faces, so a face
      // has the same number in both. It enters the rings later, when Step calls Raise.
      m_links.Add(m, face);
    }
    mesh.faces.push_back(face);
    return "";
  }

  // Codes 0 to 2 walk from a face of D through the links as they stand
  // before this step; the others send the neighbour.
  std::string Neighbour(U32 m, U32 current, DecodedFace& face, U32 i) {
    const U32 code = m_in.CompressedU8(31);
    if (code <= 2) {
      const U32 k = m_in.CompressedU32(34);
      const U32 steps = m_in.CompressedU32(35);
      if (k >= m_list.size()) return "a walk from no face";
      FaceCorner reached;
      const std::string fault = m_links.Walk(FaceCorner{m, m_list[k], code}, steps, reached);
      // The corner reached is dropped: the links take the linked corner from the low bits of
      // cornerFlags, which were read before.
      face.neighborMesh[i] = reached.mesh;
      face.neighborFace[i] = reached.face;
      return fault;
    }
    face.neighborMesh[i] = m_in.CompressedU32(32);
    if (code == 5) {
      face.neighborFace[i] = current + m_in.CompressedU32(33);
    } else if (code == 4) {
      face.neighborFace[i] = m_in.CompressedU32(current + 1024);
    } else {
      // Code 3 is caught here too, as 3 - 6 wraps to a huge unsigned number. Otherwise the field
      // counts from a face of D: with D = {2, 5}, code 7 and field 1 give face 6.
      if (code - 6 >= m_list.size()) return "a neighbour code past D";
      face.neighborFace[i] = m_list[code - 6] + m_in.CompressedU32(36);
    }
    return "";
  }

  DecodedModel& m_model;
  ClodFaceLinks& m_links;
  Tally& m_tally;
  W3dBitReader& m_in;
  std::vector<U32> m_list;  // D of the change being read
};

std::string MeshDeclaration(W3dBitReader& in, DecodedMesh& mesh) {
  mesh.maxVertices = in.U32();
  mesh.maxFaces = in.U32();
  mesh.faceUpdates = in.U32();
  mesh.changes = in.U32();
  mesh.volume = in.F32();
  mesh.attributes = in.U32();
  // Bits 4 to 7 hold the layer count, so attributes 0x23 means positions, normals and two layers.
  mesh.layers = (mesh.attributes >> 4) & 0x0F;
  return in.Failed() ? "the declaration is short" : "";
}

// Whether the declared sizes stay within what the reader takes.
bool WithinBounds(const DecodedModel& model) {
  // Summed over the meshes in 64 bits, so that many meshes of modest size are bounded together and
  // the totals cannot wrap.
  U64 vertices = 0, faces = 0, updates = 0, changes = 0;
  for (const DecodedMesh& mesh : model.meshes) {
    vertices += mesh.maxVertices;
    faces += mesh.maxFaces;
    updates += mesh.faceUpdates;
    changes += mesh.changes;
  }
  return vertices <= kMostElements && faces <= kMostElements && updates <= kMostElements &&
         changes <= kMostElements && model.resolutions <= kMostElements;
}

std::string Declaration(W3dBitReader& in, DecodedModel& model) {
  model.name = in.String();
  model.flags = in.U32();
  const U32 meshes = in.U32();
  for (U32 m = 0; m < meshes && !in.Failed(); ++m) {
    const std::string fault = MeshDeclaration(in, model.meshes.emplace_back());
    if (!fault.empty()) return fault;
  }
  const U32 styles = in.U32();
  for (U32 s = 0; s < styles && !in.Failed(); ++s) {
    // Runs to meshes inclusive, for the entry name and one name per mesh: two entries over three
    // meshes give eight strings.
    for (U32 i = 0; i <= meshes && !in.Failed(); ++i) model.styleNames.push_back(in.String());
  }
  for (F32& value : model.sphere) value = in.F32();
  model.bias = in.F32();
  for (F32& value : model.quanta) value = in.F32();
  model.resolutions = in.U32();
  if (in.Failed()) return "the declaration is short";
  return WithinBounds(model) ? "" : "a model larger than the reader takes";
}

std::string MeshIndex(W3dBitReader& in, DecodedModel& model) {
  if (in.String() != model.name) return "the mesh index names another model";
  for (DecodedMesh& mesh : model.meshes) {
    U32 sync = 0;
    // The fields are differences from the mesh's previous change: 1, 2, 0 become steps 1, 3, 3.
    // The sum starts again at 0 for the next mesh.
    for (U32 k = 0; k < mesh.changes && !in.Failed(); ++k) mesh.sync.push_back(sync += in.CompressedU32(1));
  }
  // The closing word is read before Failed is asked, so a block that ends too early to hold it is
  // also reported.
  if (in.U32() != 0 || in.Failed()) return "the mesh index does not end with 0";
  return "";
}

std::string UpdateRecords(W3dBitReader& in, DecodedModel& model) {
  if (in.String() != model.name) return "the update records name another model";
  const U32 steps = in.U32();
  // Equality here is what lets Step index updates with its step number less one.
  if (steps != model.resolutions) return "the update records count other steps";
  model.updates.resize(steps);
  for (U32 r = 0; r < steps && !in.Failed(); ++r) {
    const U32 count = in.CompressedU32(1);
    for (U32 i = 0; i < count && !in.Failed(); ++i) {
      DecodedUpdate update{};
      update.aMesh = in.CompressedU32(2);
      update.aFace = in.U32();
      update.aCorner = in.CompressedU32(3);
      update.bMesh = in.CompressedU32(4);
      update.bFace = in.U32();
      update.bCorner = in.CompressedU32(5);
      model.updates[r].push_back(update);
    }
  }
  if (in.U32() != 0 || in.Failed()) return "the update records do not end with 0";
  return "";
}

}  // namespace

// Results are added to model, which is not cleared first, so a decoder is meant for a single set
// of blocks.
std::string ClodDecoder::Decode(const std::vector<std::vector<U8>>& blocks) {
  size_t next = 0;
  // The next block, or null when none is left.
  auto open = [&]() -> std::unique_ptr<W3dBitReader> {
    return next < blocks.size() ? std::make_unique<W3dBitReader>(blocks[next++]) : nullptr;
  };
  const std::string missing = "a block is missing";
  std::unique_ptr<W3dBitReader> in = open();
  if (!in) return missing;
  std::string fault = Declaration(*in, model);
  // A later stage opens its block only if the earlier ones succeeded; the first fault is kept and
  // next stays where it was.
  if (fault.empty()) fault = (in = open()) ? MeshIndex(*in, model) : missing;
  if (fault.empty() && (model.flags & 2)) fault = (in = open()) ? UpdateRecords(*in, model) : missing;
  // Created once the mesh count is known and kept outside the loop, because walks and totals in a
  // later chunk depend on the steps of earlier ones.
  ClodFaceLinks links(static_cast<U32>(model.meshes.size()));
  Tally tally{std::vector<U64>(model.meshes.size(), 0)};
  while (fault.empty() && model.resolution < model.resolutions) {
    if (!(in = open())) return missing;
    if (in->String() != model.name) return "a chunk names another model";
    const U32 steps = in->U32();
    model.chunkSteps.push_back(steps);
    // Such a chunk would leave the resolution where it is. One with too many steps is stopped by
    // Step instead.
    if (steps == 0) return "a chunk without steps before the last resolution";
    Steps reader(model, links, tally, *in);
    for (U32 s = 0; s < steps && fault.empty(); ++s) {
      fault = reader.Step();
      // Runs after the links have been raised, so the callback sees a finished step; a fault it
      // returns ends the decoding.
      if (fault.empty() && afterStep) fault = afterStep(model.resolution);
    }
    if (fault.empty() && (in->U32() != 0 || in->Failed())) fault = "a chunk does not end with 0";
  }
  // With no steps the loop above never runs, yet one chunk is still required: the model's name, a
  // step count of 0 and the closing 0. It adds no entry to chunkSteps.
  if (fault.empty() && model.resolutions == 0) {
    if (!(in = open())) return missing;
    if (in->String() != model.name || in->U32() != 0 || in->U32() != 0 || in->Failed()) {
      fault = "the empty chunk is not empty";
    }
  }
  if (fault.empty() && next != blocks.size()) fault = "blocks are left over";
  return fault;
}

}  // namespace clod_test

/*
 * Decodes a progressive mesh from its blocks into a plain model that tests can inspect.
 * Declaration sizes the model, MeshIndex says at which step each mesh changes, UpdateRecords is
 * read when flag 2 is set, and Steps then replays the chunks one resolution at a time. All of them
 * read through Reader and report by string, where an empty string means success and other text
 * names the fault. Fields must be read in stream order, since the context of a compressed read can
 * depend on values decoded before it.
 */
#include "ClodDecoder.h"

#include <cmath>
#include <cstring>

#include "ComponentRegistry.h"
#include "IFXBitStream.h"
#include "IFXDataBlock.h"
#include "IFXPtr.h"
#include "KitString.h"
#include "MeshAdjacency.h"

namespace clod_test {

namespace {

// Reads fields in order; the first failure sticks.
class Reader {
 public:
  // Must succeed before any read, because the stream does not exist until then. The payload is
  // copied into a block that is handed to the stream.
  std::string Open(const std::vector<U8>& payload) {
    IFXPtr<IFXDataBlock> block;
    if (IFXFAILURE(IFXCreateComponent(CID_CIFXDataBlock, block)) ||
        IFXFAILURE(IFXCreateComponent(CID_CIFXBitStream, m_stream))) {
      return "no data block or bit stream";
    }
    block->SetSize(static_cast<U32>(payload.size()));
    U8* data = nullptr;
    block->GetData(&data);
    if (!payload.empty()) std::memcpy(data, payload.data(), payload.size());
    return IFXSUCCESS(m_stream->SetDataBlock(block.Get())) ? "" : "the stream does not take the block";
  }
  U32 Word() {
    U32 value = 0;
    Note(m_stream->ReadU32(&value));
    return value;
  }
  F32 Float() {
    F32 value = 0.0f;
    Note(m_stream->ReadF32(&value));
    return value;
  }
  std::string Text() {
    KitString text;
    Note(m_stream->ReadString(&text));
    return text.Data() ? std::string(text.Data()) : std::string();
  }
  U32 C8(U32 context) {
    U8 value = 0;
    Note(m_stream->ReadCompressedU8(context, &value));
    return value;
  }
  U32 C32(U32 context) {
    U32 value = 0;
    Note(m_stream->ReadCompressedU32(context, &value));
    return value;
  }
  bool ok = true;

 private:
  // Once false, ok stays false, so a caller may read several fields in a row and test it once
  // afterwards.
  void Note(IFXRESULT result) { ok = ok && IFXSUCCESS(result); }
  IFXPtr<IFXBitStream> m_stream;
};

U32 Trunc(double value) { return static_cast<U32>(static_cast<I32>(value)); }

// Works in double and rounds to F32 once at the end. From 1 with magnitude 3 and quantum 0.5, a
// negative move gives -0.5.
F32 Moved(double from, U32 magnitude, F32 quantum, bool negative) {
  const double offset = static_cast<double>(magnitude) * quantum;
  return static_cast<F32>(negative ? from - offset : from + offset);
}

// Replays resolution steps on the decoder's model. The list D is rebuilt for each change and the
// adjacency is fetched again for each step.
class Steps {
 public:
  Steps(ClodDecoder& decoder, Reader& in) : m_decoder(decoder), m_model(decoder.model), m_in(in) {}

  std::string Step() {
    // Counted up before use, so the first step is number 1, the numbering that the sync values are
    // compared with.
    const U32 global = ++m_model.resolution;
    m_adjacency = nullptr;
    // Neighbour walks run over the adjacency as it was before this step, hence the resolution one
    // lower.
    if ((m_model.flags & 2) && m_decoder.adjacencyAt) m_adjacency = m_decoder.adjacencyAt(global - 1);
    for (U32 m = 0; m < m_model.meshes.size(); ++m) {
      DecodedMesh& mesh = m_model.meshes[m];
      // A mesh sits out the step until its next sync number is reached. With sync numbers 1 and 3
      // it changes in steps 1 and 3 and is passed over in step 2.
      if (mesh.changeCursor >= mesh.changes || mesh.sync[mesh.changeCursor] > global) continue;
      const std::string fault = Change(m, mesh);
      if (!fault.empty()) return fault;
      ++mesh.changeCursor;
    }
    return m_in.ok ? "" : "a field could not be read in step " + std::to_string(global);
  }

 private:
  // A corner overwrite that waits until the new faces of the change have been read.
  struct Pending {
    U32 face, corner, up;
  };

  // Corner j of face D[k] as it stood when the step began.
  bool Corner(const DecodedMesh& mesh, U32 k, U32 j, U32& vertex) const {
    if (k >= m_list.size() || j > 2 || m_list[k] >= mesh.faces.size()) return false;
    vertex = mesh.faces[m_list[k]].corners[j];
    // Positions hold three values per vertex, so this refuses a corner that names a vertex not yet
    // there.
    return vertex < mesh.positions.size() / 3;
  }

  std::string Change(U32 m, DecodedMesh& mesh) {
    const U32 newVertices = m_in.C32(1);
    const U32 updates = m_in.C32(3);
    const U32 newFaces = m_in.C32(2);
    const U32 faceCount = static_cast<U32>(mesh.faces.size());
    const U32 size = m_in.C32(4);
    if (!m_in.ok || size > updates) return "a bad change header";
    m_list.clear();
    for (U32 k = 0; k < size; ++k) {
      // The first entry of D is a face index and each later one a distance from the entry before.
      // With 10 faces, 4 is read in context 1034, then 3 in context 1030, which gives faces 4 and
      // 7.
      m_list.push_back(k == 0 ? m_in.C32(faceCount + 1024)
                              : m_list[k - 1] + m_in.C32(faceCount - m_list[k - 1] + 1024));
    }
    // Index of the first vertex this change adds; updates and new faces name new vertices relative
    // to it.
    const U32 first = static_cast<U32>(mesh.positions.size() / 3);
    if (first + newVertices > mesh.maxVertices) return "more vertices than declared";
    for (U32 v = 0; v < newVertices; ++v) {
      const std::string fault = Vertex(mesh);
      if (!fault.empty()) return fault;
    }
    std::vector<Pending> pending;
    for (U32 u = 0; u < updates; ++u) {
      const U32 place = m_in.C32(21);
      const U32 corner = m_in.C8(22);
      const U32 n = m_in.C32(23);
      // Zero announces a plain vertex index, other values count the new vertices from 1: with
      // first 8 and n 3 the vertex is 10.
      const U32 up = n == 0 ? m_in.Word() : first + n - 1;
      const U32 code = m_in.C8(24);
      U32 down = 0;
      // Code 3 carries the old vertex in full, 0 to 2 point at a corner of the face in D, and
      // Corner refuses anything higher.
      if (code == 3) {
        down = m_in.Word();
      } else if (!Corner(mesh, place, code, down)) {
        return "a face update names no face";
      }
      if (place >= m_list.size() || corner > 2) return "a face update outside D";
      // The stream states the old vertex as well as the corner, so the two must agree. No update
      // has been applied yet, so the comparison is with the faces as they were before the change.
      if (mesh.faces[m_list[place]].corners[corner] != down) return "a face update's down vertex is not in its corner";
      pending.push_back({m_list[place], corner, up});
    }
    mesh.stepFirstFace = faceCount;
    for (U32 f = 0; f < newFaces; ++f) {
      const std::string fault = NewFace(m, mesh, first);
      if (!fault.empty()) return fault;
    }
    // Applied last, because NewFace still resolves its references through Corner, which must see
    // the old corners.
    for (const Pending& p : pending) mesh.faces[p.face].corners[p.corner] = p.up;
    return "";
  }

  // The prediction of one attribute: a corner of D or nothing.
  std::string Predicted(const DecodedMesh& mesh, U32 code, U32 k, const std::vector<F32>& values, U32 stride,
                        const F32* fallback, U32 count, double* out) const {
    const F32* from = fallback;
    // Code 4 means no corner serves as the source, so the fallback is used and k is ignored.
    if (code != 4) {
      U32 vertex = 0;
      if (!Corner(mesh, k, code, vertex)) return "a prediction from no corner";
      from = &values[static_cast<size_t>(vertex) * stride];
    }
    for (U32 i = 0; i < count; ++i) out[i] = from[i];
    return "";
  }

  std::string Vertex(DecodedMesh& mesh) {
    const F32* q = m_model.quanta;
    if (mesh.attributes & 1) {
      const U32 code = m_in.C8(6);
      const U32 k = code != 4 ? m_in.C32(5) : 0;
      const U32 signs = m_in.C8(7);
      double p[3];
      const F32 origin[3] = {0, 0, 0};
      const std::string fault = Predicted(mesh, code, k, mesh.positions, 3, origin, 3, p);
      if (!fault.empty()) return fault;
      // Bit i of signs belongs to axis i: a value of 5 subtracts on x and z and adds on y.
      for (U32 i = 0; i < 3; ++i) mesh.positions.push_back(Moved(p[i], m_in.C32(8), q[0], (signs >> i) & 1));
    } else {
      // Zeros stand in for absent positions, because the vertex count is taken from the size of
      // this array.
      mesh.positions.insert(mesh.positions.end(), {0, 0, 0});
    }
    if (mesh.attributes & 2) {
      const std::string fault = Normal(mesh);
      if (!fault.empty()) return fault;
    }
    for (U32 l = 0; l < mesh.layers; ++l) {
      const U32 code = m_in.C8(14);
      const U32 k = code != 4 ? m_in.C32(15) : 0;
      const U32 signs = m_in.C8(16);
      double p[2];
      const F32 middle[2] = {0.5f, 0.5f};
      // Every layer is predicted from the corners' first layer.
      const std::string fault = Predicted(mesh, code, k, mesh.texCoords, 2 * mesh.layers, middle, 2, p);
      if (!fault.empty()) return fault;
      for (U32 i = 0; i < 2; ++i) mesh.texCoords.push_back(Moved(p[i], m_in.C32(17), q[1], (signs >> i) & 1));
    }
    const U32 count = m_in.C32(18);
    std::vector<std::pair<U32, U32>> weights;
    for (U32 i = 0; i < count && m_in.ok; ++i) {
      const U32 bone = m_in.C32(19);
      // The first bone has no weight in the stream and is stored with 0; a weight is read from the
      // second bone on.
      weights.push_back({bone, i >= 1 ? m_in.C32(20) : 0});
    }
    mesh.weights.push_back(weights);
    return "";
  }

  // Decodes a normal as a height w along the predicted normal plus an angle around it, then turns
  // the result into model space. Casts and grouping matter: changing them can alter the last bits,
  // and later normals are predicted from this one.
  std::string Normal(DecodedMesh& mesh) {
    const F32* q = m_model.quanta;
    const U32 code = m_in.C8(10);
    const U32 k = code != 4 ? m_in.C32(9) : 0;
    const U32 signs = m_in.C8(11);
    const U32 a = m_in.C32(12);
    double p[3] = {};
    const F32 up[3] = {0, 0, 1};
    const std::string fault = Predicted(mesh, code, k, mesh.normals, 3, up, 3, p);
    if (!fault.empty()) return fault;
    F32 w = static_cast<F32>(a * static_cast<double>(q[2]));
    // Rounding in the quantum can push w past 1, which would make the root below negative.
    if (w > 1.0f) w = 1.0f;
    const double s = std::sqrt((1.0 - w) * (1.0 + static_cast<double>(w)));
    // The context depends on the size of the ring at height w, so a has to be read before b. With
    // q[2] 0.01 and w 0.6, s is 0.8 and the context is 1025 + 126 = 1151.
    const U32 b = m_in.C32(1025 + Trunc(std::acos(0.0) * (1.0 / static_cast<double>(q[2])) * s + 0.5));
    double u = 0.0, v = 0.0, wd = w;
    // At w equal to 1 the ring shrinks to a point and s is 0, so the division is skipped; b has
    // been read all the same.
    if (std::fabs(w) < 1.0f) {
      const double angle = b * static_cast<double>(q[3]) / s;
      u = static_cast<F32>(s * std::cos(angle));
      v = s * std::sin(angle);
    }
    if (signs & 1) u = -u;
    if (signs & 2) v = -v;
    if (signs & 4) wd = -wd;
    F32 x, y, z;
    // Builds a frame around the prediction. For p = (1, 0, 0) the result is (wd, v, -u). A
    // prediction along z would divide by zero here, so it takes the other branch.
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
    const double g = 1.0 / std::sqrt((static_cast<double>(x) * x + static_cast<double>(z) * z) + static_cast<double>(y) * y);
    mesh.normals.insert(mesh.normals.end(), {static_cast<F32>(g * x), static_cast<F32>(g * y), static_cast<F32>(g * z)});
    return "";
  }

  std::string NewFace(U32 m, DecodedMesh& mesh, U32 first) {
    const U32 current = static_cast<U32>(mesh.faces.size());
    if (current >= mesh.maxFaces) return "more faces than declared";
    DecodedFace face;
    for (U32 i = 0; i < 3; ++i) {
      const U32 code = m_in.C8(25);
      if (code == 1) {
        // Code 1 names a vertex added by this change, 2 to 4 take corner 0 to 2 of a face in D
        // plus an offset, and 0 a plain index. If the corner holds vertex 20 and the offset is 2,
        // the result is 22.
        face.corners[i] = first + m_in.C32(26);
      } else if (code >= 2 && code <= 4) {
        const U32 k = m_in.C32(27);
        U32 w = 0;
        if (!Corner(mesh, k, code - 2, w)) return "a corner reference to no corner";
        face.corners[i] = w + m_in.C32(28);
      } else if (code == 0) {
        face.corners[i] = m_in.Word();
      } else {
        return "a bad corner code";
      }
    }
    if (m_model.flags & 2) {
      face.faceFlags = static_cast<U8>(m_in.C8(29));
      for (U32 i = 0; i < 3; ++i) face.cornerFlags[i] = static_cast<U8>(m_in.C8(30));
      for (U32 i = 0; i < 3; ++i) {
        const std::string fault = Neighbour(m, current, face, i);
        if (!fault.empty()) return fault;
      }
    }
    // Appended after its neighbours are decoded, so current is the index the face is about to get.
    mesh.faces.push_back(face);
    return "";
  }

  std::string Neighbour(U32 m, U32 current, DecodedFace& face, U32 i) {
    const U32 code = m_in.C8(31);
    if (code <= 2) {
      const U32 k = m_in.C32(34);
      const U32 steps = m_in.C32(35);
      if (k >= m_list.size()) return "a walk from no face";
      if (m_adjacency == nullptr) {
        // A reader of a file alone: the fields are read, the neighbour stays
        // unknown.
        face.neighborMesh[i] = kUnknownNeighbour;
        face.neighborFace[i] = kUnknownNeighbour;
        return "";
      }
      // Starts at a face of D and crosses one edge per step; the low two bits of the corner flags
      // say which corner to leave the next face by. Zero steps name the starting face itself.
      U32 mesh = m, at = m_list[k], corner = code;
      for (U32 s = 0; s < steps; ++s) {
        const AdjacencyFaceRecord* record = m_adjacency->GetFaceRecord(mesh, at);
        // The two bits can also yield 3, which is no corner and is caught here on the next step.
        if (record == nullptr || corner > 2) return "a walk leaves the adjacency";
        mesh = record->neighborMesh[corner];
        at = record->neighborFace[corner];
        corner = record->cornerFlags[corner] & 3;
      }
      face.neighborMesh[i] = mesh;
      face.neighborFace[i] = at;
      return "";
    }
    face.neighborMesh[i] = m_in.C32(32);
    if (code == 5) {
      face.neighborFace[i] = current + m_in.C32(33);
    } else if (code == 4) {
      face.neighborFace[i] = m_in.C32(current + 1024);
    } else {
      // Codes from 6 up pick an entry of D: with D holding 4 and 9, code 7 and offset 3 give face
      // 12. Code 3 wraps to a huge unsigned value and is refused too.
      if (code - 6 >= m_list.size()) return "a neighbour code past D";
      face.neighborFace[i] = m_list[code - 6] + m_in.C32(36);
    }
    return "";
  }

  ClodDecoder& m_decoder;
  DecodedModel& m_model;
  Reader& m_in;
  std::vector<U32> m_list;  // D of the change being read
  MeshAdjacency* m_adjacency = nullptr;
};

std::string Declaration(Reader& in, DecodedModel& model) {
  model.name = in.Text();
  model.flags = in.Word();
  const U32 meshes = in.Word();
  // Bounds the count before the resize, so a spoiled word cannot demand a huge allocation.
  if (!in.ok || meshes > 1000000) return "a bad mesh count";
  model.meshes.resize(meshes);
  for (DecodedMesh& mesh : model.meshes) {
    mesh.maxVertices = in.Word();
    mesh.maxFaces = in.Word();
    mesh.faceUpdates = in.Word();
    mesh.changes = in.Word();
    mesh.volume = in.Float();
    mesh.attributes = in.Word();
    // Bits 4 to 7 hold the layer count: attributes 0x23 mean two layers, with positions and
    // normals present.
    mesh.layers = (mesh.attributes >> 4) & 0x0F;
  }
  const U32 styles = in.Word();
  for (U32 s = 0; s < styles && in.ok; ++s) {
    // A style has one name more than there are meshes, hence the inclusive bound.
    for (U32 i = 0; i <= meshes; ++i) model.styleNames.push_back(in.Text());
  }
  for (F32& value : model.sphere) value = in.Float();
  model.bias = in.Float();
  for (F32& value : model.quanta) value = in.Float();
  model.resolutions = in.Word();
  return in.ok ? "" : "the declaration is short";
}

std::string MeshIndex(Reader& in, DecodedModel& model) {
  if (in.Text() != model.name) return "the mesh index names another model";
  for (DecodedMesh& mesh : model.meshes) {
    U32 sync = 0;
    // Stored as distances and summed up: 1, 2, 3 become sync numbers 1, 3, 6.
    for (U32 k = 0; k < mesh.changes; ++k) mesh.sync.push_back(sync += in.C32(1));
  }
  if (in.Word() != 0 || !in.ok) return "the mesh index does not end with 0";
  return "";
}

std::string UpdateRecords(Reader& in, DecodedModel& model) {
  if (in.Text() != model.name) return "the update records name another model";
  const U32 steps = in.Word();
  // Checked before the resize, so the list of updates has one entry per resolution.
  if (steps != model.resolutions) return "the update records count other steps";
  model.updates.resize(steps);
  for (U32 r = 0; r < steps && in.ok; ++r) {
    const U32 count = in.C32(1);
    for (U32 i = 0; i < count && in.ok; ++i) {
      DecodedUpdate update{};
      update.aMesh = in.C32(2);
      update.aFace = in.Word();
      update.aCorner = in.C32(3);
      update.bMesh = in.C32(4);
      update.bFace = in.Word();
      update.bCorner = in.C32(5);
      model.updates[r].push_back(update);
    }
  }
  if (in.Word() != 0 || !in.ok) return "the update records do not end with 0";
  return "";
}

}  // namespace

// Takes the blocks strictly in order. The declaration comes first because the later blocks are
// checked against its name and counts. On a fault the model keeps what was decoded so far.
std::string ClodDecoder::Decode(const std::vector<std::vector<U8>>& blocks) {
  size_t next = 0;
  auto open = [&](Reader& in) { return next < blocks.size() ? in.Open(blocks[next++]) : "a block is missing"; };
  Reader declaration, index;
  std::string fault = open(declaration);
  if (fault.empty()) fault = Declaration(declaration, model);
  if (fault.empty()) fault = open(index);
  if (fault.empty()) fault = MeshIndex(index, model);
  if (fault.empty() && (model.flags & 2)) {
    Reader updates;
    fault = open(updates);
    if (fault.empty()) fault = UpdateRecords(updates, model);
  }
  while (fault.empty() && model.resolution < model.resolutions) {
    Reader chunk;
    fault = open(chunk);
    if (!fault.empty()) break;
    if (chunk.Text() != model.name) return "a chunk names another model";
    const U32 steps = chunk.Word();
    model.chunkSteps.push_back(steps);
    // Such a chunk would not advance the resolution that the loop waits for.
    if (steps == 0) return "a chunk without steps before the last resolution";
    Steps reader(*this, chunk);
    for (U32 s = 0; s < steps && fault.empty(); ++s) {
      fault = reader.Step();
      // The callback sees the model with the step fully applied, and a non-empty answer from it
      // ends the decoding.
      if (fault.empty() && afterStep) fault = afterStep(model.resolution);
    }
    if (fault.empty() && (chunk.Word() != 0 || !chunk.ok)) fault = "a chunk does not end with 0";
  }
  // A model without resolutions still has one chunk: its name, a step count of 0 and the closing
  // 0.
  if (fault.empty() && model.resolutions == 0) {
    Reader chunk;
    fault = open(chunk);
    if (fault.empty() && (chunk.Text() != model.name || chunk.Word() != 0 || chunk.Word() != 0)) {
      fault = "the empty chunk is not empty";
    }
  }
  if (fault.empty() && next != blocks.size()) fault = "blocks are left over";
  return fault;
}

}  // namespace clod_test

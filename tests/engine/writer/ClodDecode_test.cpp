// Round trips of whole models: the CLOD blocks the encoder queues are read
// back by the test decoder, and after every step the rebuilt meshes are
// compared with a second copy of the model brought to that resolution.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "ClodDecoder.h"
#include "ClodSequence.h"
#include "ClodTestKit.h"
#include "CompileTestKit.h"
#include "ComponentRegistry.h"
#include "IFXAuthorGeomCompiler.h"
#include "IFXAuthorMeshGroup.h"
#include "IFXModelData.h"
#include "IFXSceneGraph.h"
#include "IFXDataBlockQueue.h"
#include "IFXMesh.h"
#include "IFXModifierEncoder.h"
#include "MeshAdjacency.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"

namespace clod_decode_test {

namespace {

using namespace clod_test;

using Maker = std::function<std::unique_ptr<ClodModel>()>;

std::vector<std::vector<U8>> EncodeBlocks(ClodModel& model, IFXRESULT& result, U32 quality = 1000) {
  IFXPtr<IFXModifierEncoder> encoder;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXModifierEncoder, encoder), IFX_SUCCESS);
  const KitString name("Round");
  EXPECT_EQ(encoder->Initialize(model.Head(), &name), IFX_SUCCESS);
  encoder->SetQuality(quality);
  IFXPtr<IFXEncoder> blocks;
  EXPECT_EQ(encoder.Query(blocks), IFX_SUCCESS);
  std::vector<std::vector<U8>> payloads;
  for (;;) {
    IFXPtr<IFXDataBlock> block;
    result = blocks->GetNextBlock(block.ReceiveTyped());
    if (IFXFAILURE(result)) return payloads;
    payloads.push_back(writer_test::Describe(*block).payload);
    if (result == IFX_W_LAST_BLOCK) return payloads;
  }
}

// The model resource's own blocks, without the rest of its chain (the fake
// skeletons here answer for weights only and write no block of their own).
std::vector<std::vector<U8>> EncodeResourceBlocks(ClodModel& model, IFXRESULT& result) {
  ClodState state;
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXDataBlockQueue, queue), IFX_SUCCESS);
  result = clod::EncodeModelResource(state, *model.Head(), KitString("Round"), 1000, *queue);
  std::vector<std::vector<U8>> payloads;
  while (IFXSUCCESS(result)) {
    IFXPtr<IFXDataBlock> block;
    result = queue->GetNextBlock(block.ReceiveTyped());
    if (IFXSUCCESS(result)) payloads.push_back(writer_test::Describe(*block).payload);
    if (result == IFX_W_LAST_BLOCK) break;
  }
  return payloads;
}

const F32* Attribute(IFXMesh& mesh, U32 vertex, int kind) {
  MeshIterator it;
  if (kind == 0) mesh.GetPositionIterator(it);
  if (kind == 1) mesh.GetNormalIterator(it);
  if (kind == 2) mesh.GetTexCoordIterator(it, 0);
  return reinterpret_cast<const F32*>(static_cast<U8*>(it.GetPointer()) + static_cast<U64>(vertex) * it.GetStride());
}

// Checks one rebuilt step against the copy and the values the encoder left.
class StepCheck {
 public:
  StepCheck(ClodModel& sent, ClodModel& copy, ClodDecoder& decoder)
      : m_sent(sent), m_copy(copy), m_decoder(decoder), m_controller(CreateResolutionController()) {
    EXPECT_EQ(m_controller->Initialize(copy.group, copy.records), IFX_SUCCESS);
    m_checkedVertices.assign(copy.group->GetNumMeshes(), 0);
    m_checkedFaces.assign(copy.group->GetNumMeshes(), 0);
  }
  ~StepCheck() {
    m_controller->SetResolution(m_controller->GetUpdateRecords()->GetHighestResolution());
    DestroyResolutionController(m_controller);
  }

  std::string operator()(U32 resolution) {
    m_controller->SetResolution(resolution);
    for (U32 m = 0; m < m_copy.group->GetNumMeshes(); ++m) {
      const std::string fault = Mesh(m, resolution);
      if (!fault.empty()) return "mesh " + std::to_string(m) + " at " + std::to_string(resolution) + ": " + fault;
    }
    return "";
  }

 private:
  std::string Mesh(U32 m, U32 resolution) {
    const DecodedMesh& decoded = m_decoder.model.meshes[m];
    IFXMesh& copy = *m_copy.group->GetMesh(m);
    IFXMesh& sent = *m_sent.group->GetMesh(m);
    const U32 vertices = static_cast<U32>(decoded.positions.size() / 3);
    if (vertices != copy.GetNumVertices() || decoded.faces.size() != copy.GetNumFaces()) return "counts differ";
    MeshIterator faces;
    copy.GetFaceIterator(faces);
    for (U32 f = 0; f < decoded.faces.size(); ++f) {
      const U32* corners = reinterpret_cast<const U32*>(static_cast<U8*>(faces.GetPointer()) + 12 * f);
      for (U32 k = 0; k < 3; ++k) {
        if (decoded.faces[f].corners[k] != corners[k]) return "face " + std::to_string(f) + " differs";
      }
    }
    MeshAttributes attributes = 0;
    sent.GetAttributes(attributes);
    for (U32 v = m_checkedVertices[m]; v < vertices; ++v) {
      if ((attributes & kMeshPositions) && std::memcmp(Attribute(sent, v, 0), &decoded.positions[3 * v], 12) != 0) {
        return "position " + std::to_string(v) + " differs";
      }
      if ((attributes & kMeshNormals) && std::memcmp(Attribute(sent, v, 1), &decoded.normals[3 * v], 12) != 0) {
        return "normal " + std::to_string(v) + " differs";
      }
      if (MeshLayerCount(attributes) && std::memcmp(Attribute(sent, v, 2), &decoded.texCoords[2 * v], 8) != 0) {
        return "texture coordinate " + std::to_string(v) + " differs";
      }
    }
    m_checkedVertices[m] = vertices;
    // The new faces' adjacency bytes and neighbours, as the copy's records
    // stand at the resolution the step began from.
    MeshAdjacency* adjacency = m_copy.group->GetMeshAdjacency();
    for (U32 f = m_checkedFaces[m]; adjacency && f < decoded.faces.size(); ++f) {
      const AdjacencyFaceRecord* record = adjacency->GetFaceRecord(m, f);
      const DecodedFace& face = decoded.faces[f];
      if (record == nullptr || record->faceFlags != face.faceFlags) return "face byte " + std::to_string(f);
      for (U32 k = 0; k < 3; ++k) {
        if (record->cornerFlags[k] != face.cornerFlags[k] || record->neighborMesh[k] != face.neighborMesh[k] ||
            record->neighborFace[k] != face.neighborFace[k]) {
          return "neighbour " + std::to_string(k) + " of face " + std::to_string(f) + " at " +
                 std::to_string(resolution);
        }
      }
    }
    m_checkedFaces[m] = static_cast<U32>(decoded.faces.size());
    return "";
  }

  ClodModel& m_sent;
  ClodModel& m_copy;
  ClodDecoder& m_decoder;
  ResolutionController* m_controller;
  std::vector<U32> m_checkedVertices, m_checkedFaces;
};

// Encodes `sent`, decodes it step by step against `copy` (which may be the
// same model: the encoder leaves it at its highest resolution). "" or the
// first fault.
std::string RoundTripOf(ClodModel& sent, ClodModel& copyModel, U32 quality, DecodedModel* out) {
  ClodModel* copy = &copyModel;
  IFXRESULT result = IFX_SUCCESS;
  const std::vector<std::vector<U8>> blocks = EncodeBlocks(sent, result, quality);
  if (result != IFX_W_LAST_BLOCK) return "the encoder answered " + std::to_string(result);
  ResolutionUpdateBuilder* builder = nullptr;
  copy->resource->GetUpdateBuilder(&builder);
  ClodDecoder decoder;
  StepCheck check(sent, *copy, decoder);
  decoder.afterStep = [&](U32 resolution) {
    // The copy's adjacency as it stood when the step began.
    if (builder != nullptr) {
      EXPECT_EQ(builder->SetResolution(resolution - 1), IFX_SUCCESS);
    }
    return check(resolution);
  };
  std::string fault = decoder.Decode(blocks);
  if (fault.empty() && builder != nullptr) {
    for (U32 r = 0; r < decoder.model.updates.size() && fault.empty(); ++r) {
      const AdjacencyUpdate* at = builder->GetUpdateList(r);
      for (const DecodedUpdate& u : decoder.model.updates[r]) {
        if (at == nullptr || at->a.mesh != u.aMesh || at->a.face != u.aFace || at->a.corner != u.aCorner ||
            at->b.mesh != u.bMesh || at->b.face != u.bFace || at->b.corner != u.bCorner) {
          fault = "update records of step " + std::to_string(r) + " differ";
          break;
        }
        at = at->next;
      }
      if (fault.empty() && at != nullptr) fault = "update records of step " + std::to_string(r) + " are missing";
    }
  }
  if (builder != nullptr) builder->SetResolution(copy->records->GetHighestResolution());
  if (out != nullptr) *out = decoder.model;
  return fault;
}

// Encodes one copy, decodes it step by step against the other.
std::string RoundTrip(const Maker& make, U32 quality = 1000, DecodedModel* out = nullptr,
                      std::unique_ptr<ClodModel>* original = nullptr) {
  std::unique_ptr<ClodModel> sent = make();
  std::unique_ptr<ClodModel> copy = make();
  const std::string fault = RoundTripOf(*sent, *copy, quality, out);
  if (original != nullptr) *original = std::move(copy);
  return fault;
}

std::unique_ptr<ClodModel> Tetrahedron() {
  const std::vector<F32> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  return MakeModel(MakeProgressive(positions, {{0, 2, 1, 0}, {0, 1, 3, 0}, {1, 2, 3, 0}, {0, 3, 2, 0}}, 1), true, true);
}

// Three materials, the third used by no face.
std::unique_ptr<ClodModel> WithEmptyMesh() {
  const std::vector<F32> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
  return MakeModel(
      MakeProgressive(positions, {{0, 1, 2, 0}, {0, 2, 3, 1}, {1, 4, 5, 0}, {1, 5, 2, 1}}, 3), true, true);
}

TEST(ClodDecode, HandModelsAndFixtures) {
  const std::vector<std::pair<const char*, Maker>> cases = {
      {"two triangles", [] { return MakeModel({TwoTriangles()}, 2, true); }},
      {"two triangles, no adjacency", [] { return MakeModel({TwoTriangles()}, 2, false); }},
      {"tetrahedron", Tetrahedron},
      {"an empty mesh", WithEmptyMesh},
      {"grid of two materials", [] { return MakeModel(MakeGridFixture(7, 6, 2, 3), true, true); }},
      {"closed, three materials", [] { return MakeModel(MakeClosedFixture(3, 5), true, true); }},
      {"closed, positions only", [] { return MakeModel(MakeClosedFixture(2, 9), true, false); }},
  };
  for (const auto& [name, make] : cases) EXPECT_EQ(RoundTrip(make), "") << name;
}

TEST(ClodDecode, DrawnFixtures) {
  for (U32 seed = 1; seed <= 24; ++seed) {
    EXPECT_EQ(RoundTrip([seed] { return MakeModel(MakeRandomFixture(seed), true, seed % 2 == 0); }), "") << seed;
  }
}

TEST(ClodDecode, BelowTheTopQuality) {
  for (U32 quality : {0u, 1u, 500u, 999u}) {
    EXPECT_EQ(RoundTrip([] { return MakeModel(MakeClosedFixture(2, 4), true, true); }, quality), "") << quality;
  }
}

// About 10 000 faces over more than one chunk.
TEST(ClodDecode, ALargeGrid) {
  DecodedModel decoded;
  EXPECT_EQ(RoundTrip([] { return MakeModel(MakeGridFixture(71, 72, 1, 11), true, true); }, 1000, &decoded), "");
  EXPECT_EQ(decoded.meshes[0].faces.size(), 70u * 71u * 2u);
  EXPECT_GT(decoded.chunkSteps.size(), 2u);
}

// The reader on a damaged model: every block cut short is refused, and a
// spoiled byte ends in a fault or a model without reading past the blocks
// (the sanitizers watch).
TEST(ClodDecode, CutOrSpoiledBlocksEndCleanly) {
  auto model = MakeModel(MakeClosedFixture(2, 4), true, true);
  IFXRESULT result = IFX_SUCCESS;
  const std::vector<std::vector<U8>> blocks = EncodeBlocks(*model, result);
  ASSERT_EQ(result, IFX_W_LAST_BLOCK);
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (size_t size = 0; size < blocks[b].size(); ++size) {
      std::vector<std::vector<U8>> cut = blocks;
      cut[b].resize(size);
      EXPECT_NE(ClodDecoder().Decode(cut), "") << "block " << b << " cut to " << size;
    }
    for (size_t at = 0; at < blocks[b].size(); ++at) {
      std::vector<std::vector<U8>> spoiled = blocks;
      spoiled[b][at] ^= 0xA5;
      ClodDecoder().Decode(spoiled);
    }
  }
}

// A model as the geometry compiler makes it from author meshes, the scene
// builder's road. It serves as both copies of a round trip: the progressive
// author's tie-breaking moves on with every run in a process, so a second
// compile of the same meshes may differ.
std::unique_ptr<ClodModel> Compiled(const std::vector<MeshShape>& specs) {
  auto model = std::make_unique<ClodModel>();
  EXPECT_EQ(IFXCreateComponent(CID_CIFXSceneGraph, model->compiledIn), IFX_SUCCESS);
  IFXPtr<IFXAuthorGeomCompiler> compiler;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXAuthorGeomCompiler, compiler), IFX_SUCCESS);
  EXPECT_EQ(compiler->Initialize(model->compiledIn.Get()), IFX_SUCCESS);
  std::vector<IFXPtr<IFXAuthorMesh>> meshes;
  for (const MeshShape& shape : specs) meshes.push_back(BuildMesh(shape));
  IFXPtr<IFXAuthorMeshGroup> group;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXAuthorMeshGroup, group), IFX_SUCCESS);
  EXPECT_EQ(group->Allocate(static_cast<U32>(meshes.size())), IFX_SUCCESS);
  for (U32 i = 0; i < meshes.size(); ++i) group->SetMesh(i, meshes[i].Get());
  IFXModelResource* resource = nullptr;
  const IFXRESULT result = compiler->CompileModel(group.Get(), nullptr, nullptr, nullptr, &resource);
  EXPECT_EQ(result, IFX_SUCCESS);
  if (IFXFAILURE(result)) return nullptr;
  model->resource = IFXPtr<IFXModelResource>::Adopt(resource);
  model->data = IFXPtr<IFXModelData>::Adopt(static_cast<IFXModelData*>(resource->GetDataSource()));
  EXPECT_EQ(model->data->GetMeshGroup(&model->group), IFX_SUCCESS);
  EXPECT_EQ(model->data->GetUpdateRecordGroup(&model->records), IFX_SUCCESS);
  return model;
}

U32 Checkered(U32 cell) { return cell % 3 == 1 ? 1 : 0; }

TEST(ClodDecode, CompiledModels) {
  MeshShape shifted = GridShape(5, 4, nullptr, false);
  for (size_t i = 0; i < shifted.positions.size(); i += 3) shifted.positions[i] += 5.0f;  // shares the seam
  for (TestFace& face : shifted.faces) face.material = 2;
  const std::vector<std::pair<const char*, std::vector<MeshShape>>> cases = {
      {"a cube", {CubeShape()}},
      {"a bumpy grid of two materials", {GridShape(12, 9, Checkered, true)}},
      {"two meshes, a material between them unused", {GridShape(5, 4, nullptr, true), shifted}},
  };
  for (const auto& [name, specs] : cases) {
    std::unique_ptr<ClodModel> model = Compiled(specs);
    ASSERT_TRUE(model) << name;
    DecodedModel decoded;
    EXPECT_EQ(RoundTripOf(*model, *model, 1000, &decoded), "") << name;
    EXPECT_EQ(decoded.flags & 2, 2u) << name << ": compiled with an adjacency";
    EXPECT_EQ(decoded.meshes.size(), model->group->GetNumMeshes()) << name;
    EXPECT_GT(decoded.resolutions, 0u) << name;
  }
}

// A compiled grid below the top quality, over more than one chunk.
TEST(ClodDecode, ACompiledGridBelowTheTopQuality) {
  std::unique_ptr<ClodModel> model = Compiled({GridShape(30, 20, Checkered, true)});
  ASSERT_TRUE(model);
  DecodedModel decoded;
  EXPECT_EQ(RoundTripOf(*model, *model, 500, &decoded), "");
  EXPECT_GT(decoded.chunkSteps.size(), 1u);
}

// ---------------------------------------------------------------------------
// Mends

// Within a quantum, or within the F32 precision of the value: a magnitude
// near 2^30 multiplied by an inverse quantum rounded to F32 (as the chunks
// use it) may land a few units in the last place away.
bool Near(F64 decoded, F64 original, F32 quantum) {
  return std::fabs(decoded - original) <= quantum + 4.0 * std::ldexp(std::fabs(original), -24);
}

// Every position and texture coordinate decodes near where it was.
std::string WithinQuantum(const Maker& make) {
  DecodedModel decoded;
  std::unique_ptr<ClodModel> original;
  std::string fault = RoundTrip(make, 1000, &decoded, &original);
  if (!fault.empty()) return fault;
  IFXMesh& mesh = *original->group->GetMesh(0);
  for (U32 v = 0; v < decoded.meshes[0].positions.size() / 3; ++v) {
    for (U32 i = 0; i < 3; ++i) {
      if (!Near(decoded.meshes[0].positions[3 * v + i], Attribute(mesh, v, 0)[i], decoded.quanta[0])) {
        return "position " + std::to_string(v) + " is off";
      }
    }
    if (MeshLayerCount(decoded.meshes[0].attributes) == 0) continue;
    for (U32 i = 0; i < 2; ++i) {
      if (!Near(decoded.meshes[0].texCoords[2 * v + i], Attribute(mesh, v, 2)[i], decoded.quanta[1])) {
        return "texture coordinate " + std::to_string(v) + " is off";
      }
    }
  }
  return "";
}

HandMesh Shifted(F32 offset, F32 uvScale) {
  HandMesh mesh = TwoTriangles();
  for (F32& p : mesh.positions) p += offset;
  for (F32& t : mesh.texCoords) t *= uvScale;
  return mesh;
}

HandMesh OnePoint(F32 x, F32 y, F32 z) {
  HandMesh mesh;
  mesh.positions = {x, y, z};
  mesh.changes = {HandChange{0, 1, 0, {}}};
  return mesh;
}

TEST(ClodDecode, FarModelsAndLargeTextureCoordinatesStayWithinAQuantum) {
  EXPECT_EQ(WithinQuantum([] { return MakeModel({Shifted(1.0e6f, 1.0f)}, 2, true); }), "");
  EXPECT_EQ(WithinQuantum([] { return MakeModel({Shifted(0.0f, 1.0e6f)}, 2, true); }), "");
  EXPECT_EQ(WithinQuantum([] { return MakeModel({Shifted(-3.0e5f, -2.5e5f)}, 2, false); }), "");
  EXPECT_EQ(WithinQuantum([] { return MakeModel({OnePoint(3, 4, 5)}, 1, false); }), "");
  DecodedModel decoded;
  EXPECT_EQ(RoundTrip([] { return MakeModel({OnePoint(0, 0, 0)}, 1, false); }, 1000, &decoded), "");
  EXPECT_EQ(decoded.quanta[0], 1.0f);  // a radius of 0 at the origin
}

TEST(ClodDecode, NonFiniteValuesAreRefusedBeforeAnyBlock) {
  constexpr F32 kNaN = std::numeric_limits<F32>::quiet_NaN();
  constexpr F32 kInfinity = std::numeric_limits<F32>::infinity();
  const std::vector<std::pair<const char*, std::function<void(HandMesh&)>>> cases = {
      {"position", [](HandMesh& m) { m.positions[4] = kNaN; }},
      {"normal", [](HandMesh& m) { m.normals[9] = -kInfinity; }},
      {"texture coordinate", [](HandMesh& m) { m.texCoords[7] = kNaN; }},
  };
  for (const auto& [name, spoil] : cases) {
    HandMesh mesh = TwoTriangles();
    spoil(mesh);
    auto model = MakeModel({mesh}, 2, true);
    IFXRESULT result = IFX_SUCCESS;
    EXPECT_TRUE(EncodeBlocks(*model, result).empty()) << name;
    EXPECT_EQ(result, IFX_E_OUT_OF_RANGE) << name;
  }
}

// A zero-length normal is sent as its prediction and kept as a reader
// rebuilds it.
TEST(ClodDecode, AZeroNormalIsSentAsItsPrediction) {
  auto zero = [] {
    HandMesh mesh = TwoTriangles();
    mesh.normals[3] = mesh.normals[4] = mesh.normals[5] = 0.0f;
    return MakeModel({mesh}, 2, true);
  };
  EXPECT_EQ(RoundTrip(zero), "");
  auto model = zero();
  IFXRESULT result = IFX_SUCCESS;
  EncodeBlocks(*model, result);
  const F32* normal = Attribute(*model->group->GetMesh(0), 1, 1);
  EXPECT_EQ(normal[0], 0.0f);
  EXPECT_EQ(normal[1], 0.0f);
  EXPECT_EQ(normal[2], 1.0f);
}

}  // namespace

namespace {

// The weights come from the first skeleton after the resource in its chain.
TEST(ClodDecode, BoneWeightsFromTheChainsSkeleton) {
  const std::vector<std::vector<std::pair<U32, F32>>> weights = {
      {{3, 1.0f}}, {}, {{0, 0.5f}, {2, 0.25f}, {5, 0.25f}}, {{1, 0.75f}, {4, 0.125f}}};
  auto model = MakeModel({TwoTriangles()}, 2, true);
  IFXPtr<IFXModifier> skeleton = MakeSkeleton(weights);
  ASSERT_EQ(model->resource->AppendModifier(skeleton.Get()), IFX_SUCCESS);
  IFXRESULT result = IFX_SUCCESS;
  const std::vector<std::vector<U8>> blocks = EncodeResourceBlocks(*model, result);
  ASSERT_EQ(result, IFX_W_LAST_BLOCK);
  ClodDecoder decoder;
  ASSERT_EQ(decoder.Decode(blocks), "");
  const std::vector<std::vector<std::pair<U32, U32>>> expected = {
      {{3, 0}}, {}, {{0, 0}, {2, 4096}, {5, 4096}}, {{1, 0}, {4, 2048}}};
  EXPECT_EQ(decoder.model.meshes[0].weights, expected);
}

// A chunk first has the chain's skeleton modifier deform the encoder's meshes;
// its refusal does not stop the chunk.
TEST(ClodDecode, TheSkeletonModifierDeformsTheMeshesFirst) {
  auto model = MakeModel({TwoTriangles()}, 2, true);
  IFXPtr<IFXModifier> skeleton = MakeSkeletonModifier();
  ASSERT_EQ(model->resource->AppendModifier(skeleton.Get()), IFX_SUCCESS);
  IFXRESULT result = IFX_SUCCESS;
  EXPECT_FALSE(EncodeResourceBlocks(*model, result).empty());
  EXPECT_EQ(result, IFX_W_LAST_BLOCK);
  const std::vector<IFXMeshGroup*> deformed = DeformedGroups(skeleton.Get());
  ASSERT_FALSE(deformed.empty());
  for (IFXMeshGroup* group : deformed) EXPECT_EQ(group, model->group);
}

}  // namespace

}  // namespace clod_decode_test

#include "ClodTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <type_traits>

#include "CIFXModifier.h"
#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXBitStream.h"
#include "IFXMesh.h"
#include "IFXPalette.h"
#include "IFXStyle.h"
#include "MeshAdjacency.h"
#include "MeshTestKit.h"
#include "NeighborBuilder.h"
#include "ProgressiveFixture.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "SkeletonStubs.h"

namespace clod_test {

namespace {

U32 Count(size_t n) { return static_cast<U32>(n); }

// The arrays in `hand` are trusted to match `attributes`: three floats per vertex for positions
// and normals, two for texture coordinates. The vertex and face counts come from the position and
// face arrays alone.
IFXMesh* BuildMesh(MeshFactory& factory, const HandMesh& hand) {
  IFXMesh* mesh = factory.CreateMesh();
  const U32 vertices = Count(hand.positions.size() / 3);
  const U32 faces = Count(hand.faces.size() / 3);
  // The extra faces are capacity only; SetNumFaces below sets the count back to the faces actually
  // given.
  EXPECT_EQ(mesh->Allocate(hand.attributes, vertices, faces + hand.extraFaces), IFX_SUCCESS);
  MeshIterator it;
  mesh->GetFaceIterator(it);
  if (faces > 0) std::memcpy(it.GetPointer(), hand.faces.data(), 4 * hand.faces.size());
  for (U32 v = 0; v < vertices; ++v) {
    mesh->GetPositionIterator(it);
    // The address is worked out from the iterator's stride, since attributes of one vertex need
    // not be packed 12 bytes apart.
    std::memcpy(static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), &hand.positions[3 * v], 12);
    if (hand.attributes & kMeshNormals) {
      mesh->GetNormalIterator(it);
      std::memcpy(static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), &hand.normals[3 * v], 12);
    }
    // Only layer 0 is filled, even when the attributes ask for more layers.
    if (MeshLayerCount(hand.attributes) > 0) {
      mesh->GetTexCoordIterator(it, 0);
      std::memcpy(static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), &hand.texCoords[2 * v], 8);
    }
  }
  mesh->SetNumFaces(faces);
  return mesh;
}

// All updates of a mesh lie in one flat array in change order, and each change stores just its own
// count, so a reader finds its updates by running through the changes from the first.
void FillRecords(UpdateRecordTable& records, U32 m, const HandMesh& hand) {
  U32 updates = 0;
  for (const HandChange& change : hand.changes) updates += Count(change.updates.size());
  // The totals must be known before anything is written. A failed assertion leaves this function
  // only; the caller goes on building the model.
  ASSERT_EQ(records.AllocateMesh(m, Count(hand.changes.size()), updates), IFX_SUCCESS);
  MeshUpdates& mesh = *records.GetMeshUpdates(m);
  U32 at = 0;
  for (U32 k = 0; k < hand.changes.size(); ++k) {
    const HandChange& change = hand.changes[k];
    mesh.GetChanges()[k] = ResolutionChange{change.vertices, change.faces, Count(change.updates.size())};
    records.GetThresholds(m)[k] = change.threshold;
    for (const FaceUpdate& update : change.updates) mesh.GetFaceUpdates()[at++] = update;
  }
}

// Author indices by position: equal positions (in any mesh) are one vertex.
void FillPositionMap(IFXMeshGroup& group, PairListTableArray& map) {
  // Keys compare exactly, so positions a rounding error apart stay separate, while 0 and -0 meet.
  // The map's order numbers the rows by ascending x, then y, then z: the vertices of TwoTriangles
  // come out as rows 0, 3, 2, 1.
  std::map<std::tuple<F32, F32, F32>, std::vector<WordPair>> rows;
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) {
    IFXMesh* mesh = group.GetMesh(m);
    MeshIterator it;
    mesh->GetPositionIterator(it);
    for (U32 v = 0; v < mesh->GetMaxNumVertices(); ++v) {
      const F32* p = reinterpret_cast<const F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      rows[{p[0], p[1], p[2]}].push_back(WordPair{m, v});
    }
  }
  std::vector<std::vector<WordPair>> table;
  for (auto& [position, pairs] : rows) table.push_back(pairs);
  FillVertexMap(map, table);
}

// Takes over group, records and map. The controller and the update builder are set up on raw
// pointers first, and the same objects are then released into the model data, so those pointers
// keep their targets.
std::unique_ptr<ClodModel> Finish(std::unique_ptr<IFXMeshGroup> group, std::unique_ptr<UpdateRecordTable> records,
                                  std::unique_ptr<PairListTableArray> map, bool adjacency,
                                  std::unique_ptr<ClodModel> model) {
  ResolutionController* controller = CreateResolutionController();
  ResolutionUpdateBuilder* builder = nullptr;
  EXPECT_EQ(controller->Initialize(group.get(), records.get()), IFX_SUCCESS);
  if (adjacency) {
    // A map brought by the caller is kept; one is derived from positions only when adjacency needs
    // it.
    if (!map) {
      map = std::make_unique<PairListTableArray>();
      FillPositionMap(*group, *map);
    }
    auto* rings = new MeshAdjacency();
    EXPECT_EQ(rings->Allocate(group.get()), IFX_SUCCESS);
    // The rings must be complete before the update builder below reads them. Without adjacency the
    // builder stays null and is passed on as such.
    EXPECT_EQ(NeighborBuilder::Build(rings, group.get(), map.get()), IFX_SUCCESS);
    group->SetMeshAdjacency(rings);
    builder = CreateResolutionUpdateBuilder();
    EXPECT_EQ(builder->Build(group.get(), controller, rings, records.get(), map.get()), IFX_SUCCESS);
  }
  model->resource = Make<IFXModelResource>(CID_CIFXModelResource);
  model->data = Make<IFXModelData>(CID_CIFXModelData);
  EXPECT_EQ(model->resource->SetSceneGraph(model->scene.sceneGraph.Get()), IFX_SUCCESS);
  // These plain pointers, and the mesh count below, are taken before release() empties the owners.
  model->group = group.get();
  model->records = records.get();
  const U32 meshes = group->GetNumMeshes();
  EXPECT_EQ(model->data->SetUpdateRecordGroup(records.release()), IFX_SUCCESS);
  EXPECT_EQ(model->data->SetMeshGroup(group.release(), model->scene.sceneGraph.Get()), IFX_SUCCESS);
  if (map) model->data->SetVertexMap(map.release());
  IFXPtr<IFXPalette> styles;
  EXPECT_EQ(model->data->GetStylePalette(styles.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXStyle> style = Make<IFXStyle>(CID_CIFXStyle);
  // One style entry per mesh, which fits the hand-built models, where mesh m has material index m.
  EXPECT_EQ(style->SetSize(meshes, model->scene.sceneGraph.Get()), IFX_SUCCESS);
  const KitString name("Look");
  EXPECT_EQ(styles->SetDefaultName(&name), IFX_SUCCESS);
  EXPECT_EQ(styles->SetDefaultResource(style.Get()), IFX_SUCCESS);
  EXPECT_EQ(model->resource->SetModelData(model->data.Get(), controller, builder), IFX_SUCCESS);
  return model;
}

}  // namespace

std::unique_ptr<ClodModel> MakeModel(const std::vector<HandMesh>& meshes, U32 resolutions, bool adjacency) {
  auto model = std::make_unique<ClodModel>();
  auto group = std::make_unique<IFXMeshGroup>();
  auto records = std::make_unique<UpdateRecordTable>();
  EXPECT_EQ(group->Allocate(Count(meshes.size())), IFX_SUCCESS);
  EXPECT_EQ(records->Allocate(Count(meshes.size())), IFX_SUCCESS);
  // The resolution count is the caller's word and is not derived from the changes: TwoTriangles
  // has two changes and is used with 2.
  records->SetHighestResolution(resolutions);
  records->SetResolutionCount(resolutions);
  for (U32 m = 0; m < meshes.size(); ++m) {
    group->SetMesh(m, BuildMesh(model->factory, meshes[m]));
    group->SetMaterialIndex(m, m);
    FillRecords(*records, m, meshes[m]);
  }
  return Finish(std::move(group), std::move(records), nullptr, adjacency, std::move(model));
}

// With `attributes`, each mesh is replaced by a copy that also carries a normal and one texture
// layer. Both are computed from the position alone, so two models made from equal fixtures are
// equal.
std::unique_ptr<ClodModel> MakeModel(std::unique_ptr<ProgressiveFixture> fixture, bool adjacency, bool attributes) {
  auto model = std::make_unique<ClodModel>();
  IFXMeshGroup& meshes = *fixture->group;
  for (U32 m = 0; attributes && m < meshes.GetNumMeshes(); ++m) {
    IFXMesh* plain = meshes.GetMesh(m);
    HandMesh hand;
    hand.attributes = kMeshPositions | kMeshNormals | MeshLayerBits(1);
    MeshIterator it;
    plain->GetPositionIterator(it);
    for (U32 v = 0; v < plain->GetMaxNumVertices(); ++v) {
      const F32* p = reinterpret_cast<const F32*>(static_cast<U8*>(it.GetPointer()) + v * it.GetStride());
      hand.positions.insert(hand.positions.end(), {p[0], p[1], p[2]});
      // The constants tilt the normal so that it varies over the surface: position (0, 0, 0) gives
      // (0.3, -0.2, 1), about (0.28, -0.19, 0.94) once normalized.
      const F32 n[3] = {p[0] * 0.25f + 0.3f, p[1] * 0.125f - 0.2f, 1.0f + p[2] * 0.5f};
      const F32 length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      hand.normals.insert(hand.normals.end(), {n[0] / length, n[1] / length, n[2] / length});
      hand.texCoords.insert(hand.texCoords.end(), {p[0] * 0.1f, 1.0f - p[1] * 0.1f});
    }
    plain->GetFaceIterator(it);
    const U32* faces = static_cast<const U32*>(it.GetPointer());
    // The full face capacity is copied, so the rebuilt mesh has all its faces active whatever
    // count the plain one had.
    hand.faces.assign(faces, faces + 3 * plain->GetMaxNumFaces());
    meshes.SetMesh(m, BuildMesh(model->factory, hand));
  }
  auto group = std::move(fixture->group);
  auto records = std::move(fixture->records);
  auto map = std::move(fixture->vertexMap);
  // The emptied fixture stays with the model, so whatever else it owns lives as long as the meshes
  // do.
  model->fixture = std::move(fixture);
  return Finish(std::move(group), std::move(records), std::move(map), adjacency, std::move(model));
}

// The first change brings three vertices and one face, the second one vertex and one face, which
// add up to the four vertices and two faces listed.
HandMesh TwoTriangles() {
  HandMesh mesh;
  mesh.attributes = kMeshPositions | kMeshNormals | MeshLayerBits(1);
  mesh.positions = {-1, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1};
  // The third v lies 2^-15 above 0.5, half a step of 2^-14, to exercise rounding; a float holds it
  // exactly.
  mesh.texCoords = {0.5f, 0.5f, 0.25f, 1.0f, 0.5f, 0.5f + 1.0f / 32768.0f, 0.75f, 0.0f};
  mesh.faces = {0, 1, 2, 1, 0, 3};
  mesh.changes = {HandChange{0, 3, 1, {}}, HandChange{1, 1, 1, {}}};
  return mesh;
}

// ---------------------------------------------------------------------------

namespace {
enum FieldKind { kString, kU32, kF32, kCU8, kCU32 };
}

FieldList& FieldList::Text(const std::string& text) {
  m_fields.push_back({kString, 0, 0, text});
  return *this;
}
FieldList& FieldList::Word(U32 value) {
  m_fields.push_back({kU32, 0, value, {}});
  return *this;
}
FieldList& FieldList::Float(F32 value) {
  // The bits are kept rather than the number, so one integer slot serves every numeric kind and
  // the float returns unchanged: 1.0f is held as 0x3F800000.
  U32 bits = 0;
  std::memcpy(&bits, &value, 4);
  m_fields.push_back({kF32, 0, bits, {}});
  return *this;
}
// The value is kept whole here and cut to its low eight bits when written, so 300 would go out as
// 44.
FieldList& FieldList::CU8(U32 context, U32 value) {
  m_fields.push_back({kCU8, context, value, {}});
  return *this;
}
FieldList& FieldList::CU32(U32 context, U32 value) {
  m_fields.push_back({kCU32, context, value, {}});
  return *this;
}

// Every call starts a new stream, so no coder state carries over and repeated calls give equal
// bytes.
std::vector<U8> FieldList::Bytes() const {
  IFXPtr<IFXBitStream> stream;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXBitStream, stream), IFX_SUCCESS);
  for (const Field& field : m_fields) {
    switch (field.kind) {
      case kString: {
        const KitString text(field.text.c_str());
        stream->WriteString(&text);
        break;
      }
      case kU32:
        stream->WriteU32(field.value);
        break;
      case kF32: {
        F32 value = 0;
        std::memcpy(&value, &field.value, 4);
        stream->WriteF32(value);
        break;
      }
      case kCU8:
        stream->WriteCompressedU8(field.context, static_cast<U8>(field.value));
        break;
      default:
        stream->WriteCompressedU32(field.context, field.value);
        break;
    }
  }
  // The streams compared against are aligned too; without this the tails could differ.
  stream->Align();
  IFXPtr<IFXDataBlock> block;
  EXPECT_EQ(stream->GetDataBlock(block.ReceiveTyped()), IFX_SUCCESS);
  return writer_test::Describe(*block).payload;
}

// ---------------------------------------------------------------------------

// As a skeleton modifier it is also the chain's skeleton kind; as a plain
// skeleton it only gives weights. With a reference copy, deforming poses
// every vertex as a skeleton at its reference pose does: back to the copy.
template <bool kModifier>
class FakeSkeleton final : public IFXComponent<FakeSkeleton<kModifier>, fakes::SkeletonModifierStub, fakes::SkeletonStub> {
 public:
  using Answered = std::conditional_t<kModifier, IFXInterfaceList<IFXModifier, IFXSkeletonModifier, IFXSkeleton>,
                                      IFXInterfaceList<IFXModifier, IFXSkeleton>>;
  // A vertex beyond the table has no weights, so a skeleton with an empty table answers 0 for
  // every vertex. The mesh argument is ignored: all meshes share one table.
  IFXRESULT GetVertexWeightCount(U32 vertex, U32, U32* count) override {
    *count = vertex < weights.size() ? Count(weights[vertex].size()) : 0;
    return IFX_SUCCESS;
  }
  IFXRESULT GetVertexWeights(U32 vertex, U32, U32 count, U32* bones, F32* values) override {
    // The count must be exactly the one GetVertexWeightCount gave; otherwise nothing is written.
    if (vertex >= weights.size() || count != weights[vertex].size()) return IFX_E_ALREADY_SET_UP;
    for (U32 i = 0; i < count; ++i) {
      bones[i] = weights[vertex][i].first;
      values[i] = weights[vertex][i].second;
    }
    return IFX_SUCCESS;
  }
  // A refusal here must not stop the chunk.
  IFXRESULT DeformMeshes(IFXMeshGroup* group) override {
    // Logged before any posing, so refused calls count as well.
    deformed.push_back(group);
    // The group needs at least as many meshes, with at least as many vertices, as were copied.
    // Whatever the encoder wrote into those positions is overwritten.
    for (U32 m = 0; m < reference.size(); ++m) {
      MeshIterator it;
      group->GetMesh(m)->GetPositionIterator(it);
      for (U32 v = 0; v < reference[m].size() / 3; ++v) {
        std::memcpy(static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), &reference[m][3 * v], 12);
      }
    }
    return reference.empty() ? IFX_E_NOT_SUPPORTED : IFX_SUCCESS;
  }
  // Indexed by vertex; each pair is a bone and its weight.
  std::vector<std::vector<std::pair<U32, F32>>> weights;
  std::vector<IFXMeshGroup*> deformed;
  std::vector<std::vector<F32>> reference;  // positions per mesh
};

IFXPtr<IFXModifier> MakeSkeleton(const std::vector<std::vector<std::pair<U32, F32>>>& weights) {
  IFXPtr<FakeSkeleton<false>> skeleton = fakes::Make<FakeSkeleton<false>>();
  skeleton->weights = weights;
  return IFXPtr<IFXModifier>(skeleton.Get());
}

// It has neither weights nor a reference copy, so DeformMeshes logs the group and refuses.
IFXPtr<IFXModifier> MakeSkeletonModifier() { return IFXPtr<IFXModifier>(fakes::Make<FakeSkeleton<true>>().Get()); }

// The copy is taken at the time of the call, so call this before encoding changes any vertex.
IFXPtr<IFXModifier> MakePosingSkeleton(IFXMeshGroup& group) {
  IFXPtr<FakeSkeleton<true>> skeleton = fakes::Make<FakeSkeleton<true>>();
  for (U32 m = 0; m < group.GetNumMeshes(); ++m) {
    IFXMesh& mesh = *group.GetMesh(m);
    MeshIterator it;
    mesh.GetPositionIterator(it);
    std::vector<F32>& copy = skeleton->reference.emplace_back(3 * static_cast<size_t>(mesh.GetMaxNumVertices()));
    for (U32 v = 0; v < mesh.GetMaxNumVertices(); ++v) {
      std::memcpy(&copy[3 * v], static_cast<U8*>(it.GetPointer()) + v * it.GetStride(), 12);
    }
    // The shared table grows to the largest mesh, each vertex wholly on bone 0: meshes of 4 and 9
    // vertices leave 9 entries.
    if (skeleton->weights.size() < mesh.GetMaxNumVertices()) skeleton->weights.resize(mesh.GetMaxNumVertices(), {{0, 1.0f}});
  }
  return IFXPtr<IFXModifier>(skeleton.Get());
}

// The cast is unchecked: pass only a skeleton from MakeSkeletonModifier or MakePosingSkeleton,
// since the one from MakeSkeleton is a different type. The result is a copy with one entry per
// deform call.
std::vector<IFXMeshGroup*> DeformedGroups(IFXModifier* skeleton) {
  return static_cast<FakeSkeleton<true>*>(skeleton)->deformed;
}

}  // namespace clod_test

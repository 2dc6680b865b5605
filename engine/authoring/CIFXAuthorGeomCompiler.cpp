/*
 * Turns a group of author meshes into a model resource and a vertex resolver through a chain of
 * steps on an object that lives for one compile. The source is validated, merged if it has several
 * meshes, and given as a plain record to the progressive-mesh author; the mesh compiler turns the
 * author's result into meshes, update records and a vertex map. From these come the resolver,
 * optional adjacency, the model resource and, with bones, a skeleton modifier. Each step relies on
 * members left by earlier ones, and large intermediates go once they are read. Initialize has to
 * succeed before a compile.
 */
#include "CIFXAuthorGeomCompiler.h"

#include <utility>

#include "AuthorMeshConversion.h"
#include "AuthorMeshMerge.h"
#include "ComponentRegistry.h"
#include "CreateUpdateRecordGroup.h"
#include "GeomCompileSteps.h"
#include "IFXAuthorBones.h"
#include "IFXAuthorVertexResolver.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXPalette.h"
#include "IFXSkeleton.h"
#include "IFXSkeletonModifier.h"
#include "IFXStyle.h"
#include "KitString.h"
#include "MeshAdjacency.h"
#include "NeighborBuilder.h"
#include "PairListTableArray.h"
#include "ResolutionController.h"
#include "ResolutionUpdateBuilder.h"
#include "UpdateRecordTable.h"

namespace {

// A step that answers exactly 2 has stopped without making anything: that is
// a failure, not a success with a remark.
IFXRESULT Stopped(IFXRESULT result) { return result == 2 ? IFX_E_GENERAL : result; }

}  // namespace

// The state of one Compile; whatever it still holds is freed with it.
class CIFXAuthorGeomCompiler::Run {
 public:
  // Keeps a reference, so the compiler component has to outlive the run; the destructor still uses
  // its author.
  explicit Run(CIFXAuthorGeomCompiler& compiler) : m_compiler(compiler) {}
  ~Run();

  IFXRESULT Compile(IFXAuthorMeshGroup& group, const MRMAuthorParams* mrmParams, const GeomCompileParams& geom,
                    IFXAuthorBones* bones);

  // Compile detaches these two on success; after a failure they are released with the run.
  IFXPtr<IFXModelResource> model;
  IFXPtr<IFXAuthorVertexResolver> resolver;

 private:
  IFXRESULT Author(IFXAuthorMeshGroup& group, const MRMAuthorParams* mrmParams);
  IFXRESULT Generate();
  IFXRESULT Progressive();
  IFXRESULT CompileMeshes(const GeomCompileParams& geom, U32 materialCount);
  IFXRESULT MakeAuthorRecords(IFXPtr<IFXAuthorMeshGroup>& progressive, IFXPtr<IFXAuthorUpdateRecordGroup>& records);
  IFXRESULT Resolve(IFXAuthorMeshGroup& group);
  IFXRESULT BuildAdjacency();
  IFXRESULT BuildModelResource();
  IFXRESULT MakeStyle(IFXModelData& data);
  IFXRESULT MakeSkeleton(IFXAuthorMeshGroup& group, IFXAuthorBones& bones);
  IFXRESULT CountWeights(IFXSkeleton& skeleton, IFXAuthorMeshGroup& group, IFXMeshGroup& meshes);
  IFXRESULT PassWeights(IFXSkeleton& skeleton, IFXAuthorMeshGroup& group, IFXMeshGroup& meshes);

  CIFXAuthorGeomCompiler& m_compiler;
  MRMAuthorParams m_params;
  // Filled in the order merge, order, compile, with no gap. A single source mesh uses slot 0 for
  // the order level and slot 1 for the compile level; merged sources use 0 for the merge, 1 for
  // the order and 2 for the compile level.
  VertexRemap m_levels[3];
  // 1 after a merge and 0 otherwise, which makes it the index of the order level as well.
  U32 m_levelCount = 0;
  IFXPtr<IFXAuthorMeshGroup> m_merged;
  IFXAuthorMeshGroup* m_source = nullptr;  // the merged group or the caller's, until converted
  MRMMesh* m_input = nullptr;  // until the author takes it over
  U32 m_inputCount = 0;        // its positions
  // Held from the author's run until the mesh compiler has read it; it goes back through the
  // author's ReleaseResult and is not deleted directly.
  MRMResult* m_result = nullptr;
  MeshGroupPtr m_meshes;
  std::unique_ptr<UpdateRecordTable> m_table;
  std::unique_ptr<PairListTableArray> m_vertexMap;
  MeshAdjacency* m_adjacency = nullptr;  // owned by m_meshes once attached
  IFXMeshGroup* m_compiled = nullptr;    // the compiled group, wherever it is held
};

// Finds something to do only when a step failed in between: a full run has already cleared both
// pointers.
CIFXAuthorGeomCompiler::Run::~Run() {
  if (m_result != nullptr) m_compiler.m_author->ReleaseResult(m_result);
  if (m_input != nullptr) DestroyMRMMesh(m_input, false);
}

IFXRESULT CIFXAuthorGeomCompiler::Run::Compile(IFXAuthorMeshGroup& group, const MRMAuthorParams* mrmParams,
                                               const GeomCompileParams& geom, IFXAuthorBones* bones) {
  // Set by the validation and needed again by the mesh compiler, which is why it is kept here
  // across the author's run.
  U32 materialCount = 0;
  IFXRESULT result = ValidateAuthorGroup(group, &materialCount);
  if (IFXSUCCESS(result)) result = Author(group, mrmParams);
  if (IFXSUCCESS(result)) result = Stopped(Progressive());
  if (IFXSUCCESS(result)) result = Stopped(CompileMeshes(geom, materialCount));
  if (IFXSUCCESS(result)) result = Stopped(Resolve(group));
  // Has to run before the model resource is built, which makes a resolution update builder only if
  // adjacency exists.
  if (IFXSUCCESS(result) && geom.buildAdjacency != 0) result = Stopped(BuildAdjacency());
  if (IFXSUCCESS(result)) result = Stopped(BuildModelResource());
  // Comes last because it needs the finished model, the resolver and the compiled group together.
  if (IFXSUCCESS(result) && bones != nullptr) result = Stopped(MakeSkeleton(group, *bones));
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::Author(IFXAuthorMeshGroup& group, const MRMAuthorParams* mrmParams) {
  // The copy refers to the caller's protected list and error array without
  // owning them.
  m_params = mrmParams ? *mrmParams : m_compiler.m_defaults;
  m_source = &group;
  IFXRESULT result = IFX_SUCCESS;
  // A single mesh is used in place, without a merge level, so the later levels start at slot 0.
  if (group.GetMeshCount() > 1) {
    result = MergeMeshes(&group, m_merged, &m_levels[0]);
    if (IFXSUCCESS(result)) {
      m_source = m_merged.Get();
      m_levelCount = 1;
    }
  }
  // Reads the flags from the caller's group, since the merged mesh carries none; the merge level
  // translates each flagged position into its merged index. The list goes into the run's own copy
  // of the parameters.
  if (IFXSUCCESS(result)) result = CollectBaseVertices(&group, m_levelCount ? &m_levels[0] : nullptr, &m_params);
  if (IFXSUCCESS(result)) result = ConvertAuthorMeshToMRMMesh(m_source, &m_input);
  // The merged mesh lives on in the plain record; let it go before the
  // author's run, the compile's peak.
  m_merged.Reset();
  m_source = nullptr;
  if (IFXSUCCESS(result)) result = Stopped(Generate());
  // A success without a mesh or header is turned into a failure here, because the later steps
  // dereference both without asking again.
  if (IFXSUCCESS(result) && (m_result == nullptr || m_result->mesh == nullptr || m_result->header == nullptr)) {
    result = IFX_E_GENERAL;
  }
  return result;
}

// Nothing here reads the input after the author: an author that takes it
// over works on it instead of on a copy of its own, one mesh fewer beside
// its run.
IFXRESULT CIFXAuthorGeomCompiler::Run::Generate() {
  // Saved now because the input may be gone after the hand-over, while BuildOrderLevel still needs
  // this count.
  m_inputCount = m_input->positionCount;
  IFXPtr<IFXMRMMeshHandOver> handOver;
  if (IFXFAILURE(IFXQuery(m_compiler.m_author.Get(), handOver))) {
    // The input stays with the run on this path and is destroyed in Progressive, or by the
    // destructor if the author fails.
    return m_compiler.m_author->Generate(m_input, &m_params, &m_result);
  }
  // The member is emptied before the call, so the run does not destroy a record that it has given
  // away, even if the author then fails.
  return handOver->GenerateFrom(std::exchange(m_input, nullptr), &m_params, &m_result);
}

// The input was copied or taken over by the author and nothing reads it any
// more; of the author's result the order level is taken here, and the mesh
// compiler reads the rest.
IFXRESULT CIFXAuthorGeomCompiler::Run::Progressive() {
  DestroyMRMMesh(m_input, false);
  m_input = nullptr;
  // The slot is 0 for a single source mesh and 1 behind a merge level.
  return BuildOrderLevel(*m_result, m_inputCount, m_levels[m_levelCount]);
}

// The mesh compiler reads the author's result in place where it can: a mesh
// compiler of another kind, or a result with one normal per position, gets
// the author mesh and the record group made from it.
IFXRESULT CIFXAuthorGeomCompiler::Run::CompileMeshes(const GeomCompileParams& geom, U32 materialCount) {
  m_table.reset(new (std::nothrow) UpdateRecordTable());
  if (m_table == nullptr) return IFX_E_NO_MEMORY;
  IFXMeshGroup* meshes = nullptr;
  PairListTableArray* map = nullptr;
  IFXMeshCompiler& compiler = *m_compiler.m_meshCompiler;
  IFXPtr<IFXAuthorResultCompiler> inPlace;
  IFXRESULT result = IFX_SUCCESS;
  // The flag is tested first, so the in-place interface is only asked for when the result has its
  // own normal index at each corner.
  if ((m_result->mesh->flags & MRMMesh::kNormalPerPosition) == 0 &&
      IFXSUCCESS(compiler.QueryInterface(IID_IFXAuthorResultCompiler, inPlace.Receive()))) {
    // It releases the result as soon as it has read the records.
    MRMResult* handed = m_result;
    // Cleared before the call, since the receiver releases the result; otherwise the block further
    // down, or the destructor, would release it a second time.
    m_result = nullptr;
    result = inPlace->CompileAuthorResult(geom.creaseAngle, materialCount, m_compiler.m_author.Get(), handed,
                                          m_compiler.m_factory.get(), &meshes, m_table.get(), &map);
  } else {
    IFXPtr<IFXAuthorMeshGroup> progressive;
    IFXPtr<IFXAuthorUpdateRecordGroup> records;
    result = MakeAuthorRecords(progressive, records);
    if (IFXSUCCESS(result)) {
      result = compiler.CompileWithUpdates(geom.creaseAngle, materialCount, progressive.Get(), records.Get(),
                                           m_compiler.m_factory.get(), &meshes, m_table.get(), &map);
    }
  }
  // Taken over before the result is looked at, so that whatever a failed compile did hand out is
  // freed with the run.
  m_meshes.reset(meshes);
  m_vertexMap.reset(map);
  m_compiled = meshes;
  // Nothing later reads the author's result.
  if (m_result != nullptr) {
    const IFXRESULT released = m_compiler.m_author->ReleaseResult(m_result);
    m_result = nullptr;
    // A failure to release counts only if the compile itself went well; an earlier failure is the
    // one reported.
    if (IFXSUCCESS(result)) result = released;
  }
  // Later steps use the group and the map without a null test, so a success lacking either one
  // ends here.
  if (IFXSUCCESS(result) && (meshes == nullptr || map == nullptr)) return IFX_E_GENERAL;
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::MakeAuthorRecords(IFXPtr<IFXAuthorMeshGroup>& progressive,
                                                         IFXPtr<IFXAuthorUpdateRecordGroup>& records) {
  // Asks for no weight lists: the bone weights are read from the caller's meshes later, in
  // PassWeights.
  IFXRESULT result = ConvertMRMMeshToAuthorMeshGroup(m_result->mesh, progressive, 0);
  if (IFXFAILURE(result)) return result;
  if ((m_result->mesh->flags & MRMMesh::kNormalPerPosition) == 0) return CreateUpdateRecordGroup(m_result->header, records);
  // One normal per position: the corners follow their positions.
  MirroredRecords mirrored;
  // Both halves have to change together: the mesh's normal indices are made to follow the
  // positions, and the records are rebuilt to match before the group is made from them.
  result = IndexNormalsByPosition(*progressive);
  if (IFXSUCCESS(result)) result = mirrored.Build(*m_result->header);
  if (IFXSUCCESS(result)) result = CreateUpdateRecordGroup(mirrored.Header(), records);
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::Resolve(IFXAuthorMeshGroup& group) {
  IFXRESULT result = IFXCreateComponent(CID_CIFXAuthorVertexResolver, resolver);
  // Goes right behind the order level, at slot 1 or 2.
  if (IFXSUCCESS(result)) result = BuildCompileLevel(*m_vertexMap, m_levels[m_levelCount + 1]);
  // The count passed is 2 levels for a single source mesh and 3 for merged ones, matching the
  // slots filled.
  if (IFXSUCCESS(result)) result = resolver->Resolve(&group, m_compiled, m_levelCount + 2, m_levels);
  // Freed whether or not the resolver succeeded. The resolver is still queried for the bone
  // weights, so it must not depend on these levels after this point.
  for (VertexRemap& level : m_levels) level.Free();
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::BuildAdjacency() {
  MeshAdjacency* adjacency = new (std::nothrow) MeshAdjacency();
  if (adjacency == nullptr) return IFX_E_NO_MEMORY;
  // Attached before it is allocated, so the mesh group frees it if one of the next steps fails.
  m_meshes->SetMeshAdjacency(adjacency);
  IFXRESULT result = adjacency->Allocate(m_compiled);
  if (IFXSUCCESS(result)) result = NeighborBuilder::Build(adjacency, m_compiled, m_vertexMap.get());
  // Set only on success; BuildModelResource takes a non-null pointer as the sign that there is
  // adjacency to build from.
  if (IFXSUCCESS(result)) m_adjacency = adjacency;
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::BuildModelResource() {
  IFXSceneGraph* sceneGraph = m_compiler.m_sceneGraph.Get();
  IFXPtr<IFXModelResource> made;
  IFXPtr<IFXModelData> data;
  // Either creation failing is reported as a lack of memory, whatever code it gave.
  if (IFXFAILURE(IFXCreateComponent(CID_CIFXModelResource, made)) ||
      IFXFAILURE(IFXCreateComponent(CID_CIFXModelData, data))) {
    return IFX_E_NO_MEMORY;
  }
  IFXRESULT result = made->SetSceneGraph(sceneGraph);
  // Plain pointers that this function has to destroy itself on each failure, until SetModelData
  // has succeeded.
  ResolutionController* controller = nullptr;
  ResolutionUpdateBuilder* builder = nullptr;
  if (IFXSUCCESS(result)) {
    controller = CreateResolutionController();
    if (controller == nullptr) result = IFX_E_NO_MEMORY;
  }
  // The controller reads the table, and so does the builder after it, so both have to be done
  // before the table is released to the model data below.
  if (IFXSUCCESS(result)) result = controller->Initialize(m_compiled, m_table.get());
  if (IFXSUCCESS(result) && m_adjacency != nullptr) {
    builder = CreateResolutionUpdateBuilder();
    if (builder == nullptr) result = IFX_E_NO_MEMORY;
    if (IFXSUCCESS(result)) {
      // The writer walks the adjacency up from 0: the sweep's end spares it
      // the walk down.
      result = builder->Build(m_compiled, controller, m_adjacency, m_table.get(), m_vertexMap.get(),
                              ResolutionUpdateBuilder::BuildEnd::kLowest);
    }
  }
  if (IFXSUCCESS(result)) result = data->SetUpdateRecordGroup(m_table.release());
  // The mesh group now belongs to the model data. The run goes on using it through m_compiled, for
  // the style and for the skeleton.
  if (IFXSUCCESS(result)) result = data->SetMeshGroup(m_meshes.release(), sceneGraph);
  if (IFXSUCCESS(result)) result = MakeStyle(*data);
  if (IFXSUCCESS(result)) result = made->SetModelData(data.Get(), controller, builder);
  if (IFXFAILURE(result)) {
    DestroyResolutionUpdateBuilder(builder);
    DestroyResolutionController(controller);
    return result;
  }
  // Set only here, so a failed build leaves the run without a model.
  model = made;
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::MakeStyle(IFXModelData& data) {
  IFXPtr<IFXPalette> palette;
  IFXPtr<IFXStyle> style;
  IFXRESULT result = data.GetStylePalette(palette.ReceiveTyped());
  if (IFXSUCCESS(result)) result = IFXCreateComponent(CID_CIFXStyle, style);
  // Stricter than elsewhere: a success code other than IFX_SUCCESS also ends as a failure, because
  // the palette and the style are both used right after this.
  if (result != IFX_SUCCESS) return IFXFAILURE(result) ? result : IFX_E_GENERAL;
  const U32 meshCount = m_compiled->GetNumMeshes();
  result = style->SetSize(meshCount, m_compiler.m_sceneGraph.Get());
  // Each compiled mesh gets one style entry, and they all start at shader index 0.
  for (U32 m = 0; m < meshCount && IFXSUCCESS(result); ++m) result = style->SetShaderIndex(m, 0);
  U32 index = 0;
  if (IFXSUCCESS(result)) result = palette->SetDefaultNameText("default", &index);
  if (IFXSUCCESS(result)) result = palette->SetDefaultResource(style.Get());
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::MakeSkeleton(IFXAuthorMeshGroup& group, IFXAuthorBones& bones) {
  IFXPtr<IFXSkeletonModifier> modifier;
  IFXPtr<IFXSkeleton> skeleton;
  IFXRESULT result = IFXCreateComponent(CID_CIFXSkeletonModifier, modifier);
  if (IFXSUCCESS(result)) result = modifier->SetSceneGraph(m_compiler.m_sceneGraph.Get());
  // The same object seen through a second interface: bones and weights are set through the
  // skeleton, and the object is then appended to the model as a modifier.
  if (IFXSUCCESS(result)) result = modifier->QueryInterface(IID_IFXSkeleton, skeleton.Receive());
  if (IFXFAILURE(result)) return result;
  // A bone's other faults leave it out or under the root; one without memory
  // would lose it.
  for (U32 i = 0; i < bones.GetBoneCount(); ++i) {
    if (skeleton->SetBoneInfo(i, bones.GetBone(i)) == IFX_E_NO_MEMORY) return IFX_E_NO_MEMORY;
  }
  // Taken from the model before the modifier is appended, so that the modifier is given the source
  // the model had without it.
  IFXPtr<IFXBaseInterface> source = IFXPtr<IFXBaseInterface>::Adopt(model->GetDataSource());
  if (!source) return IFX_E_NULL_ARGUMENT;
  result = modifier->SetDataSource(source.Get());
  // Sizes the weight storage of each mesh before PassWeights sets the weights vertex by vertex.
  if (IFXSUCCESS(result)) result = CountWeights(*skeleton, group, *m_compiled);
  if (IFXSUCCESS(result)) result = PassWeights(*skeleton, group, *m_compiled);
  if (IFXSUCCESS(result)) result = model->AppendModifier(modifier.Get());
  IFXPtr<IFXModelData> data;
  if (IFXSUCCESS(result)) result = source->QueryInterface(IID_IFXModelData, data.Receive());
  if (IFXSUCCESS(result)) result = data->InvalidateBounds();
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::Run::CountWeights(IFXSkeleton& skeleton, IFXAuthorMeshGroup& group,
                                                    IFXMeshGroup& meshes) {
  IFXRESULT lookup = IFX_SUCCESS;
  for (U32 m = 0; m < meshes.GetNumMeshes(); ++m) {
    // An empty mesh slot counts as having no vertices.
    const U32 vertices = meshes.GetMesh(m) ? meshes.GetMesh(m)->GetNumVertices() : 0;
    U64 total = 0;
    for (U32 v = 0; v < vertices; ++v) {
      // Adds up the weights of each author vertex behind the render vertex: two author vertices
      // with 2 and 3 weights add 5. PassWeights walks the same path with the same skips, so a
      // change to one has to be made in the other, or the totals no longer match what is passed.
      for (U32 k = 0; k < resolver->GetAuthorVertexCount(m, v); ++k) {
        U32 a = 0, w = 0;
        lookup = resolver->GetAuthorVertex(m, v, k, &a, &w);
        if (IFXFAILURE(lookup)) continue;
        IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(a));
        if (mesh) total += mesh->GetWeightCount(w);
      }
    }
    // The sum is kept in 64 bits so that this test can see a total that would wrap in the 32-bit
    // argument below.
    if (total > 0xFFFFFFFFu) return IFX_E_OUT_OF_RANGE;
    // A mesh without weights is given zero vertices as well as zero weights.
    const IFXRESULT sized = total != 0 ? skeleton.SetTotalBoneWeightCount(m, vertices, static_cast<U32>(total))
                                       : skeleton.SetTotalBoneWeightCount(m, 0, 0);
    // Only a lack of memory stops the compile here; other answers of the skeleton are passed over,
    // as with its bones.
    if (sized == IFX_E_NO_MEMORY) return sized;
  }
  return lookup;
}

// Every weight of every author vertex behind a render vertex, in the
// resolver's order, however many there are.
IFXRESULT CIFXAuthorGeomCompiler::Run::PassWeights(IFXSkeleton& skeleton, IFXAuthorMeshGroup& group,
                                                   IFXMeshGroup& meshes) {
  // The three buffers are reused for all vertices. The first holds one author vertex's bones at a
  // time, while the other two grow over all author vertices of one render vertex and must stay
  // equally long.
  HooksVector<I32> authorBones;
  HooksVector<U32> boneIndices;
  HooksVector<F32> weights;
  IFXRESULT result = IFX_SUCCESS;
  for (U32 m = 0; m < meshes.GetNumMeshes() && IFXSUCCESS(result); ++m) {
    const U32 vertices = meshes.GetMesh(m) ? meshes.GetMesh(m)->GetNumVertices() : 0;
    for (U32 v = 0; v < vertices && IFXSUCCESS(result); ++v) {
      boneIndices.clear();
      weights.clear();
      for (U32 k = 0; k < resolver->GetAuthorVertexCount(m, v) && IFXSUCCESS(result); ++k) {
        U32 a = 0, w = 0;
        if (IFXFAILURE(resolver->GetAuthorVertex(m, v, k, &a, &w))) continue;
        IFXPtr<IFXAuthorMesh> mesh = IFXPtr<IFXAuthorMesh>::Adopt(group.GetMesh(a));
        const U32 count = mesh ? mesh->GetWeightCount(w) : 0;
        if (count == 0) continue;
        // Where this author vertex's weights begin. With 2 weights collected and 3 more to come,
        // the list grows to 5 and CopyWeights fills entries 2 to 4.
        const U64 at = weights.size();
        result = authorBones.Resize(count);
        if (IFXSUCCESS(result)) result = weights.Resize(at + count);
        if (IFXSUCCESS(result)) result = mesh->CopyWeights(w, count, authorBones.data(), weights.data() + at);
        for (U32 i = 0; i < count && IFXSUCCESS(result); ++i) {
          // Appended in the order of the weights, so that entry at + i of both lists describes the
          // same influence; the cast goes from the author's signed index to the unsigned one the
          // skeleton takes.
          result = boneIndices.Append(static_cast<U32>(authorBones[i]));
        }
      }
      // Render vertices without weights are not passed to the skeleton at all.
      if (IFXSUCCESS(result) && !weights.empty()) {
        const IFXRESULT set =
            skeleton.SetVertexWeights(v, m, static_cast<U32>(weights.size()), boneIndices.data(), weights.data());
        if (set == IFX_E_NO_MEMORY) result = set;
      }
    }
  }
  return result;
}

// ---------------------------------------------------------------------------

IFXRESULT CIFXAuthorGeomCompiler::Initialize(IFXSceneGraph* sceneGraph) {
  if (sceneGraph == nullptr) return IFX_E_NULL_ARGUMENT;
  // Cleared before anything can fail, so that after a failed second call Compile answers
  // IFX_E_NOT_SET_UP instead of working with a mix of old and new parts.
  m_initialized = false;
  m_sceneGraph = IFXPtr<IFXSceneGraph>(sceneGraph);
  MeshFactory* theirs = nullptr;
  if (IFXFAILURE(sceneGraph->GetMeshFactory(&theirs)) || theirs == nullptr) return IFX_E_NOT_SET_UP;
  // A factory of its own, of the same layout kind as the scene graph's, so that the compiled
  // meshes match that layout.
  m_factory.reset(new (std::nothrow) MeshFactory(theirs->GetLayoutKind()));
  if (m_factory == nullptr) return IFX_E_NO_MEMORY;
  m_meshCompiler.Reset();
  m_author.Reset();
  const IFXRESULT compiler = IFXCreateComponent(CID_CIFXMeshCompiler, m_meshCompiler);
  // Tried even if the mesh compiler could not be created; if both fail, the mesh compiler's
  // failure is the one returned.
  const IFXRESULT author = IFXCreateComponent(CID_CIFXMRMAuthor, m_author);
  m_initialized = IFXSUCCESS(compiler) && IFXSUCCESS(author);
  return IFXFAILURE(compiler) ? compiler : author;
}

// Takes ownership and deletes the factory held before, so the caller must not delete the one
// passed in. Initialize puts its own factory in place again, so this belongs after it.
IFXRESULT CIFXAuthorGeomCompiler::SetMeshFactory(MeshFactory* factory) {
  if (factory == nullptr) return IFX_E_NULL_ARGUMENT;
  m_factory.reset(factory);
  return IFX_SUCCESS;
}

IFXRESULT CIFXAuthorGeomCompiler::Compile(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                                          const GeomCompileParams* geomParams, IFXAuthorBones* bones,
                                          IFXModelResource** model, IFXAuthorVertexResolver** resolver) {
  // An abort requested before this call does not count against it.
  m_abort = false;
  // Copied, or filled with the type's defaults when the caller gives none, so the steps need no
  // null test.
  const GeomCompileParams geom = geomParams ? *geomParams : GeomCompileParams{};
  IFXRESULT result = IFX_SUCCESS;
  if (!m_initialized || m_factory == nullptr) {
    result = IFX_E_NOT_SET_UP;
  } else if (group == nullptr || model == nullptr || resolver == nullptr) {
    result = IFX_E_NULL_ARGUMENT;
  } else {
    // Lives in this block only, so what it still holds is freed before the function returns.
    Run run(*this);
    result = run.Compile(*group, mrmParams, geom, bones);
    if (IFXSUCCESS(result)) {
      *model = run.model.Detach();
      *resolver = run.resolver.Detach();
    }
  }
  return m_abort ? IFX_E_CANCELLED : result;
}

IFXRESULT CIFXAuthorGeomCompiler::CompileModel(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                                               const GeomCompileParams* geomParams, IFXAuthorBones* bones,
                                               IFXModelResource** model) {
  IFXAuthorVertexResolver* resolver = nullptr;
  const IFXRESULT result = Compile(group, mrmParams, geomParams, bones, model, &resolver);
  // The caller did not ask for the resolver, so the reference detached by Compile is dropped here.
  if (resolver != nullptr) resolver->Release();
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler::CompileWithDefaults(IFXAuthorMeshGroup* group, const MRMAuthorParams* mrmParams,
                                                      IFXAuthorBones* bones, IFXModelResource** model) {
  // The null stands for the geometry parameters, which Compile replaces with their defaults.
  return CompileModel(group, mrmParams, nullptr, bones, model);
}

// Passes the request to the author, whose run can then stop. The steps of the run do not look at
// the flag themselves; it makes Compile answer IFX_E_CANCELLED once they have ended.
IFXRESULT CIFXAuthorGeomCompiler::Abort() {
  if (!m_initialized) return IFX_E_NOT_SET_UP;
  const IFXRESULT result = m_author->Abort();
  m_abort = true;
  return result;
}

IFXRESULT CIFXAuthorGeomCompiler_Factory(const IFXIID& iid, void** out) {
  return IFXMakeComponent<CIFXAuthorGeomCompiler>(iid, out);
}

#pragma once
// Compiled CLOD models for the CLOD block tests, made as the geometry
// compiler makes them (meshes at full resolution, update records, an
// adjacency with its update builder when asked for, a model resource over a
// model data with one style), and field lists written through a fresh bit
// stream for byte comparisons.

#include <memory>
#include <string>
#include <vector>

#include "IFXMeshGroup.h"
#include "IFXModelData.h"
#include "IFXModelResource.h"
#include "IFXSceneGraph.h"
#include "IFXSkeleton.h"
#include "MeshFactory.h"
#include "ProgressiveFixture.h"
#include "UpdateRecordTable.h"
#include "WriterTestKit.h"


namespace clod_test {

struct HandChange {
  U32 threshold = 0;
  U32 vertices = 0;
  U32 faces = 0;
  std::vector<FaceUpdate> updates;
};

// One render mesh at full resolution. Normals and texture coordinates are
// used when the attributes ask for them (one layer: u, v per vertex).
struct HandMesh {
  MeshAttributes attributes = kMeshPositions;
  std::vector<F32> positions;
  std::vector<F32> normals;
  std::vector<F32> texCoords;
  std::vector<U32> faces;
  std::vector<HandChange> changes;
  U32 extraFaces = 0;  // allocated past the full-resolution ones
};

struct ClodModel {
  writer_test::WriterScene scene;
  MeshFactory factory{0};
  IFXPtr<IFXModelResource> resource;
  IFXPtr<IFXModelData> data;
  IFXMeshGroup* group = nullptr;        // the model data's
  UpdateRecordTable* records = nullptr;  // the model data's
  std::unique_ptr<ProgressiveFixture> fixture;  // what it was made of, if anything
  IFXPtr<IFXSceneGraph> compiledIn;  // a compiled model's own scene graph
  // The chain's head (the resource) as a modifier.
  IFXModifier* Head() { return resource.Get(); }
};

// A model of hand meshes with `resolutions` resolution steps. With
// `adjacency`, vertices at equal positions share an author index.
std::unique_ptr<ClodModel> MakeModel(const std::vector<HandMesh>& meshes, U32 resolutions, bool adjacency);
// A model of a progressive fixture; `attributes` adds normals and a texture
// layer made from the positions.
std::unique_ptr<ClodModel> MakeModel(std::unique_ptr<ProgressiveFixture> fixture, bool adjacency,
                                     bool attributes);

// The two triangles of the worked examples: a diamond of radius 1 round the
// origin, face 0 (vertices 0, 1, 2) sent at step 1, face 1 (1, 0, 3) with
// vertex 3 at step 2; positions, normals and one texture layer.
HandMesh TwoTriangles();

// A payload written by hand: each field through a fresh bit stream.
class FieldList {
 public:
  FieldList& Text(const std::string& text);
  FieldList& Word(U32 value);
  FieldList& Float(F32 value);
  FieldList& CU8(U32 context, U32 value);
  FieldList& CU32(U32 context, U32 value);
  // The aligned bytes.
  std::vector<U8> Bytes() const;

 private:
  struct Field {
    int kind;
    U32 context;
    U32 value;
    std::string text;
  };
  std::vector<Field> m_fields;
};

// A skeleton link with fixed weights per vertex (the same for every mesh).
IFXPtr<IFXModifier> MakeSkeleton(const std::vector<std::vector<std::pair<U32, F32>>>& weights);
// A skeleton modifier without weights, and the mesh groups the encoder asked
// it to deform.
IFXPtr<IFXModifier> MakeSkeletonModifier();
std::vector<IFXMeshGroup*> DeformedGroups(IFXModifier* skeletonModifier);
// A skeleton modifier at its reference pose: every vertex weighs 1 on bone
// 0, and deforming writes the positions the group holds now back into it.
IFXPtr<IFXModifier> MakePosingSkeleton(IFXMeshGroup& group);

}  // namespace clod_test

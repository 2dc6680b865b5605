#include "CIFXUVGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ComponentFactories.h"
#include "ComponentRegistry.h"
#include "ComponentTestKit.h"
#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXMesh.h"
#include "IFXMeshGroup.h"
#include "IFXPalette.h"
#include "IFXSceneGraph.h"
#include "IFXUVMapper.h"
#include "IFXView.h"
#include "MeshFactory.h"
#include "MeshLayerRecord.h"
#include "Pi.h"
#include "UVMapParams.h"
#include "UVMapperBase.h"

namespace {

using UV = std::pair<F32, F32>;

MeshFactory g_factory(0);

// A mesh of the given positions (normals (0, 0, 1) unless given), with
// `layers` texture layers whose coordinates are (10 v + layer, -v).
std::unique_ptr<IFXMesh> MakeMesh(const std::vector<Vector3>& positions, U32 layers,
                                  const std::vector<Vector3>& normals = {}) {
  std::unique_ptr<IFXMesh> mesh(g_factory.CreateMesh());
  const U32 count = static_cast<U32>(positions.size());
  EXPECT_EQ(mesh->Allocate(kMeshPositions | kMeshNormals | MeshLayerBits(layers), count, 1), IFX_SUCCESS);
  MeshIterator p, n;
  mesh->GetPositionIterator(p);
  mesh->GetNormalIterator(n);
  for (U32 v = 0; v < count; ++v) {
    const Vector3 normal = normals.empty() ? Vector3{0, 0, 1} : normals[v];
    std::memcpy(p.Next(), &positions[v], sizeof(Vector3));
    std::memcpy(n.Next(), &normal, sizeof(Vector3));
  }
  for (U32 k = 0; k < layers; ++k) {
    MeshIterator t;
    mesh->GetTexCoordIterator(t, k);
    for (U32 v = 0; v < count; ++v) {
      const F32 uv[2] = {10.0f * v + k, -static_cast<F32>(v)};
      std::memcpy(t.Next(), uv, sizeof uv);
    }
  }
  return mesh;
}

std::vector<UV> Layer(IFXMesh& mesh, U32 layer) {
  std::vector<UV> values;
  MeshIterator t;
  if (IFXFAILURE(mesh.GetTexCoordIterator(t, layer))) return values;
  for (U32 v = 0; v < mesh.GetNumVertices(); ++v) {
    F32 uv[2];
    std::memcpy(uv, t.Next(), sizeof uv);
    values.emplace_back(uv[0], uv[1]);
  }
  return values;
}

UVMapParams Params(U32 mode, U32 layer = 0) {
  UVMapParams params;
  params.mapperMode = mode;
  params.textureLayer = layer;
  params.meshFactory = &g_factory;
  return params;
}

const std::vector<Vector3> kUnitSquare = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

class UVGeneratorTest : public ::testing::Test {
 protected:
  // Generates into `mesh` and expects it written in place.
  IFXRESULT Generate(IFXMesh& mesh, UVMapParams params) {
    IFXMesh* out = nullptr;
    const IFXRESULT result = m_generator->Generate(&mesh, &out, &params);
    if (out != nullptr) {
      EXPECT_EQ(out, &mesh);
    }
    return result;
  }

  IFXPtr<IFXUVGenerator> m_generator = Make<IFXUVGenerator>(CID_CIFXUVGenerator);
};

// 0.98 and 0.01 keep the square off the texture's edges.
TEST_F(UVGeneratorTest, PlanarSpreadsTheBoxOverTheInnerTexture) {
  std::unique_ptr<IFXMesh> square = MakeMesh(kUnitSquare, 1);
  ASSERT_EQ(Generate(*square, Params(kMapperPlanar)), IFX_SUCCESS);
  const std::vector<UV> uv = Layer(*square, 0);
  const UV expected[] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}};
  for (U32 v = 0; v < 4; ++v) {
    EXPECT_FLOAT_EQ(uv[v].first, expected[v].first) << v;
    EXPECT_FLOAT_EQ(uv[v].second, expected[v].second) << v;
  }

  // All x equal: the factor is 0, every u 0.01.
  std::unique_ptr<IFXMesh> line = MakeMesh({{2, 0, 5}, {2, 1, 5}, {2, 3, 5}}, 1);
  ASSERT_EQ(Generate(*line, Params(kMapperPlanar)), IFX_SUCCESS);
  for (const UV& value : Layer(*line, 0)) EXPECT_EQ(value.first, 0.01f);

  // The inverse texture transform is applied last: a texture scaled by 2 in
  // u and moved by 1 in v gives half the u and v - 1.
  UVMapParams params = Params(kMapperPlanar);
  params.textureTransform.m[0] = 2.0f;
  params.textureTransform.m[13] = 1.0f;
  ASSERT_EQ(Generate(*square, params), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(Layer(*square, 0)[3].first, 0.495f);
  EXPECT_NEAR(Layer(*square, 0)[3].second, -0.01f, 1e-7);
}

// Spherical coordinates stay within u 0.5 to 1.5 and v 0.25 to 0.75; the
// box's centre has no direction and maps to (1, 0.5) in the spherical and
// u 0.5 in the cylindrical mapping, never NaN.
TEST_F(UVGeneratorTest, SphericalAndCylindricalRangesAndTheBoxCentre) {
  std::vector<Vector3> lattice;
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) {
      for (int z = 0; z < 5; ++z) lattice.push_back({x - 2.0f, y * 0.5f, z * 3.0f});
    }
  }
  const U32 centre = 2 * 25 + 2 * 5 + 2;
  std::unique_ptr<IFXMesh> mesh = MakeMesh(lattice, 1);
  ASSERT_EQ(Generate(*mesh, Params(kMapperSpherical)), IFX_SUCCESS);
  const std::vector<UV> spherical = Layer(*mesh, 0);
  for (const UV& value : spherical) {
    EXPECT_TRUE(value.first >= 0.5f && value.first <= 1.5f) << value.first;
    EXPECT_TRUE(value.second >= 0.25f && value.second <= 0.75f) << value.second;
  }
  EXPECT_EQ(spherical[centre], UV(1.0f, 0.5f));
  // (x max, y mid, z mid): the direction (0.5, 0, 0) gives u 1 - 1/4.
  EXPECT_FLOAT_EQ(spherical[4 * 25 + 2 * 5 + 2].first, 0.75f);
  EXPECT_FLOAT_EQ(spherical[4 * 25 + 2 * 5 + 2].second, 0.5f);

  ASSERT_EQ(Generate(*mesh, Params(kMapperCylindrical)), IFX_SUCCESS);
  const std::vector<UV> cylindrical = Layer(*mesh, 0);
  EXPECT_EQ(cylindrical[centre].first, 0.5f);
  EXPECT_FLOAT_EQ(cylindrical[centre].second, 0.5f);  // h = 0.49, + 0.01
  // (x max, y mid, z min): direction (0.5, 0, -0.5) gives u 1 - (1/4 + 1/2), v 0.01.
  EXPECT_FLOAT_EQ(cylindrical[4 * 25 + 2 * 5].first, 0.25f);
  EXPECT_FLOAT_EQ(cylindrical[4 * 25 + 2 * 5].second, 0.01f);
  for (const UV& value : cylindrical) EXPECT_FALSE(std::isnan(value.first) || std::isnan(value.second));
}

// Planar, spherical and cylindrical project positions (0) or normals (1).
TEST_F(UVGeneratorTest, TheProjectingMappersTakePositionsOrNormals) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 1, 1}});
  for (U32 mode : {kMapperPlanar, kMapperSpherical, kMapperCylindrical}) {
    UVMapParams params = Params(mode);
    params.source = 2;
    EXPECT_EQ(Generate(*mesh, params), IFX_E_NOT_SUPPORTED) << mode;
  }
  UVMapParams params = Params(kMapperPlanar);
  params.source = kMapNormals;
  ASSERT_EQ(Generate(*mesh, params), IFX_SUCCESS);
  EXPECT_EQ(Layer(*mesh, 0)[0], UV(0.01f, 0.01f));
  EXPECT_FLOAT_EQ(Layer(*mesh, 0)[3].first, 0.99f);
}

// Mapping into a layer the mesh lacks copies it into a new mesh with the
// layers it needs; the new layers start as copies of layer 0 (zeros when it
// had none). The caller owns the copy.
TEST_F(UVGeneratorTest, AMeshWithTooFewLayersIsCopiedWithMore) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  UVMapParams params = Params(kMapperNone, 2);
  params.meshFactory = nullptr;  // the shared factory makes the copy
  IFXMesh* out = nullptr;
  ASSERT_EQ(m_generator->Generate(mesh.get(), &out, &params), IFX_SUCCESS);
  std::unique_ptr<IFXMesh> copy(out);
  ASSERT_NE(copy.get(), mesh.get());
  MeshAttributes attributes = 0;
  EXPECT_EQ(copy->GetAttributes(attributes), 0x33u);
  EXPECT_EQ(copy->GetNumVertices(), 4u);
  EXPECT_EQ(params.meshFactory, &uv_mapping::SharedMeshFactory());
  EXPECT_EQ(copy->GetMeshFactory(), params.meshFactory);
  EXPECT_EQ(Layer(*copy, 1), Layer(*mesh, 0));
  EXPECT_EQ(Layer(*copy, 2), Layer(*mesh, 0));
  MeshIterator positions;
  copy->GetPositionIterator(positions);
  positions.Next();
  EXPECT_EQ(*positions.NextAs<Vector3>(), kUnitSquare[1]);

  // Planar into layer 2: layer 1 is the copy, layer 2 the mapping.
  ASSERT_EQ(m_generator->Generate(mesh.get(), &out, &(params = Params(kMapperPlanar, 2))), IFX_SUCCESS);
  copy.reset(out);
  EXPECT_EQ(Layer(*copy, 1), Layer(*mesh, 0));
  EXPECT_FLOAT_EQ(Layer(*copy, 2)[3].first, 0.99f);

  std::unique_ptr<IFXMesh> bare = MakeMesh(kUnitSquare, 0);
  ASSERT_EQ(m_generator->Generate(bare.get(), &out, &(params = Params(kMapperNone, 1))), IFX_SUCCESS);
  copy.reset(out);
  EXPECT_EQ(Layer(*copy, 0), std::vector<UV>(4, UV(0.0f, 0.0f)));
  EXPECT_EQ(Layer(*copy, 1), std::vector<UV>(4, UV(0.0f, 0.0f)));
}

// A layer record caches eight layers; layer 7 is the last one mapped.
TEST_F(UVGeneratorTest, LayersAboveSevenAreRefused) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  IFXMesh* out = nullptr;
  for (U32 mode = 0; mode < kMapperModeCount; ++mode) {
    UVMapParams params = Params(mode, 8);
    EXPECT_EQ(m_generator->Generate(mesh.get(), &out, &params), IFX_E_OUT_OF_RANGE) << mode;
    EXPECT_EQ(out, nullptr);
  }
  UVMapParams params = Params(kMapperPlanar, 7);
  ASSERT_EQ(m_generator->Generate(mesh.get(), &out, &params), IFX_SUCCESS);
  std::unique_ptr<IFXMesh> copy(out);
  MeshAttributes attributes = 0;
  EXPECT_EQ(MeshLayerCount(copy->GetAttributes(attributes)), 8u);
}

// A singular wrap or texture transform has no inverse: nothing is written.
TEST_F(UVGeneratorTest, ASingularTransformWritesNothing) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  const std::vector<UV> before = Layer(*mesh, 0);
  Matrix4x4 flat;
  flat.m[10] = 0.0f;  // no z axis
  for (U32 mode : {kMapperPlanar, kMapperSpherical, kMapperCylindrical}) {
    UVMapParams params = Params(mode);
    params.wrapTransform = flat;
    EXPECT_EQ(Generate(*mesh, params), IFX_E_OUT_OF_RANGE) << mode;
    params = Params(mode);
    params.textureTransform = flat;
    EXPECT_EQ(Generate(*mesh, params), IFX_E_OUT_OF_RANGE) << mode;
  }
  EXPECT_EQ(Layer(*mesh, 0), before);
}

TEST_F(UVGeneratorTest, OneMapperIsKeptPerMode) {
  static int made = 0;
  made = 0;
  const auto counting = [](const IFXIID& iid, void** out) {
    ++made;
    return CIFXUVMapperPlanar_Factory(iid, out);
  };
  ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXUVMapperPlanar, counting), IFX_SUCCESS);
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  EXPECT_EQ(Generate(*mesh, Params(kMapperPlanar)), IFX_SUCCESS);
  EXPECT_EQ(Generate(*mesh, Params(kMapperPlanar)), IFX_SUCCESS);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Generate(*mesh, Params(kMapperSpherical)), IFX_SUCCESS);
  EXPECT_EQ(Generate(*mesh, Params(kMapperPlanar)), IFX_SUCCESS);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(Generate(*mesh, Params(7)), IFX_E_NOT_SUPPORTED);
  ComponentRegistry::SetFactoryOverride(CID_CIFXUVMapperPlanar, nullptr);

  UVMapParams params = Params(kMapperPlanar);
  IFXMesh* out = nullptr;
  EXPECT_EQ(m_generator->Generate(nullptr, &out, &params), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_generator->Generate(mesh.get(), nullptr, &params), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_generator->Generate(mesh.get(), &out, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(m_generator->GenerateMeshGroup(nullptr, &params, nullptr), IFX_E_NULL_ARGUMENT);
}

// When a layer must be mapped again: the projecting mappers compare the
// record's cache of the layer; the none mapper ignores the wrap transform
// and maps nothing without a record; the lighting mappers always map.
TEST_F(UVGeneratorTest, NeedsMappingComparesTheLayerRecordsCache) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  struct Case {
    const char* what;
    void (*change)(UVMapParams&, MeshLayerRecord&);
    U32 newMesh;
    U32 planar, none;
  };
  const Case cases[] = {
      {"cache equal", [](UVMapParams&, MeshLayerRecord&) {}, 0, 0, 0},
      {"new mesh", [](UVMapParams&, MeshLayerRecord&) {}, 1, 1, 1},
      {"texture transform", [](UVMapParams& p, MeshLayerRecord&) { p.textureTransform.m[0] = 2.0f; }, 0, 1, 1},
      {"wrap transform", [](UVMapParams& p, MeshLayerRecord&) { p.wrapTransform.m[12] = -0.0f; }, 0, 1, 0},
      {"cached mode", [](UVMapParams&, MeshLayerRecord& r) { r.modes[1] = kMapperSpherical; }, 0, 1, 1},
      {"grown mesh", [](UVMapParams&, MeshLayerRecord& r) { r.vertexCount = 3; }, 0, 1, 1},
      {"other layer's cache", [](UVMapParams&, MeshLayerRecord& r) { r.wrapTransforms[0].m[0] = 3; }, 0, 0, 0},
  };
  IFXPtr<IFXUVMapper> planar = Make<IFXUVMapper>(CID_CIFXUVMapperPlanar);
  IFXPtr<IFXUVMapper> none = Make<IFXUVMapper>(CID_CIFXUVMapperNone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshLayerRecord record;
    record.mesh = mesh.get();
    record.vertexCount = 4;
    UVMapParams params = Params(kMapperPlanar, 1);
    params.layerRecord = &record;
    record.modes[1] = kMapperPlanar;
    c.change(params, record);
    EXPECT_EQ(planar->NeedsMapping(&params, c.newMesh), c.planar);
    record.modes[1] = record.modes[1] == kMapperPlanar ? kMapperNone : record.modes[1];
    EXPECT_EQ(none->NeedsMapping(&params, c.newMesh), c.none);
  }
  UVMapParams params = Params(kMapperNone);
  EXPECT_EQ(none->NeedsMapping(&params, 1), 0u);  // no record
  EXPECT_EQ(planar->NeedsMapping(nullptr, 1), 0u);
  EXPECT_EQ(planar->NeedsMapping(&params, 0), 1u);  // no record to compare with
  for (const IFXCID* cid : {&CID_CIFXUVMapperReflection, &CID_CIFXUVMapperDiffuse, &CID_CIFXUVMapperSpecular}) {
    EXPECT_EQ(Make<IFXUVMapper>(*cid)->NeedsMapping(nullptr, 0), 1u);
  }
}

// The first generation saves layer 0 in the record; the none mapper brings
// it back once the cache says another mapping was made.
TEST_F(UVGeneratorTest, TheNoneMapperRestoresTheSavedCoordinates) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh(kUnitSquare, 1);
  const std::vector<UV> original = Layer(*mesh, 0);
  MeshLayerRecord record;
  UVMapParams params = Params(kMapperPlanar);
  params.layerRecord = &record;
  ASSERT_EQ(Generate(*mesh, params), IFX_SUCCESS);
  EXPECT_EQ(record.mesh, mesh.get());
  EXPECT_EQ(record.vertexCount, 4u);
  ASSERT_EQ(record.savedCoordinates.Count(), 8u);
  EXPECT_EQ(record.savedCoordinates[2], 10.0f);
  EXPECT_NE(Layer(*mesh, 0), original);

  params.mapperMode = kMapperNone;
  ASSERT_EQ(Generate(*mesh, params), IFX_SUCCESS);  // the cache says none: nothing to do
  EXPECT_NE(Layer(*mesh, 0), original);
  record.modes[0] = kMapperPlanar;  // as the render pass stores it
  ASSERT_EQ(Generate(*mesh, params), IFX_SUCCESS);
  EXPECT_EQ(Layer(*mesh, 0), original);

  IFXPtr<IFXUVMapper> none = Make<IFXUVMapper>(CID_CIFXUVMapperNone);
  MeshLayerRecord empty;
  params.layerRecord = &empty;
  EXPECT_EQ(none->Map(mesh.get(), &params), IFX_E_NULL_ARGUMENT);
}

// Every mesh of a group is generated with its record; a copy takes the
// original's place and its record.
TEST_F(UVGeneratorTest, GenerateMeshGroupReplacesMeshesThatNeededMoreLayers) {
  IFXMeshGroup group;
  ASSERT_EQ(group.Allocate(3), IFX_SUCCESS);
  ASSERT_EQ(group.SetMesh(0, MakeMesh(kUnitSquare, 2).release()), IFX_SUCCESS);
  ASSERT_EQ(group.SetMesh(2, MakeMesh(kUnitSquare, 1).release()), IFX_SUCCESS);  // slot 1 stays empty
  IFXMesh* first = group.GetMesh(0);
  IFXMesh* last = group.GetMesh(2);
  MeshLayerRecord records[3];
  records[0].mesh = first;
  records[2].mesh = last;
  UVMapParams params = Params(kMapperPlanar, 1);
  ASSERT_EQ(m_generator->GenerateMeshGroup(&group, &params, records), IFX_SUCCESS);
  EXPECT_EQ(group.GetMesh(0), first);
  EXPECT_NE(group.GetMesh(2), last);
  EXPECT_EQ(records[2].mesh, group.GetMesh(2));
  EXPECT_EQ(records[1].mesh, nullptr);
  for (U32 i : {0u, 2u}) EXPECT_FLOAT_EQ(Layer(*group.GetMesh(i), 1)[3].first, 0.99f) << i;
}

// ---------------------------------------------------------------------------
// The mappers that read the frame: view, lights and world transform.

class LightingMapperTest : public UVGeneratorTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_sceneGraph->Initialize(nullptr), IFX_SUCCESS);
    ASSERT_EQ(m_view->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
    IFXPtr<IFXPalette> resources;
    ASSERT_EQ(m_sceneGraph->GetPalette(kLightPalette, resources.ReceiveTyped()), IFX_SUCCESS);
    const U32 types[3] = {kLightAmbient, kLightDirectional, kLightPoint};
    for (U32 i = 0; i < 3; ++i) {
      IFXPtr<IFXLightResource> resource = Make<IFXLightResource>(CID_CIFXLightResource);
      ASSERT_EQ(resource->SetType(types[i]), IFX_SUCCESS);
      U32 index = 0;
      ASSERT_EQ(resources->AddByText(i == 0 ? "ambient" : (i == 1 ? "directional" : "point"), &index), IFX_SUCCESS);
      ASSERT_EQ(resources->SetResource(index, resource.Get()), IFX_SUCCESS);
      m_lights[i] = Make<IFXLight>(CID_CIFXLight);
      ASSERT_EQ(m_lights[i]->SetSceneGraph(m_sceneGraph.Get()), IFX_SUCCESS);
      ASSERT_EQ(m_lights[i]->SetLightResourceIndex(index), IFX_SUCCESS);
      m_lightList[i] = m_lights[i].Get();
    }
    uv_mapping::ResetLightSelection();
  }

  UVMapParams FrameParams(U32 mode) {
    UVMapParams params = Params(mode);
    params.worldTransform = &m_world;
    params.view = m_view.Get();
    params.lightCount = 3;
    params.lights = m_lightList;
    return params;
  }

  IFXPtr<IFXSceneGraph> m_sceneGraph = Make<IFXSceneGraph>(CID_CIFXSceneGraph);
  IFXPtr<IFXView> m_view = Make<IFXView>(CID_CIFXView);
  IFXPtr<IFXLight> m_lights[3];
  IFXLight* m_lightList[3] = {};
  Matrix4x4 m_world;
};

// Ambient lights are passed over: the first diffuse layer of a pass sees the
// directional light, the second the point light (turned 60 degrees about y),
// a third finds none and writes nothing.
TEST_F(LightingMapperTest, DiffuseLayersTakeTheUsableLightsInOrder) {
  Matrix4x4 turned;
  turned.RotateY(-1.0471976f);
  ASSERT_EQ(m_lights[2]->SetMatrix(&turned), IFX_SUCCESS);
  std::unique_ptr<IFXMesh> mesh = MakeMesh({{0, 0, 0}}, 1);

  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperDiffuse)), IFX_SUCCESS);
  EXPECT_EQ(uv_mapping::LightCursor(), 2u);
  EXPECT_EQ(Layer(*mesh, 0)[0], UV(0.5f, 0.5f));  // the normal points at the light

  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperDiffuse)), IFX_SUCCESS);
  EXPECT_EQ(uv_mapping::LightCursor(), 3u);
  EXPECT_NEAR(Layer(*mesh, 0)[0].first, (1.0f + std::sqrt(0.75f)) / 2.0f, 1e-6);
  EXPECT_NEAR(Layer(*mesh, 0)[0].second, 0.5f, 1e-6);

  const std::vector<UV> before = Layer(*mesh, 0);
  EXPECT_EQ(Generate(*mesh, FrameParams(kMapperDiffuse)), IFX_E_GENERAL);
  EXPECT_EQ(uv_mapping::LightCursor(), 3u);
  EXPECT_EQ(Layer(*mesh, 0), before);
  UVMapParams shiny = FrameParams(kMapperSpecular);
  shiny.shininess = 1.0f;
  EXPECT_EQ(Generate(*mesh, shiny), IFX_E_GENERAL);  // the same cursor

  uv_mapping::ResetLightSelection();
  UVMapParams params = FrameParams(kMapperDiffuse);
  params.view = nullptr;
  EXPECT_EQ(Generate(*mesh, params), IFX_E_NULL_ARGUMENT);
}

// A normal facing away from the light gets a texture corner chosen by where
// the view looks from.
TEST_F(LightingMapperTest, NormalsFacingAwayFromTheLightTakeACorner) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh({{0, 0, 0}}, 1, {{0.5f, 0, -1}});
  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperDiffuse)), IFX_SUCCESS);
  // The view looks along -z: d = n - o = (0.5, 0, 0).
  EXPECT_EQ(Layer(*mesh, 0)[0], UV(1.0f, 1.0f));
  Matrix4x4 back;
  back.RotateY(kPi);  // looking along +z: o = (~0, 0, 1)
  ASSERT_EQ(m_view->SetMatrix(&back), IFX_SUCCESS);
  uv_mapping::ResetLightSelection();
  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperDiffuse)), IFX_SUCCESS);
  EXPECT_EQ(Layer(*mesh, 0)[0].second, 1.0f);  // -o.y >= 0
}

// A surface without shininess has no highlight; reflection maps the view
// direction mirrored about the normal.
TEST_F(LightingMapperTest, SpecularWithoutShininessAndReflection) {
  std::unique_ptr<IFXMesh> mesh = MakeMesh({{1, 0, -1}}, 1);
  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperSpecular)), IFX_SUCCESS);
  EXPECT_EQ(Layer(*mesh, 0)[0], UV(0.0f, 0.0f));
  EXPECT_EQ(uv_mapping::LightCursor(), 0u);

  // e = (0.7071, 0, -0.7071) mirrored about (0, 0, 1) is (0.7071, 0, 0.7071):
  // u = 0.7071 x 0.5 / sqrt(2) + 0.5.
  ASSERT_EQ(Generate(*mesh, FrameParams(kMapperReflection)), IFX_SUCCESS);
  EXPECT_FLOAT_EQ(Layer(*mesh, 0)[0].first, 0.75f);
  EXPECT_FLOAT_EQ(Layer(*mesh, 0)[0].second, 0.5f);
  UVMapParams params = FrameParams(kMapperReflection);
  params.worldTransform = nullptr;
  EXPECT_EQ(Generate(*mesh, params), IFX_E_NULL_ARGUMENT);

  // With shininess the specular mapper selects a light like the diffuse one.
  params = FrameParams(kMapperSpecular);
  params.shininess = 0.5f;
  ASSERT_EQ(Generate(*mesh, params), IFX_SUCCESS);
  EXPECT_EQ(uv_mapping::LightCursor(), 2u);
}

}  // namespace

/*
 * Does the work that surrounds a mapper's own mapping and supplies the helpers that mappings build
 * on. Apply settles which mesh receives the coordinates, copying it when it has too few texture
 * layers, then binds the layer record and saves layer 0, and after that asks NeedsMapping and
 * calls Map. Within a mapping, Projection::Begin or LightFrame::Build has to succeed before the
 * results of their other methods mean anything. The light cursor and the shared mesh factory are
 * static, so one light selection starts where the previous one stopped, whichever mapper made it.
 */
#include "UVMapperBase.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "IFXLight.h"
#include "IFXLightResource.h"
#include "IFXPtr.h"
#include "IFXView.h"
#include "MeshAccess.h"
#include "MeshFactory.h"

namespace {

constexpr U32 kCoordinateBytes = 2 * sizeof(F32);

// Copies layer `from` of every allocated vertex into layer `to`.
void CopyLayer(IFXMesh& mesh, U32 from, U32 to) {
  MeshIterator source;
  MeshIterator target;
  if (IFXFAILURE(mesh.GetTexCoordIterator(source, from)) || IFXFAILURE(mesh.GetTexCoordIterator(target, to))) return;
  for (U32 v = 0; v < mesh.GetMaxNumVertices(); ++v) std::memcpy(target.Next(), source.Next(), kCoordinateBytes);
}

void ClearLayer(IFXMesh& mesh, U32 layer) {
  MeshIterator target;
  if (IFXFAILURE(mesh.GetTexCoordIterator(target, layer))) return;
  for (U32 v = 0; v < mesh.GetMaxNumVertices(); ++v) std::memset(target.Next(), 0, kCoordinateBytes);
}

// A new mesh laid out as `mesh` but with `layers` texture layers, holding a
// copy of it; the layers it lacked start as copies of its layer 0 (0, 0
// when it had none).
IFXRESULT CopyWithLayers(IFXMesh& mesh, UVMapParams& params, U32 layers, IFXMesh*& made) {
  // The default factory is stored in the caller's parameters, so later calls with the same
  // parameters find it already set.
  if (params.meshFactory == nullptr) params.meshFactory = &uv_mapping::SharedMeshFactory();
  // The unique_ptr frees the copy on each early return. `made` is assigned only at the end, so
  // after a failure the caller's pointer is unchanged.
  std::unique_ptr<IFXMesh> copy(params.meshFactory->CreateMesh());
  if (copy == nullptr) return IFX_E_NO_MEMORY;
  MeshAttributes attributes = 0;
  mesh.GetAttributes(attributes);
  const U32 had = MeshLayerCount(attributes);
  // The low four attribute bits carry over and the layer bits are built anew: a one-layer mesh
  // asked for texture layer 2 keeps its low bits and gets MeshLayerBits(3).
  IFXRESULT result =
      copy->Allocate((attributes & 0x0F) | MeshLayerBits(layers), mesh.GetMaxNumVertices(), mesh.GetMaxNumFaces());
  if (IFXSUCCESS(result)) result = copy->CopyMesh(&mesh);
  if (IFXFAILURE(result)) return result;
  // Layer 0 has to be cleared before the loop, which uses it as its source. With no layers before
  // and 3 wanted, layer 0 is zeroed and copied to 1 and 2; with 2 before and 4 wanted, layer 0 is
  // copied to 2 and 3.
  if (had == 0) ClearLayer(*copy, 0);
  for (U32 layer = had == 0 ? 1 : had; layer < layers; ++layer) CopyLayer(*copy, 0, layer);
  made = copy.release();
  return IFX_SUCCESS;
}

// The record keeps layer 0 as it was before the first generation.
IFXRESULT SaveFirstLayer(IFXMesh& mesh, MeshLayerRecord& record) {
  const U32 count = mesh.GetMaxNumVertices();
  // Vertex v occupies elements 2v and 2v + 1. The count is widened before doubling, because 2 *
  // count could wrap in 32 bits.
  if (IFXFAILURE(record.savedCoordinates.Allocate(2 * static_cast<U64>(count)))) return IFX_E_NO_MEMORY;
  MeshIterator layer;
  if (IFXFAILURE(mesh.GetTexCoordIterator(layer, 0))) return IFX_SUCCESS;
  for (U32 v = 0; v < count; ++v) std::memcpy(&record.savedCoordinates[2 * static_cast<U64>(v)], layer.Next(), kCoordinateBytes);
  return IFX_SUCCESS;
}

}  // namespace

// On success *out is either the input mesh or a new copy. It is also set when saving layer 0 or
// Map fails, so a copy made here still reaches the caller along with the error; the earlier
// returns leave *out untouched.
IFXRESULT UVMapperBase::Apply(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) {
  if (mesh == nullptr || out == nullptr || params == nullptr) return IFX_E_NULL_ARGUMENT;
  // A layer record caches eight layers.
  if (params->textureLayer >= MeshLayerRecord::kLayers) return IFX_E_OUT_OF_RANGE;
  MeshAttributes attributes = 0;
  mesh->GetAttributes(attributes);
  IFXMesh* target = mesh;
  U32 newMesh = 0;
  if (MeshLayerCount(attributes) < params->textureLayer + 1) {
    const IFXRESULT result = CopyWithLayers(*mesh, *params, params->textureLayer + 1, target);
    if (IFXFAILURE(result)) return result;
    newMesh = 1;
  }
  MeshLayerRecord* record = params->layerRecord;
  // An unbound record adopts the target, and a record bound to the input mesh follows it to the
  // copy. A record bound to some other mesh keeps it, and the test below then skips the save.
  if (record != nullptr && (record->mesh == nullptr || (newMesh && record->mesh == mesh))) record->mesh = target;
  IFXRESULT result = IFX_SUCCESS;
  // This must come before Map, which may overwrite layer 0. The Empty test keeps a later
  // generation from replacing the saved original with generated coordinates.
  if (record != nullptr && target == record->mesh && record->savedCoordinates.Empty()) {
    result = SaveFirstLayer(*target, *record);
  }
  if (IFXSUCCESS(result) && NeedsMapping(params, newMesh)) {
    result = Map(target, params);
    // The count moves on only after a successful mapping. CacheDiffers compares against it, so
    // growth that could not be mapped is still reported next time.
    if (IFXSUCCESS(result) && record != nullptr) record->vertexCount = target->GetNumVertices();
  }
  *out = target;
  return result;
}

namespace uv_mapping {

MeshFactory& SharedMeshFactory() {
  static MeshFactory factory(0);
  return factory;
}

U32& LightCursor() {
  static U32 cursor = 0;
  return cursor;
}

U32 CacheDiffers(const UVMapParams& params, U32 newMesh, U32 mode, bool compareWrap) {
  if (newMesh) return 1;
  const MeshLayerRecord* record = params.layerRecord;
  const U32 layer = params.textureLayer;
  // The layer check also guards the record's per-layer arrays, which are indexed below.
  if (record == nullptr || layer >= MeshLayerRecord::kLayers) return 1;
  // The matrices are compared by bytes, so 0.0 and -0.0 count as different. Such a false
  // difference costs only one more generation.
  if (std::memcmp(params.textureTransform.m, record->textureTransforms[layer].m, sizeof(Matrix4x4::m)) != 0) return 1;
  if (compareWrap && std::memcmp(params.wrapTransform.m, record->wrapTransforms[layer].m, sizeof(Matrix4x4::m)) != 0) {
    return 1;
  }
  if (record->modes[layer] != mode) return 1;
  // Only growth counts: with 100 vertices recorded, 120 ask for a new mapping and 80 do not.
  if (record->mesh != nullptr && record->mesh->GetNumVertices() > record->vertexCount) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Vertices

IFXRESULT MappedVertices::Open(IFXMesh& mesh, U32 layer) {
  MeshIterator coordinates;
  if (IFXFAILURE(mesh.GetTexCoordIterator(coordinates, layer)) || coordinates.GetPointer() == nullptr) {
    return IFX_E_OUT_OF_RANGE;
  }
  MeshAttributes attributes = 0;
  mesh.GetAttributes(attributes);
  MeshIterator positions;
  MeshIterator normals;
  mesh.GetPositionIterator(positions);
  mesh.GetNormalIterator(normals);
  // The attribute bits decide whether a stream exists. A null base makes Read return a zero
  // vector, so mappings need no check of their own.
  m_positions = (attributes & kMeshPositions) ? static_cast<const U8*>(positions.GetPointer()) : nullptr;
  m_normals = (attributes & kMeshNormals) ? static_cast<const U8*>(normals.GetPointer()) : nullptr;
  m_layer = static_cast<U8*>(coordinates.GetPointer());
  // The texture layer's stride also steps through positions and normals, so all three must lie in
  // vertices of one common stride.
  m_stride = coordinates.GetStride();
  m_count = ReadableVertexCount(mesh);
  return IFX_SUCCESS;
}

Vector3 MappedVertices::Read(const U8* base, U32 vertex) const {
  if (base == nullptr) return Vector3{};
  F32 xyz[3];
  std::memcpy(xyz, base + vertex * m_stride, sizeof xyz);
  return Vector3{xyz[0], xyz[1], xyz[2]};
}

void MappedVertices::Write(U32 vertex, F32 u, F32 v) {
  const F32 uv[2] = {u, v};
  std::memcpy(m_layer + vertex * m_stride, uv, sizeof uv);
}

void TextureInverse::Apply(F32& u, F32& v) const {
  const F32* t = m_inverse.m;
  // (u, v) is taken as the point (u, v, 0, 1), with the translation in elements 12 and 13. For
  // t[0] = 2, t[4] = 0 and t[12] = 0.5, a u of 0.25 becomes 1.0. Both results are computed before
  // either is stored, since nv needs the old u.
  const F32 nu = t[0] * u + t[4] * v + t[12];
  const F32 nv = t[1] * u + t[5] * v + t[13];
  u = nu;
  v = nv;
}

Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p) {
  const Vector4 q = m.TransformVector4(Vector4{p.x, p.y, p.z, 1.0f});
  // The resulting w is dropped without a division, so the matrix is expected to be affine.
  return Vector3{q.x, q.y, q.z};
}

Vector3 TransformDirection(const Matrix4x4& m, const Vector3& d) {
  Vector3 out;
  m.RotateVector(d, out);
  return out;
}

IFXRESULT Projection::Begin(IFXMesh* mesh, const UVMapParams* params) {
  if (mesh == nullptr || params == nullptr) return IFX_E_NULL_ARGUMENT;
  if (params->source != kMapPositions && params->source != kMapNormals) return IFX_E_NOT_SUPPORTED;
  IFXRESULT result = vertices.Open(*mesh, params->textureLayer);
  if (IFXSUCCESS(result)) result = params->wrapTransform.InvertAffine(wrapInverse);
  if (IFXSUCCESS(result)) result = texture.Set(params->textureTransform);
  if (IFXFAILURE(result)) return result;
  for (U32 v = 0; v < vertices.Count(); ++v) {
    const Vector3 p = Projected(params->source, v);
    // Projected uses wrapInverse, so the inversion above must come first. The first vertex seeds
    // the box, which keeps the origin out of it unless a vertex lies there; a mesh without
    // vertices leaves the bounds as constructed.
    if (v == 0) {
      bounds.low = bounds.high = p;
      continue;
    }
    bounds.low.Set(std::fmin(bounds.low.x, p.x), std::fmin(bounds.low.y, p.y), std::fmin(bounds.low.z, p.z));
    bounds.high.Set(std::fmax(bounds.high.x, p.x), std::fmax(bounds.high.y, p.y), std::fmax(bounds.high.z, p.z));
  }
  return IFX_SUCCESS;
}

Vector3 Projection::Projected(U32 source, U32 vertex) const {
  return TransformPoint(wrapInverse, vertices.Source(source, vertex));
}

// ---------------------------------------------------------------------------
// Lights

IFXRESULT SelectLight(const UVMapParams& params, Matrix4x4& lightWorld) {
  // Lights without a resource or a world matrix are passed over like ambient ones. From cursor 1,
  // a list of spot, ambient, directional yields index 2 and moves the cursor to 3, after which the
  // next call fails.
  for (U32 i = LightCursor(); params.lights != nullptr && i < params.lightCount; ++i) {
    IFXLight* light = params.lights[i];
    IFXPtr<IFXLightResource> resource;
    if (light == nullptr || IFXFAILURE(light->GetLightResource(resource.ReceiveTyped())) || !resource) continue;
    if (resource->GetType() == kLightAmbient) continue;
    if (IFXFAILURE(light->GetWorldMatrix(&lightWorld))) continue;
    LightCursor() = i + 1;
    return IFX_SUCCESS;
  }
  return IFX_E_GENERAL;
}

IFXRESULT LightFrame::Build(const UVMapParams& params) {
  if (params.worldTransform == nullptr) return IFX_E_NULL_ARGUMENT;
  Matrix4x4 lightWorld;
  IFXRESULT result = SelectLight(params, lightWorld);
  // The cursor has already moved by now, so a light whose matrix is singular is used up even
  // though Build fails.
  if (IFXSUCCESS(result)) result = lightWorld.InvertAffine(worldToLight);
  if (IFXFAILURE(result)) return result;
  toLight.Multiply(worldToLight, *params.worldTransform);
  // A rotation has determinant 1 and a mirrored one -1, and both skip the extra normalisation. A
  // uniform scale of 2 gives 8 and turns it on.
  renormalise = std::fabs(std::fabs(toLight.CalcDeterminant3x3()) - 1.0f) > 0.001f;
  return IFX_SUCCESS;
}

Vector3 LightFrame::Turn(const Vector3& direction) const {
  Vector3 turned = TransformDirection(toLight, direction);
  if (renormalise) turned.Normalize();
  return turned;
}

IFXRESULT LightFrame::ViewDirection(const UVMapParams& params, Vector3& out) const {
  if (params.view == nullptr) return IFX_E_NULL_ARGUMENT;
  Matrix4x4 viewWorld;
  const IFXRESULT result = params.view->GetWorldMatrix(&viewWorld);
  if (IFXFAILURE(result)) return result;
  // The view looks along its own -z axis. That direction goes to world space first and then into
  // the light's frame; toLight would not fit here because it starts from model space.
  out = TransformDirection(worldToLight, TransformDirection(viewWorld, Vector3{0.0f, 0.0f, -1.0f}));
  return IFX_SUCCESS;
}

}  // namespace uv_mapping

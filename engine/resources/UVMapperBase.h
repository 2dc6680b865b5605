#pragma once
// What the seven UV mappers share: the front of Apply (a copy of the mesh
// with enough layers, the layer record's mesh and saved coordinates, then
// the mapping when the mapper says it is needed), the vertex access of a
// mapping, the inverted transforms and the light selection of the lighting
// mappers.
//
//   class CIFXUVMapperThing final : public IFXComponent<CIFXUVMapperThing, UVMapperBase> {...};

#include "IFXMesh.h"
#include "IFXUVMapper.h"
#include "Matrix4x4.h"
#include "MeshLayerRecord.h"
#include "UVMapParams.h"
#include "Vector3.h"

class UVMapperBase : public IFXUVMapper {
 public:
  IFXRESULT Apply(IFXMesh* mesh, IFXMesh** out, UVMapParams* params) override;

 protected:
  UVMapperBase() = default;
  ~UVMapperBase() = default;
};

namespace uv_mapping {

// The factory of the meshes made when the parameters bring none.
MeshFactory& SharedMeshFactory();

// The light-selection cursor of the diffuse and specular mappers: the
// position in the frame's light list where the next search starts. The
// render pass puts it back to 0 at the start of each pass.
U32& LightCursor();
inline void ResetLightSelection() { LightCursor() = 0; }

// 1 when the layer record's cache for the parameters' layer differs from
// the parameters (texture transform, wrap transform when `compareWrap`, the
// mode), the mesh has grown past the vertex count of the last generation, a
// new mesh was made, or there is no record to compare with.
U32 CacheDiffers(const UVMapParams& params, U32 newMesh, U32 mode, bool compareWrap);

// The vertices of a mesh as a mapping reads and writes them: positions and
// normals (zero when the mesh has none) and one texture layer.
class MappedVertices {
 public:
  // IFX_E_OUT_OF_RANGE when the mesh has no such layer.
  IFXRESULT Open(IFXMesh& mesh, U32 layer);
  U32 Count() const { return m_count; }
  Vector3 Position(U32 vertex) const { return Read(m_positions, vertex); }
  Vector3 Normal(U32 vertex) const { return Read(m_normals, vertex); }
  // Position or normal by UVMapSource.
  Vector3 Source(U32 source, U32 vertex) const { return source == kMapNormals ? Normal(vertex) : Position(vertex); }
  void Write(U32 vertex, F32 u, F32 v);

 private:
  Vector3 Read(const U8* base, U32 vertex) const;

  const U8* m_positions = nullptr;
  const U8* m_normals = nullptr;
  U8* m_layer = nullptr;
  U64 m_stride = 0;
  U32 m_count = 0;
};

// The inverse of a texture transform applied to (u, v).
class TextureInverse {
 public:
  // IFX_E_OUT_OF_RANGE for a singular transform.
  IFXRESULT Set(const Matrix4x4& transform) { return transform.InvertAffine(m_inverse); }
  void Apply(F32& u, F32& v) const;

 private:
  Matrix4x4 m_inverse;
};

// The box of the vectors planar, spherical and cylindrical project.
struct ProjectionBounds {
  Vector3 low;
  Vector3 high;
};

// What a projecting mapper needs before it writes: the source (positions or
// normals; another value IFX_E_NOT_SUPPORTED), the layer (IFX_E_OUT_OF_RANGE),
// both transforms inverted (IFX_E_OUT_OF_RANGE when singular) and the box of
// the source vectors taken into projection space. IFX_E_NULL_ARGUMENT.
struct Projection {
  MappedVertices vertices;
  Matrix4x4 wrapInverse;
  TextureInverse texture;
  ProjectionBounds bounds;

  IFXRESULT Begin(IFXMesh* mesh, const UVMapParams* params);
  // Vertex `vertex` in projection space.
  Vector3 Projected(U32 source, U32 vertex) const;
};

// numerator / range, or 0 for a range of exactly 0.
inline F32 RangeFactor(F32 numerator, F32 range) { return range == 0.0f ? 0.0f : numerator / range; }

// The point and the direction `m` makes of a vector (w 1 and w 0).
Vector3 TransformPoint(const Matrix4x4& m, const Vector3& p);
Vector3 TransformDirection(const Matrix4x4& m, const Vector3& d);

// The next light of the frame, from the cursor on, whose light resource is
// not ambient; the cursor moves past it. IFX_E_GENERAL (cursor unchanged)
// when none remains.
IFXRESULT SelectLight(const UVMapParams& params, Matrix4x4& lightWorld);

// The frame of the selected light for the lighting mappers: W takes model
// space into the light's frame (the light shines along -z), and directions
// W turns are normalised again when W scales.
struct LightFrame {
  Matrix4x4 toLight;     // inverse(light world) x model world
  Matrix4x4 worldToLight;  // inverse(light world)
  bool renormalise = false;

  // Selects the light and builds the frame. IFX_E_NULL_ARGUMENT (no world
  // transform), IFX_E_GENERAL (no light), IFX_E_OUT_OF_RANGE (singular).
  IFXRESULT Build(const UVMapParams& params);
  Vector3 Turn(const Vector3& direction) const;
  // The view's viewing direction carried into the light's frame. IFX_E_NULL_ARGUMENT
  // without a view.
  IFXRESULT ViewDirection(const UVMapParams& params, Vector3& out) const;
};

}  // namespace uv_mapping

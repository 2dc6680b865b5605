#pragma once
// A compiled, renderable mesh: one buffer of interleaved vertices and one of
// triangles (three U32 vertex indices each), sized once and filled through
// strided iterators. The current counts move below the allocated counts as
// the resolution changes. A plain object, not reference counted: it is made
// by a MeshFactory and deleted by the mesh group that holds it.

#include "IFXResult.h"
#include "MeshAttributes.h"
#include "StridedIterator.h"
#include "VertexLayout.h"

class MeshFactory;

class IFXMesh {
 public:
  // The code GetImplementation answers for this class.
  static constexpr U32 kImplementationCode = 7001;

  IFXMesh();
  virtual ~IFXMesh();
  IFXMesh(const IFXMesh&) = delete;
  IFXMesh& operator=(const IFXMesh&) = delete;

  virtual U32 GetNumFaces();
  virtual void SetNumFaces(U32 count);
  virtual U32 GetNumVertices();
  virtual void SetNumVertices(U32 count);
  virtual U32 GetMaxNumVertices();
  virtual U32 GetMaxNumFaces();
  // Copies the attribute word into `out` and returns `out`.
  virtual MeshAttributes& GetAttributes(MeshAttributes& out);

  // {12, face buffer}.
  virtual IFXRESULT GetFaceIterator(MeshIterator& out);
  virtual IFXRESULT GetVertexLayout(VertexLayout& out);
  // {stride, vertex buffer + the attribute's offset}. An attribute the mesh
  // lacks sits at the offset the layout gives it, over the next one present.
  virtual IFXRESULT GetPositionIterator(MeshIterator& out);
  virtual IFXRESULT GetNormalIterator(MeshIterator& out);
  virtual IFXRESULT GetDiffuseIterator(MeshIterator& out);
  // {stride, vertex buffer + texture offset + 8 x layer}. IFX_E_OUT_OF_RANGE
  // (out = {stride, null}) for a layer at or past the layer count.
  virtual IFXRESULT GetTexCoordIterator(MeshIterator& out, U32 layer);

  virtual void SetMeshFactory(MeshFactory* factory);
  virtual MeshFactory* GetMeshFactory();

  // Sizes both buffers afresh (zeroed) and sets current = allocated counts.
  // IFX_E_NO_MEMORY (all four counts 0, no buffers).
  virtual IFXRESULT Allocate(MeshAttributes attributes, U32 vertexCount, U32 faceCount);
  // Grows the capacities, keeping the contents; never shrinks, never changes
  // the current counts. IFX_E_NO_MEMORY (a grown face buffer stays grown).
  virtual IFXRESULT Resize(U32 faceCount, U32 vertexCount);
  // Copies the inclusive vertex and face ranges of `source` into the same
  // indices here, growing this mesh as needed; common attributes only when the
  // layouts differ. Always IFX_SUCCESS (skipped parts are not reported).
  virtual IFXRESULT Copy(IFXMesh* source, U32 firstVertex, U32 lastVertex, U32 firstFace, U32 lastFace);
  // Makes this mesh a copy of `source` (see the source file for the three
  // cases). IFX_E_NULL_ARGUMENT (null source, or an empty one into an empty
  // mesh), IFX_E_NOT_SUPPORTED (a source of another implementation into an
  // allocated mesh), IFX_E_NO_MEMORY.
  virtual IFXRESULT CopyMesh(IFXMesh* source);

  // Code 7001: out = this mesh. IFX_E_GENERAL (out = null) for any other code;
  // IFX_E_NULL_ARGUMENT for a null out.
  virtual IFXRESULT GetImplementation(U32 code, void** out);
  // 1 positions and normals, no texture layer; 3 positions, normals and at
  // least one layer; 2 positions and exactly one layer, no normals; else 0.
  virtual U32 GetVertexFormat();
  virtual U32 IsDiffuseSwapped();
  virtual U32 IsSpecularSwapped();
  // Exchange bytes 0 and 2 of the colour word of every allocated vertex and
  // toggle the matching flag; nothing at all on a mesh without that colour.
  virtual IFXRESULT SwapDiffuseRedBlue();
  virtual IFXRESULT SwapSpecularRedBlue();

 private:
  struct Layout {
    U8 position = 0;
    U8 unused = 0;
    U8 normal = 0;
    U8 diffuse = 0;
    U8 specular = 0;
    U8 texCoord = 0;
    U8 stride = 0;
  };

  static Layout ComputeLayout(MeshAttributes attributes);
  static U32 ComputeVertexFormat(MeshAttributes attributes);
  static IFXMesh* Own(IFXMesh* mesh);
  void SetLayoutFromAttributes();
  void FreeBuffers();
  IFXRESULT AllocateBuffers(U32 vertexCount, U32 faceCount);
  IFXRESULT GrowFaces(U32 faceCount);
  IFXRESULT GrowVertices(U32 vertexCount);
  void CopyCommonVertex(const IFXMesh& source, U32 sourceVertex, U32 vertex, MeshAttributes common);
  IFXRESULT CopyIntoEmpty(IFXMesh& source);
  IFXRESULT CopyForeignIntoEmpty(IFXMesh& source);
  void CopyAcrossLayouts(const IFXMesh& source);
  void SwapRedBlue(U8 offset);

  U32 m_numVertices = 0;
  U8* m_vertices = nullptr;
  U32 m_numFaces = 0;
  U8* m_faces = nullptr;
  U32 m_maxVertices = 0;
  U32 m_maxFaces = 0;
  MeshFactory* m_factory = nullptr;
  MeshAttributes m_attributes = 0;
  Layout m_layout;
  U32 m_vertexFormat = 0;
  U32 m_diffuseSwapped = 0;
  U32 m_specularSwapped = 0;
  // The byte sizes of the two buffers, so that no copy reads past either.
  U64 m_vertexBytes = 0;
  U64 m_faceBytes = 0;
};

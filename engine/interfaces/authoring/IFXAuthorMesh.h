#pragma once
// The editable, index-based mesh that the scene readers fill: separate arrays
// of positions, normals, colours and texture coordinates, and face records in
// which every corner holds its own index into each of them. Every array is
// made once at its full (allocated) size; its current count starts there and
// moves below and back up to it while update records replay resolutions.
//
// The element accessors check their index against the allocated count: an
// index at or past it (or a layer past the layer count, or no array at all)
// gives the address of a scratch element that reads 0 and whose contents go
// nowhere, so that a caller can never write out of bounds through them.

#include "AuthorFaceRef.h"
#include "AuthorMeshDesc.h"
#include "IFXBaseInterface.h"
#include "KitString.h"

inline constexpr IFXIID IID_IFXAuthorMesh{"0db5a482-0c72-11d4-8ed6-009027a6d7b4"};

class IFXAuthorMesh : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXAuthorMesh;

  // Discards the old contents, then makes every array the description asks for,
  // all zeroed. IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE for more than 16 colour
  // or texture-coordinate layers or an array size that does not fit;
  // IFX_E_NO_MEMORY (what was made so far stays until the next Allocate,
  // Deallocate or release).
  virtual IFXRESULT Allocate(const AuthorMeshDesc* desc) = 0;
  // Frees every array; current counts 0; the description stays. IFX_SUCCESS.
  virtual IFXRESULT Deallocate() = 0;
  // The description last given to Allocate. IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetDescriptor(AuthorMeshDesc* out) = 0;

  virtual U32 GetFaceCount() = 0;
  // IFX_E_OUT_OF_RANGE above the allocated face count (count unchanged).
  virtual IFXRESULT SetFaceCount(U32 count) = 0;
  // IFX_E_NULL_ARGUMENT; IFX_E_OUT_OF_RANGE at or past the current face count;
  // IFX_E_NOT_SET_UP without a face array.
  virtual IFXRESULT GetFace(U32 index, AuthorFaceRef* out) = 0;
  // Distinct material ids over the current faces. IFX_E_NULL_ARGUMENT;
  // IFX_E_OUT_OF_RANGE when a face's id is 1024 or more (*count untouched).
  virtual IFXRESULT GetMaterialCount(U32* count) = 0;

  virtual U32 GetPositionCount() = 0;
  // IFX_E_OUT_OF_RANGE above the allocated count.
  virtual IFXRESULT SetPositionCount(U32 count) = 0;
  // Three F32: x, y, z.
  virtual F32* GetPosition(U32 index) = 0;

  virtual U32 GetNormalCount() = 0;
  // IFX_E_OUT_OF_RANGE above the allocated count.
  virtual IFXRESULT SetNormalCount(U32 count) = 0;
  // Three F32: x, y, z.
  virtual F32* GetNormal(U32 index) = 0;

  virtual U8 GetColorLayerCount() = 0;
  // 0 for a layer past the layer count.
  virtual U32 GetColorCount(U32 layer) = 0;
  // IFX_E_OUT_OF_RANGE for a layer past the layer count or a count above the
  // layer's allocated count.
  virtual IFXRESULT SetColorCount(U32 count, U32 layer) = 0;
  // Four F32: red, green, blue, alpha.
  virtual F32* GetColor(U32 index, U32 layer) = 0;

  virtual U8 GetTexCoordLayerCount() = 0;
  // 0 for a layer past the layer count.
  virtual U32 GetTexCoordCount(U32 layer) = 0;
  // IFX_E_OUT_OF_RANGE for a layer past the layer count or a count above the
  // layer's allocated count.
  virtual IFXRESULT SetTexCoordCount(U32 count, U32 layer) = 0;
  // Two F32: u, v.
  virtual F32* GetTexCoord(U32 index, U32 layer) = 0;

  virtual U32 GetCornerDataCount() = 0;
  // IFX_E_OUT_OF_RANGE above the allocated count.
  virtual IFXRESULT SetCornerDataCount(U32 count) = 0;
  // Corner data size bytes; null for an index at or past the allocated count.
  virtual U8* GetCornerData(U32 index) = 0;

  virtual U32 GetFaceDataCount() = 0;
  // IFX_E_OUT_OF_RANGE above the allocated count.
  virtual IFXRESULT SetFaceDataCount(U32 count) = 0;
  // Face data size bytes; null for an index at or past the allocated count.
  virtual U8* GetFaceData(U32 index) = 0;

  // IFX_E_NOT_SET_UP without flags or for a position at or past the allocated
  // count.
  virtual IFXRESULT SetBaseVertex(U32 position, U8 flag) = 0;
  // 0 without flags or for a position at or past the allocated count.
  virtual U8 GetBaseVertex(U32 position) = 0;
  // Positions whose flag is non-zero.
  virtual U32 GetBaseVertexCount() = 0;

  // Replaces the position's list by `count` entries {-1, 0}. IFX_E_NOT_SET_UP
  // without weight lists; IFX_E_OUT_OF_RANGE for a position at or past the
  // allocated count; IFX_E_NO_MEMORY (the list is then empty).
  virtual IFXRESULT SetWeightCount(U32 position, U32 count) = 0;
  // IFX_E_NOT_SET_UP without weight lists; IFX_E_OUT_OF_RANGE for a position
  // or entry past its count.
  virtual IFXRESULT SetWeight(U32 position, U32 entry, I32 bone, F32 weight) = 0;
  // 0 without weight lists or for a position at or past the allocated count.
  virtual U32 GetWeightCount(U32 position) = 0;
  // Every entry of the position's list in order. IFX_E_OUT_OF_RANGE for a
  // position at or past the allocated count; IFX_E_NOT_SET_UP without weight
  // lists; IFX_E_OUT_OF_RANGE when the list holds more than `capacity`;
  // IFX_E_NULL_ARGUMENT for a null array when there is an entry to copy.
  virtual IFXRESULT CopyWeights(U32 position, U32 capacity, I32* bones, F32* weights) = 0;

  // Copies the name into `out` and returns it.
  virtual KitString& GetName(KitString& out) = 0;
  // The string assignment's result.
  virtual IFXRESULT SetName(const KitString& name) = 0;
  virtual KitString& GetSecondName(KitString& out) = 0;
  virtual IFXRESULT SetSecondName(const KitString& name) = 0;
};

/*
 * Declares the storage behind IFXAuthorMesh: a descriptor with the requested sizes, a layout for
 * the face records, a set of current counts and the attribute arrays. The count getters return the
 * current values, while the limits they can be raised to come from the arrays or the descriptor.
 * Names are separate from the mesh data, so reallocating the mesh leaves both alone.
 */
#pragma once
// The author mesh component.

#include "AuthorArray.h"
#include "AuthorFaceLayout.h"
#include "AuthorVertexWeight.h"
#include "IFXAuthorMesh.h"
#include "IFXComponent.h"

class CIFXAuthorMesh final : public IFXComponent<CIFXAuthorMesh, IFXAuthorMesh> {
 public:
  CIFXAuthorMesh() = default;

  IFXRESULT Allocate(const AuthorMeshDesc* desc) override;
  IFXRESULT Deallocate() override;
  IFXRESULT GetDescriptor(AuthorMeshDesc* out) override;

  U32 GetFaceCount() override { return m_faceCount; }
  IFXRESULT SetFaceCount(U32 count) override;
  IFXRESULT GetFace(U32 index, AuthorFaceRef* out) override;
  IFXRESULT GetMaterialCount(U32* count) override;

  U32 GetPositionCount() override { return m_positionCount; }
  IFXRESULT SetPositionCount(U32 count) override;
  F32* GetPosition(U32 index) override;

  U32 GetNormalCount() override { return m_normalCount; }
  IFXRESULT SetNormalCount(U32 count) override;
  F32* GetNormal(U32 index) override;

  U8 GetColorLayerCount() override { return m_colorLayerCount; }
  U32 GetColorCount(U32 layer) override;
  IFXRESULT SetColorCount(U32 count, U32 layer) override;
  F32* GetColor(U32 index, U32 layer) override;

  U8 GetTexCoordLayerCount() override { return m_texCoordLayerCount; }
  U32 GetTexCoordCount(U32 layer) override;
  IFXRESULT SetTexCoordCount(U32 count, U32 layer) override;
  F32* GetTexCoord(U32 index, U32 layer) override;

  U32 GetCornerDataCount() override { return m_cornerDataCount; }
  IFXRESULT SetCornerDataCount(U32 count) override;
  U8* GetCornerData(U32 index) override;

  U32 GetFaceDataCount() override { return m_faceDataCount; }
  IFXRESULT SetFaceDataCount(U32 count) override;
  U8* GetFaceData(U32 index) override;

  IFXRESULT SetBaseVertex(U32 position, U8 flag) override;
  U8 GetBaseVertex(U32 position) override;
  U32 GetBaseVertexCount() override;

  IFXRESULT SetWeightCount(U32 position, U32 count) override;
  IFXRESULT SetWeight(U32 position, U32 entry, I32 bone, F32 weight) override;
  U32 GetWeightCount(U32 position) override;
  IFXRESULT CopyWeights(U32 position, U32 capacity, I32* bones, F32* weights) override;

  KitString& GetName(KitString& out) override;
  IFXRESULT SetName(const KitString& name) override;
  KitString& GetSecondName(KitString& out) override;
  IFXRESULT SetSecondName(const KitString& name) override;

 private:
  // Groups Width floats so that one index addresses a whole position, normal, color or texture
  // coordinate.
  template <U32 Width>
  struct Element {
    F32 value[Width];
  };
  using WeightList = AuthorArray<AuthorVertexWeight>;

  IFXRESULT AllocateArrays();
  IFXRESULT AllocateLayers();
  IFXRESULT AllocateData();
  // Width is deduced from the array and may be at most 4, the size of m_unusedElement.
  template <U32 Width>
  F32* ElementAt(AuthorArray<Element<Width>>* array, U32 index);
  static IFXRESULT SetCount(U32& current, U64 allocated, U32 count);

  // Sizes as last requested. They outlive Deallocate, so on their own they do not show that memory
  // is present.
  AuthorMeshDesc m_desc;
  AuthorFaceLayout m_layout;

  // Current counts.
  U32 m_faceCount = 0;
  U32 m_positionCount = 0;
  U32 m_normalCount = 0;
  // Stays 0 until all color layers are allocated, which hides a partly built set.
  U8 m_colorLayerCount = 0;
  U32 m_colorCounts[AuthorMeshDesc::kMaxLayers] = {};
  U8 m_texCoordLayerCount = 0;
  U32 m_texCoordCounts[AuthorMeshDesc::kMaxLayers] = {};
  U32 m_cornerDataCount = 0;
  U32 m_faceDataCount = 0;

  AuthorArray<U8> m_faces;  // face count x stride bytes
  AuthorArray<Element<3>> m_positions;
  AuthorArray<Element<3>> m_normals;
  AuthorArray<Element<4>> m_colors[AuthorMeshDesc::kMaxLayers];
  AuthorArray<Element<2>> m_texCoords[AuthorMeshDesc::kMaxLayers];
  AuthorArray<U8> m_cornerData;  // count x size bytes
  AuthorArray<U8> m_faceData;    // count x size bytes
  // One list per position, allocated only if the descriptor asks for bone weights; SetWeightCount
  // sizes each list separately.
  AuthorArray<WeightList> m_weights;
  // One byte per position, where any non-zero value counts as a base vertex.
  AuthorArray<U8> m_baseVertexFlags;

  KitString m_name;
  KitString m_secondName;

  // Handed out for an element that does not exist.
  F32 m_unusedElement[4] = {};
};

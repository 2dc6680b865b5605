#pragma once
// The bones and per-vertex bone weights of a skeleton modifier, a second
// table of operations inside the same object.

#include "IFXBaseInterface.h"

struct AuthorBone;

inline constexpr IFXIID IID_IFXSkeleton{"1fc935d0-47cb-4077-80ba-9ae89070b796"};

class IFXSkeleton : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXSkeleton;

  // Creates or updates bone `index` from the record. IFX_E_ABORTED for a
  // parent or link target that names no bone.
  virtual IFXRESULT SetBoneInfo(U32 index, const AuthorBone* bone) = 0;
  // Fills the record of bone `index`. IFX_E_OUT_OF_RANGE for an index
  // outside the bones or an empty place.
  virtual IFXRESULT GetBoneInfo(U32 index, AuthorBone* bone) = 0;
  // Makes the weight store of one mesh. IFX_E_ALREADY_SET_UP when it
  // already holds vertex records.
  virtual IFXRESULT SetTotalBoneWeightCount(U32 mesh, U32 vertexCount, U32 totalWeights) = 0;
  // IFX_E_OUT_OF_RANGE for a mesh past the stores; IFX_E_NULL_ARGUMENT.
  virtual IFXRESULT GetTotalBoneWeightCount(U32 mesh, U32* totalWeights) = 0;
  // Appends one vertex's weights. IFX_E_OUT_OF_RANGE, IFX_E_ALREADY_SET_UP
  // (vertices out of order), IFX_E_WRITE_ERROR (store full).
  virtual IFXRESULT SetVertexWeights(U32 vertex, U32 mesh, U32 count, const U32* bones, const F32* weights) = 0;
  // Always IFX_SUCCESS; 0 for a vertex without weights.
  virtual IFXRESULT GetVertexWeightCount(U32 vertex, U32 mesh, U32* count) = 0;
  // IFX_E_NOT_FOUND, IFX_E_ALREADY_SET_UP (another count), IFX_E_OUT_OF_RANGE,
  // IFX_E_MISSING_DATA.
  virtual IFXRESULT GetVertexWeights(U32 vertex, U32 mesh, U32 count, U32* bones, F32* weights) = 0;
};

#pragma once
// Turns one triangle mesh into a progressive mesh: positions removed one by
// one by pair contraction, each removal recorded so that it can be undone, and
// positions, faces, normals and texture coordinates re-ordered so that the
// first k positions and the faces they carry form the mesh at k positions.
// Every Generate makes an instance that lives until ReleaseResult names it.

#include "IFXBaseInterface.h"
#include "MRMAuthorParams.h"
#include "MRMResult.h"

inline constexpr IFXIID IID_IFXMRMAuthor{"c1b47ec2-1ac8-11d4-8ed6-009027a6d7b4"};

class IFXMRMAuthor : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMRMAuthor;

  // Stops the generation in progress (from its progress callback); nothing
  // outside one. IFX_SUCCESS.
  virtual IFXRESULT Abort() = 0;
  // Generates from `mesh` (only read) under `params` (null: the defaults).
  // A null `result` only clears the author's status and succeeds. Otherwise
  // *result receives a record also when the generation fails.
  // IFX_E_GENERAL for a bad mesh or parameter record, a full instance table or
  // an aborted generation.
  virtual IFXRESULT Generate(const MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) = 0;
  // Frees the instance the record names and the record itself. IFX_E_GENERAL
  // (nothing freed) for a null or unknown record, a record of a failed
  // Generate, or when the last Generate did not complete.
  virtual IFXRESULT ReleaseResult(MRMResult* result) = 0;
};

inline constexpr IFXIID IID_IFXMRMRecordRelease{"b0dee785-1dd3-485c-9613-bf92715e36b5"};

// Lets a caller that reads a result's records in order free their updates
// behind it, so that they need not all stay until ReleaseResult: the author
// answers it beside IFXMRMAuthor.
class IFXMRMRecordRelease : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMRMRecordRelease;

  // The caller reads no update of a record below `end` again: their arrays
  // may be freed, and a record whose array is freed has no updates and a
  // null array from then on. IFX_E_GENERAL for a record ReleaseResult would
  // refuse.
  virtual IFXRESULT ReleaseUpdatesBelow(MRMResult* result, U32 end) = 0;
};

inline constexpr IFXIID IID_IFXMRMMeshHandOver{"c2b47d0c-199f-4842-96b9-94320520318b"};

// Lets a caller that has no use for its input mesh after the generation give
// it to the author, which then works on it instead of on a copy: the author
// answers it beside IFXMRMAuthor.
class IFXMRMMeshHandOver : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_IFXMRMMeshHandOver;

  // As Generate, on `mesh` itself: the author owns the mesh from the call
  // on, also when it fails, and frees it with the instance (a null `result`
  // frees it at once).
  virtual IFXRESULT GenerateFrom(MRMMesh* mesh, const MRMAuthorParams* params, MRMResult** result) = 0;
};

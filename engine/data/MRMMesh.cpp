/*
 * Creates, sizes, deep-copies and frees mesh records. A record's counts and flags drive its
 * allocation, so they have to be set before AllocateMRMMeshArrays runs; elements are filled in
 * afterwards. CopyMRMMesh follows that order and drops the half-built copy on a failure, so a
 * caller gets a complete record or null.
 */
#include "MRMMesh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Copies as many elements as both arrays hold. An array that was not allocated because its flag is
// clear has none, so callers need not test the flags again.
template <class T>
void CopyElements(AuthorArray<T>& destination, const AuthorArray<T>& source) {
  const U64 count = std::min(destination.Count(), source.Count());
  for (U64 i = 0; i < count; ++i) destination[i] = source[i];
}

IFXRESULT CopyBlock(MRMBlock& destination, const MRMBlock& source) {
  destination.count = source.count;
  destination.recordSize = source.recordSize;
  // The byte array is sized from the source's array rather than from count times recordSize.
  IFXRESULT result = destination.data.Allocate(source.data.Count());
  if (IFXSUCCESS(result)) CopyElements(destination.data, source.data);
  return result;
}

void FreeBlock(MRMBlock& block) {
  block.count = block.recordSize = 0;
  block.data.Free();
}

// Blocks whose flag is clear are skipped and stay empty in the copy, even if the source holds data
// in them. After a failure the remaining blocks are skipped too, and the first error is returned.
IFXRESULT CopyBlocks(MRMMesh& copy, const MRMMesh& source) {
  IFXRESULT result = IFX_SUCCESS;
  if (source.flags & MRMMesh::kOptionalBlock2) result = CopyBlock(copy.optionalBlock2, source.optionalBlock2);
  if (IFXSUCCESS(result) && (source.flags & MRMMesh::kVertexBlock)) {
    result = CopyBlock(copy.vertexBlock, source.vertexBlock);
  }
  if (IFXSUCCESS(result) && (source.flags & MRMMesh::kOptionalBlock4)) {
    result = CopyBlock(copy.optionalBlock4, source.optionalBlock4);
  }
  if (source.flags & MRMMesh::kThreeWords) std::memcpy(copy.threeWords, source.threeWords, sizeof copy.threeWords);
  return result;
}

}  // namespace

MRMMesh* NewMRMMesh() {
  std::unique_ptr<MRMMesh> mesh(new (std::nothrow) MRMMesh());
  // A record whose name got no buffer is unusable; returning here lets the unique_ptr delete it.
  if (mesh != nullptr && !mesh->name.HasBuffer()) return nullptr;
  return mesh.release();
}

// Each step runs only while the earlier ones succeeded, so the result is that of the first
// failure. The attribute arrays have no counts of their own and run parallel to the faces and
// entries.
IFXRESULT AllocateMRMMeshArrays(MRMMesh& mesh, bool withMaterials) {
  IFXRESULT result = mesh.positions.Allocate(mesh.positionCount);
  if (IFXSUCCESS(result)) result = mesh.faces.Allocate(mesh.faceCount);
  if (IFXSUCCESS(result)) result = mesh.entries.Allocate(mesh.entryCount);
  if (IFXSUCCESS(result)) result = mesh.texCoords.Allocate(mesh.texCoordCount);
  if (IFXSUCCESS(result)) result = mesh.normals.Allocate(mesh.normalCount);
  if (IFXSUCCESS(result) && withMaterials) result = mesh.materials.Allocate(mesh.materialCount);
  if (IFXSUCCESS(result) && (mesh.flags & MRMMesh::kFaceAttributes)) {
    result = mesh.faceAttributes.Allocate(mesh.faceCount);
  }
  if (IFXSUCCESS(result) && (mesh.flags & MRMMesh::kEntryAttributes)) {
    result = mesh.entryAttributes.Allocate(mesh.entryCount);
  }
  return result;
}

MRMMesh* CopyMRMMesh(const MRMMesh* source) {
  if (source == nullptr) return nullptr;
  MRMMesh* copy = NewMRMMesh();
  if (copy == nullptr) return nullptr;
  IFXRESULT result = copy->name.Assign(&source->name);
  if (result == IFX_E_NULL_ARGUMENT) result = IFX_SUCCESS;  // a source without a name gives none
  // The copy's arrays are sized from these counts, not from the source's arrays: with 100
  // positions in an array of 250, the copy holds just the 100.
  copy->positionCount = source->positionCount;
  copy->faceCount = source->faceCount;
  copy->entryCount = source->entryCount;
  copy->materialCount = source->materialCount;
  copy->texCoordCount = source->texCoordCount;
  copy->normalCount = source->normalCount;
  copy->flags = source->flags;
  if (IFXSUCCESS(result)) result = AllocateMRMMeshArrays(*copy, true);
  if (IFXSUCCESS(result)) result = CopyBlocks(*copy, *source);
  if (IFXFAILURE(result)) {
    // Deleting the whole record also releases whatever arrays and blocks were already made.
    DestroyMRMMesh(copy, false);
    return nullptr;
  }
  CopyElements(copy->positions, source->positions);
  CopyElements(copy->faces, source->faces);
  CopyElements(copy->entries, source->entries);
  CopyElements(copy->texCoords, source->texCoords);
  CopyElements(copy->normals, source->normals);
  CopyElements(copy->faceAttributes, source->faceAttributes);
  CopyElements(copy->entryAttributes, source->entryAttributes);
  CopyElements(copy->materials, source->materials);
  return copy;
}

void DestroyMRMMesh(MRMMesh* mesh, bool keepRecord) {
  if (mesh == nullptr) return;
  if (!keepRecord) {
    delete mesh;
    return;
  }
  // The emptied record stays usable. Its flags and three words keep their values, so a later
  // AllocateMRMMeshArrays still goes by the old flags unless the caller changes them.
  mesh->name.Clear();
  mesh->positionCount = mesh->faceCount = mesh->entryCount = 0;
  mesh->materialCount = mesh->texCoordCount = mesh->normalCount = 0;
  FreeBlock(mesh->optionalBlock2);
  FreeBlock(mesh->optionalBlock4);
  FreeBlock(mesh->vertexBlock);
  mesh->positions.Free();
  mesh->faces.Free();
  mesh->entries.Free();
  mesh->texCoords.Free();
  mesh->normals.Free();
  mesh->faceAttributes.Free();
  mesh->entryAttributes.Free();
  mesh->materials.Free();
}

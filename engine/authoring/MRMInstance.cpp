/*
 * Builds an MRMInstance around a mesh, either copied from the caller's or handed over, with a face
 * map and a vertex map whose entries all start at -1; a failed step yields null.
 */
#include "MRMInstance.h"

#include <algorithm>
#include <memory>
#include <new>

MRMInstance* MRMInstance::Create(const MRMMesh& source) {
  std::unique_ptr<MRMMesh> copy(CopyMRMMesh(&source));
  return copy ? Adopt(std::move(copy)) : nullptr;
}

MRMInstance* MRMInstance::Adopt(std::unique_ptr<MRMMesh> mesh) {
  if (mesh == nullptr) return nullptr;
  std::unique_ptr<MRMInstance> instance(new (std::nothrow) MRMInstance());
  if (instance == nullptr) return nullptr;
  instance->mesh = mesh.release();
  // A mesh without faces or positions still gets maps of one entry.
  if (IFXFAILURE(instance->faceMap.Allocate(std::max<U64>(instance->mesh->faceCount, 1))) ||
      IFXFAILURE(instance->vertexMap.Allocate(std::max<U64>(instance->mesh->positionCount, 1)))) {
    return nullptr;
  }
  std::fill(instance->faceMap.begin(), instance->faceMap.end(), -1);
  std::fill(instance->vertexMap.begin(), instance->vertexMap.end(), -1);
  return instance.release();
}

/*
 * Tears down an owning share once; a group that serves as both input and output is destroyed a
 * single time.
 */
#include "MeshShare.h"

#include "IFXMeshGroup.h"
#include "PairListTableArray.h"

void MeshShare::ReleaseMesh() {
  if (!ownsObjects) return;
  if (outputGroup != inputGroup) DestroyMeshGroup(outputGroup);
  DestroyMeshGroup(inputGroup);
  delete vertexMap;
  inputGroup = outputGroup = currentGroup = nullptr;
  vertexMap = nullptr;
  input.SetMeshGroup(nullptr);
  output.SetMeshGroup(nullptr);
  ownsObjects = false;
}

// FBXConverter: meshes.

#include <cstdio>

#include "FBXConverter.h"
#include "KFbxNode.h"

IFXRESULT FBXConverter::ConvertMesh(KFbxNode& node) {
  std::printf("Geometry %s\n", CutName(node.ObjectName()).c_str());
  PrintFailureLine();
  return IFX_E_NOT_SUPPORTED;
}

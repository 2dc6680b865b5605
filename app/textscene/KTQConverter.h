#pragma once
// Reads a KTQ scene file and builds its scene: ktqfile { version { token }
// exporttime { token } } and then the elements light, camera, group and
// model. A model carries its skeleton, its meshes with their materials and
// TGA textures, and its animation keys. Lines on standard output:
// "KTQConverter ", one line per node, "Mesh <count>" per mesh group, failure
// lines, "Compiling... ".

#include <string>
#include <vector>

#include "ConverterProgram.h"
#include "TextSceneReader.h"

class IFXShaderLitTexture;

class KTQConverter final : public TextSceneReader {
 public:
  KTQConverter();

 private:
  // A material of the mesh being read.
  struct MeshMaterial {
    U32 shader = 0;          // shader palette index
    bool used = false;       // some face uses it
    I32 modelMaterial = -1;  // its place in the model's shader list
  };

  IFXRESULT ReadHeader() override;
  IFXRESULT ReadElements() override;

  bool HasFaceNormals(U32) const override { return true; }
  bool HasFaceTexCoords(U32 texCoordCount) const override { return texCoordCount != 0; }
  bool NormalizesNormals() const override { return false; }
  bool ClampsWeights() const override { return false; }
  void MeshGroupMade(U32 count) override;
  IFXRESULT ReadMeshHead() override;
  IFXRESULT FaceMaterial(I32 value, U32& material) override;
  IFXRESULT ReadWeightItems(I32& bone, F32& weight) override;
  IFXRESULT SkeletonMade(U32 count) override;
  IFXRESULT BoneNamed(const std::string& name) override;
  IFXRESULT ReadBoneTail() override;

  IFXRESULT ReadLight();
  IFXRESULT ReadCamera();
  IFXRESULT ReadModel();
  IFXRESULT ReadModelKeys(const std::string& modelName, IFXModelResource* resource);
  IFXRESULT ReadMaterial();
  IFXRESULT ReadTexmap(U32 unit, U32 shaderIndex, IFXShaderLitTexture* shader);
  IFXRESULT ReadTexture(U32 unit, U32 shaderIndex, IFXShaderLitTexture* shader);

  std::string m_modelName;                      // the model being read
  IFXPtr<IFXMotionResource> m_skeletonMotion;   // its skeleton's motion
  U32 m_boneTrack = 0;                          // the track of the bone being read
  std::vector<MeshMaterial> m_meshMaterials;    // of the mesh being read
  std::vector<U32> m_modelShaders;              // of the model being read
};

// main's run for KTQ input: one converter with the command line's options.
IFXRESULT RunKTQConversion(const Conversion& conversion);

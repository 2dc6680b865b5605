#pragma once
// Reads a BRX scene file and builds its scene: brxfile { token token } and
// then the elements light, camera, group, model, texture, material,
// geometry and motion, each where the elements it names were given before.
// Lines on standard output: "BRXConverter", one line per element, failure
// lines, "Compiling... ".

#include <string>
#include <vector>

#include "ConverterProgram.h"
#include "TextSceneReader.h"

class BRXConverter final : public TextSceneReader {
 public:
  BRXConverter();

 private:
  IFXRESULT ReadHeader() override;
  IFXRESULT ReadElements() override;

  bool HasFaceNormals(U32 texCoordCount) const override { return texCoordCount != 0; }
  bool HasFaceTexCoords(U32) const override { return true; }
  bool NormalizesNormals() const override { return true; }
  bool ClampsWeights() const override { return true; }
  void MeshGroupMade(U32) override { m_materialOffset = 0; }
  IFXRESULT FaceMaterial(I32 value, U32& material) override;
  void FaceMaterialsRead() override;
  IFXRESULT ReadWeightItems(I32& bone, F32& weight) override;

  IFXRESULT ReadLight();
  IFXRESULT ReadCamera();
  IFXRESULT ReadModel();
  IFXRESULT ReadModelMaterials(std::vector<U32>& shaders);
  IFXRESULT ReadTexture();
  IFXRESULT ReadMaterial();
  IFXRESULT ReadGeometry();
  IFXRESULT ReadMotion();
  IFXRESULT ReadTrack(IFXMotionResource& motion, U32 track);

  // What a mesh's facematerials values are offset by: the largest value of
  // the mesh before it in the mesh group.
  I32 m_materialOffset = 0;
  I32 m_largestMaterial = 0;  // of the current mesh's facematerials
};

// main's run for BRX input: one converter with the command line's options.
IFXRESULT RunBRXConversion(const Conversion& conversion);

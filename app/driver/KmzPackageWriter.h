#pragma once
// The KMZ writer as the builder's KMZ road drives it. The writer itself
// lives with the KML reader, above the builder, so the program plugs it in
// (SetKmzPackageWriterMaker); until then the KMZ road answers
// IFX_E_NOT_SUPPORTED. Each step returns a result code; the road stops at
// the first failure and returns it.

#include <memory>
#include <string>

#include "IFXDataTypes.h"
#include "IFXResult.h"

class IFXPalette;

class KmzPackageWriter {
 public:
  virtual ~KmzPackageWriter() = default;

  // -Y, -U, -T, -N of the conversion.
  virtual void SetOptions(bool yUp, double unitScale, double latitude, double longitude) = 0;
  // Called in this order by the builder, with its palettes (no reference
  // handed over).
  virtual IFXRESULT Begin(const std::string& outputPath) = 0;
  virtual IFXRESULT WriteImages(IFXPalette* textures) = 0;
  virtual IFXRESULT SetMaterialPalette(IFXPalette* materials) = 0;
  virtual IFXRESULT WriteMaterials(IFXPalette* shaders) = 0;
  virtual IFXRESULT WriteGeometries(IFXPalette* models) = 0;
  virtual IFXRESULT WriteVisualScene(IFXPalette* nodes) = 0;
  virtual IFXRESULT Finish(const std::string& outputPath) = 0;
};

using KmzPackageWriterMaker = std::unique_ptr<KmzPackageWriter> (*)();

// Plugs the maker in (null unplugs it); the program does this once.
void SetKmzPackageWriterMaker(KmzPackageWriterMaker maker);
KmzPackageWriterMaker GetKmzPackageWriterMaker();

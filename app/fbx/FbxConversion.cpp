/*
 * Each conversion builds its own local FBXConverter and copies the options into it before Run,
 * whose result goes back unchanged; the check for a reader needs no converter and takes a negative
 * index as none.
 */
#include "FbxConversion.h"

#include "FBXConverter.h"
#include "FbxPluginRegistry.h"

void ApplyFbxOptions(const ConverterOptions& options, FBXConverter& converter) {
  converter.sampleRate = options.sampleRate;
  converter.swapWinding = options.swapWinding;
  converter.creaseAngle = options.creaseAngle;
  ApplyBuilderOptions(options, converter.builder);
}

IFXRESULT RunFbxConversion(const Conversion& conversion) {
  FBXConverter converter;
  ApplyFbxOptions(conversion.options, converter);
  return converter.Run(conversion.input, conversion.output);
}

bool GeneralImporterReads(const std::string& path) {
  return FbxPluginRegistry().ReaderIndexForFileName(path) >= 0;
}

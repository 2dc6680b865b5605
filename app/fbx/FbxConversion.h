#pragma once
// The general importer as the program runs it.

#include "ConverterProgram.h"
#include "IFXResult.h"

class FBXConverter;

// -M, -F and -A into the converter, the builder's six options into its
// builder.
void ApplyFbxOptions(const ConverterOptions& options, FBXConverter& converter);
// Converts the conversion's input with those options.
IFXRESULT RunFbxConversion(const Conversion& conversion);
// Whether the general importer reads a file of that name (by its extension).
bool GeneralImporterReads(const std::string& path);

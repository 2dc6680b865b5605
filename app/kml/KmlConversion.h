#pragma once
// The KML reader as the program runs it: a KML document, or the "doc.kml"
// of an unpacked KMZ archive.

#include "ConverterProgram.h"
#include "IFXResult.h"

// Converts the KML document named by the conversion's input.
IFXRESULT RunKmlConversion(const Conversion& conversion);
// Converts an unpacked archive's "doc.kml" (the conversion's input): the
// folder it lies in is the archive, and nothing outside it is opened.
IFXRESULT RunKmzConversion(const Conversion& conversion);

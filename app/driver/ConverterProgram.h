#pragma once
// The program around the converters: reads the command line (or
// "loader.cfg" beside the program), picks a converter by the input's
// extension, unpacks a KMZ input into the run's scratch folder, runs the
// converter once and turns its result into the exit code. Lines for the user
// go to standard error ("-h", "-help" and "--help" alone print the usage on
// standard output); converters print their own lines. Switch values that
// would write a wrong file are refused before anything is read.

#include <cstddef>
#include <span>
#include <string>

#include "CommandLine.h"
#include "IFXResult.h"

// One conversion: absolute input and output paths and the switch values.
struct Conversion {
  std::string input;
  std::string output;
  ConverterOptions options;
};

// Runs one converter on the conversion; its result (negative on failure).
using ConverterRun = IFXRESULT (*)(const Conversion& conversion);

struct ConverterSlot {
  const char* extension;    // three upper-case characters
  const char* converter;    // what runs
  ConverterRun run;
  bool unpacksKmz = false;  // a KMZ archive: its "doc.kml" is converted
  // The general importer's slot: whether it reads a file of that name (so
  // that a run without -e can point to the switch).
  bool (*reads)(const std::string& path) = nullptr;
};

struct ConverterTable {
  std::span<const ConverterSlot> byExtension;
  ConverterSlot generalImport;  // every other extension, with -e
};

// The longest path the program takes, in characters.
inline constexpr std::size_t kMaxPathLength = 2047;

// The whole program for `arguments` (the program path first): 0 when the
// conversion succeeded, -1 otherwise (no input, no converter, an input that
// cannot be read, an output that is the input file itself, a failed
// conversion). The current folder is the same afterwards, the scratch folder
// is gone and the component registry freed.
int RunConverterProgram(std::span<const char* const> arguments, const ConverterTable& table);

#pragma once
// The names the builder gives the entries it adds to one palette, so that
// entries that share a name, or have none, all stay: a name the palette
// already holds (other than its default entry's, which refuses new
// entries further on) becomes the first free "<name>-2", "<name>-3", ...,
// and an empty name the first free "<Stem>-1", "<Stem>-2", ... (stems such
// as "Node"), each with one line on the problem-line channel. A lookup by a
// name that was asked for finds the entry made last under it, where the
// palette's own lookup would find the first.

#include <string>
#include <unordered_map>

#include "IFXResult.h"

class IFXPalette;

class PaletteNames {
 public:
  // `kind` names an entry in the lines ("node"); `stem` starts the names of
  // entries without one ("Node").
  PaletteNames(const char* kind, const char* stem) : m_kind(kind), m_stem(stem) {}

  // The name for an entry asked for as `wanted` (as the palette keeps
  // names: up to a zero byte). IFX_E_OUT_OF_RANGE for a name longer than
  // the engine's strings hold; the palette's failures.
  IFXRESULT Give(IFXPalette& palette, const std::string& wanted, std::string& given);
  // The entry asked for as `wanted` was made under `given`.
  void Took(const std::string& wanted, const std::string& given);
  // The name to look up for `wanted`: the name given last for it, else
  // `wanted` itself.
  const std::string& Resolve(const std::string& wanted) const;

 private:
  const char* m_kind;
  const char* m_stem;
  // By name folded to lower case: the name given last, and the next suffix
  // to try (those below it are taken, and palettes only grow while a scene
  // is built).
  std::unordered_map<std::string, std::string> m_given;
  std::unordered_map<std::string, unsigned> m_nextSuffix;
};

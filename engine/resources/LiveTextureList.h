#pragma once
// The process-wide list of textures a render layer has uploaded, whose usage
// the texture manager balances. Entries are not reference-counted: an object
// removes itself before it goes away. Order is kept; an object may be listed
// more than once.

#include "IFXDataTypes.h"

class IFXTextureUsage;

namespace LiveTextureList {

// Appends at the end. False when the list cannot grow.
bool Append(IFXTextureUsage* texture);
// Removes the first occurrence, keeping the others' order; nothing when absent.
void Remove(IFXTextureUsage* texture);
U32 Count();
// The entry at `index`; null at or past Count().
IFXTextureUsage* At(U32 index);

}  // namespace LiveTextureList

#pragma once
// The meshes of the primitive shapes: the plane grid, the cylinder's swept
// side and caps, their collection into a mesh group and the turn of the
// finished shape by its orientation code. Each build puts its part mesh into
// the shape's slot for the side of the surface it builds, so that a failed
// build can free what it made.

#include "PrimitiveShape.h"

namespace primitive_meshes {

// The plane grid of one side (facing 1 inside, anything else outside).
// IFX_E_OUT_OF_RANGE for fewer than 2 vertices along a side or counts past
// 32 bits, IFX_E_NULL_ARGUMENT without a mesh factory, IFX_E_NO_MEMORY.
IFXRESULT BuildPlane(PrimitiveShape& shape, U32 facing);
// The cylinder's profiles and its side, top cap and bottom cap (each cap
// when it is on; the bottom cap with the facing inverted) for one side.
// IFX_E_OUT_OF_RANGE for no segments or counts past 32 bits,
// IFX_E_NULL_ARGUMENT without a mesh factory, IFX_E_NO_MEMORY.
IFXRESULT BuildCylinder(PrimitiveShape& shape, U32 facing);
// The parts in slot order (outside side, top cap, bottom cap, then the
// inside ones) into a new group the shape points at; the slots are emptied.
// IFX_E_NO_MEMORY (the parts stay in their slots).
IFXRESULT CollectParts(PrimitiveShape& shape);
// Deletes the parts left in the slots.
void FreeParts(PrimitiveShape& shape);
// Turns every position and normal of the group by the orientation code of
// the shape's kind (codes above 3 turn as 0).
void Reorient(IFXMeshGroup& group, U32 kind, U32 orientation);

}  // namespace primitive_meshes

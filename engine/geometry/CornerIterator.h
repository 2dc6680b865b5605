#pragma once
// A cursor on one face corner of a mesh adjacency that steps across the edge
// opposite the corner to the next face of its ring.

#include "MeshAdjacency.h"

class CornerIterator {
 public:
  // Stands on (mesh, face, corner) with that mesh's records loaded.
  void Begin(MeshAdjacency* adjacency, U32 mesh, U32 face, U32 corner);
  // Loads the records of the current mesh again (after the mesh changed).
  void RefreshFace();
  // Steps to the linked face and corner; true when that changed the mesh. A
  // cursor off the records stays where it is.
  bool MoveAcross();

  U32 GetMesh() const { return m_mesh; }
  U32 GetFace() const { return m_face; }
  U32 GetCorner() const { return m_corner; }
  // The current face's record; null when the cursor is off the records.
  AdjacencyFaceRecord* GetFaceRecord() const;

 private:
  MeshAdjacency* m_adjacency = nullptr;
  U32 m_mesh = 0;
  U32 m_face = 0;
  U32 m_corner = 0;
  AdjacencyFaceRecord* m_records = nullptr;
  U32 m_recordCount = 0;
};

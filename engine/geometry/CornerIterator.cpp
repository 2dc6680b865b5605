/*
 * Steps a cursor from face to face through a mesh adjacency, keeping the current mesh's record
 * pointer and count so that a move inside that mesh needs no new lookup.
 */
#include "CornerIterator.h"

void CornerIterator::Begin(MeshAdjacency* adjacency, U32 mesh, U32 face, U32 corner) {
  m_adjacency = adjacency;
  m_mesh = mesh;
  m_face = face;
  m_corner = corner;
  RefreshFace();
}

void CornerIterator::RefreshFace() {
  m_records = m_adjacency ? m_adjacency->GetFaceRecords(m_mesh) : nullptr;
  m_recordCount = m_adjacency ? m_adjacency->GetFaceCount(m_mesh) : 0;
}

AdjacencyFaceRecord* CornerIterator::GetFaceRecord() const {
  return m_face < m_recordCount && m_corner < 3 ? m_records + m_face : nullptr;
}

bool CornerIterator::MoveAcross() {
  const AdjacencyFaceRecord* record = GetFaceRecord();
  if (record == nullptr) return false;
  // The corner indexes all three reads, so it is overwritten last.
  const U32 mesh = record->neighborMesh[m_corner];
  m_face = record->neighborFace[m_corner];
  m_corner = record->cornerFlags[m_corner] & kAdjacencyCornerMask;
  if (mesh == m_mesh) return false;
  m_mesh = mesh;
  RefreshFace();
  return true;
}

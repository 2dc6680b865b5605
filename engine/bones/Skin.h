#pragma once
// The part of a character that binds mesh vertices to bones. It keeps the
// weights twice: an editable list of records (one per vertex and bone) and one
// packed block per mesh that deformation reads; it converts between the two,
// and each frame it blends every weighted vertex's reference position and
// normal through its bones' skinning matrices into the output meshes.
//
// A skin is shared by a character and its copies, each with its own pose, so
// the operations that read bones take the character whose bones to use.

#include <vector>

#include "HooksVector.h"
#include "IFXResult.h"
#include "SharedRef.h"
#include "SkinWeight.h"
#include "VertexLists.h"
#include "VertexWeightBlock.h"

class Character;
class MeshAdapter;
struct JointPointIndex;

// The editable weight records. Their storage comes from MemoryHooks, so the
// operations that add records report IFX_E_NO_MEMORY.
using SkinWeights = HooksVector<SkinWeight>;

class Skin : public SharedCount {
 public:
  static constexpr U32 kInverseLengths = 200;
  // A record weight below this is dropped by FilterWeights.
  static constexpr F32 kSmallestWeight = 0.001f;

  Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  SkinWeights& Weights() { return m_weights; }
  std::vector<VertexWeightBlock>& PackedWeights() { return m_packed; }
  // Index of each mesh's first record after Sort, and a last entry holding
  // the record count.
  const std::vector<I32>& MeshStarts() const { return m_meshStarts; }
  const std::vector<SkinMatrix>& Palette() const { return m_palette; }
  // For every vertex of the input meshes, the other vertices at its place:
  // the other render copies of its author vertex and the vertices found
  // within the overlap tolerance.
  DuplicateLists& Duplicates() { return m_duplicates; }
  const DuplicateLists& Duplicates() const { return m_duplicates; }

  MeshAdapter* GetInputAdapter() const { return m_input; }
  MeshAdapter* GetOutputAdapter() const { return m_output; }
  void SetAdapters(MeshAdapter* input, MeshAdapter* output) {
    m_input = input;
    m_output = output;
  }
  // Entry k of the inverse-length table: 1 / sqrt(k / 189), entry 0 = 0.
  F32 InverseLength(U32 k) const { return m_inverseLength[k]; }

  // Orders the records by mesh, then vertex, then bone index descending (a
  // stable sort), and rebuilds the mesh-start table.
  void Sort();
  // Sorts, returns the bones to their reference pose with fresh global
  // transforms, and copies each record's reference position and normal from
  // the input meshes (records with a bad mesh, vertex or bone keep theirs).
  void CacheVertices(Character& character);
  // Merges records of one vertex and bone, then drops records with a mesh,
  // vertex or bone outside the character's meshes and bones or a weight below
  // kSmallestWeight (order not kept). IFX_E_NO_MEMORY (records unchanged).
  IFXRESULT FilterWeights(const Character& character);
  // Per mesh and vertex of the adapter, the indices of the records of that
  // vertex, in increasing order. IFX_E_NO_MEMORY, IFX_E_OUT_OF_RANGE.
  IFXRESULT BuildWeightLists(MeshAdapter& adapter, WeightLists& lists) const;

  // One block per input mesh from the sorted records. IFX_E_NO_MEMORY (or
  // IFX_E_OUT_OF_RANGE) when a block cannot be sized: that block stays empty.
  IFXRESULT PackWeights();
  // Records from the packed blocks; groups whose mesh or vertex lies outside
  // the input meshes are skipped. IFX_E_NO_MEMORY (the records read so far
  // stay).
  IFXRESULT UnpackWeights();
  // The reference position and normal of one vertex of the input meshes.
  // IFX_E_OUT_OF_RANGE for a mesh or vertex outside them.
  IFXRESULT CaptureVertex(U32 mesh, U32 vertex, Vector3& position, Vector3& normal);

  // Blends the packed vertices through the character's bones into the output
  // meshes (up to the current vertex count with `currentCount`, else every
  // allocated vertex), then with `renormalise` rescales every current normal
  // to about unit length by table.
  void Deform(Character& character, bool renormalise, bool currentCount);

  // Fits every bone's joints (Character order: parents first), caching the
  // vertices first when asked; reports "Calc Joints n%" every fifth bone.
  // IFX_E_NO_MEMORY (the joints fitted so far stay).
  IFXRESULT CalcJoints(Character& character, bool cacheFirst, bool includeEndJoints);
  // The points the joints are fitted to: the records' positions, or without
  // records the packed groups' positions, by bone. IFX_E_NO_MEMORY.
  IFXRESULT BuildJointPoints(const Character& character, JointPointIndex& out) const;
  // Splits the weights of bones with links among the parent, the links and
  // the bone, by where each vertex lies along the connector.
  // IFX_E_NO_MEMORY (the records split so far stay).
  IFXRESULT DeriveLinkWeights(Character& character);

  // Automatic weighting. Each operation reads the input meshes; every one
  // that allocates answers IFX_E_NO_MEMORY when it cannot.
  //
  // Measures every vertex against the bones (each bone, or with
  // `keepExisting` only the bones of the vertex's records) as tapered
  // capsules along the bone and along its connector, records each bone's
  // closest vertex, and without `keepExisting` gives every vertex one record
  // of weight 1 for its nearest bone (replacing all records); with it every
  // record gets its distance in word 4. `scaled` measures against the joint
  // radii (skipping bones with weighting disabled), else with radius 1.
  IFXRESULT AssignWeights(Character& character, bool scaled, bool keepExisting);
  // The neighbour graph of the adapter's meshes: each vertex's face
  // neighbours, the vertices facing its edges, and its duplicates.
  IFXRESULT BuildNeighbours(MeshAdapter& adapter, NeighbourLists& lists) const;
  // One flood over the records connected through the neighbour graph (see
  // the source). `seed` is a record index.
  IFXRESULT FloodWeights(const NeighbourLists& neighbours, const WeightLists& lists, bool pick, U32 seed, I32 bone);
  // Gives every connected region of weights one bone: regions cut off from
  // their bone's closest vertex take the bone of the region around them, or
  // of their nearest record. Records left without a bone are dropped.
  IFXRESULT RemoveRogueWeights(Character& character);
  // `passes` passes that move weight between neighbouring vertices whose
  // weights for a bone differ by more than their distance allows, the last
  // pass equalising coincident vertices; then each vertex's weights are
  // normalised. Reports "Smooth Weights n%" per pass.
  IFXRESULT SmoothWeights(Character& character, U32 passes, F32 amount, F32 toleranceScale, F32 toleranceRange);

 private:
  void BuildPalette(Character& character);
  void BlendMesh(U32 mesh, bool currentCount);
  void RenormaliseNormals();
  IFXRESULT PackMesh(U32 mesh, U32 first, U32 end);

  std::vector<VertexWeightBlock> m_packed;
  SkinWeights m_weights;
  std::vector<I32> m_meshStarts;
  std::vector<SkinMatrix> m_palette;
  DuplicateLists m_duplicates;
  MeshAdapter* m_input = nullptr;
  MeshAdapter* m_output = nullptr;
  F32 m_inverseLength[kInverseLengths];
};

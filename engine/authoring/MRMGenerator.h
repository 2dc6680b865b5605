#pragma once
// Orders a mesh's positions for progressive refinement by pair contraction.
// Set-up builds a graph of one vertex per input position, one face per usable
// input face and one pair per face edge, gives every pair a quadric-error cost
// and queues it; each step then contracts the cheapest pair whose contraction
// folds no face (or, after as many postponements as there are queued pairs,
// the cheapest one at all). The removed vertex's faces move to the survivor,
// which keeps its position. The recorder hears of every contraction.
//
// One generation runs at a time in the process: a few counters are shared by
// every generation (MRMSharedState), and the cost table's cursor runs on.

#include "AuthorArray.h"
#include "MRMAuthorParams.h"
#include "MRMFace.h"
#include "MRMMesh.h"
#include "MRMRecorder.h"
#include "MRMVertex.h"
#include "PairQueue.h"
#include "PairRegistry.h"

class MRMGenerator {
 public:
  // Costs that push a pair to the back of the queue.
  static constexpr F32 kInvalidCost = 8.5070587e37f;    // 2^126 - 2^102
  static constexpr F32 kProtectedCost = 1.7014117e38f;  // 2^127 - 2^103

  // A face is left out of the graph when its area is not above the smaller of
  // kSkipArea and kPrecisionArea x D^2 (D the diagonal of the positions' box):
  // only faces degenerate at the float precision of the mesh's extent go, so
  // a finely tessellated model of any unit keeps its faces. A contraction that
  // leaves a moved face below kDegenerateArea is refused; in a mesh with faces
  // not above kSkipArea, the limit of such a face shrinks with its own area.
  // The two absolute areas are scaled by min(1, D^2) for models smaller than
  // one unit. A mesh without small faces is treated as it always was.
  static constexpr F64 kSkipArea = 25.0 / 2097152.0;            // 25 x 2^-21 = 1.1920929e-5
  static constexpr F64 kPrecisionArea = 1.0 / 1099511627776.0;  // 2^-40
  static constexpr F64 kDegenerateArea = 1e-6;

  // Works on `mesh` (the recorder may rewrite its corners); `recorder` may be
  // null, and then nothing is recorded.
  MRMGenerator(MRMMesh& mesh, MRMRecorder* recorder);
  MRMGenerator(const MRMGenerator&) = delete;
  MRMGenerator& operator=(const MRMGenerator&) = delete;

  // Builds, costs and queues the graph under the parameters (null: the
  // defaults). False when stopped or out of memory.
  bool SetUp(const MRMAuthorParams* params);
  // One step: a contraction, or a postponed invalid pair. False at the end
  // (queue empty), when stopped from the progress callback, or after a
  // failure.
  bool Step();
  // Steps to the end; then the recorder finishes. True when the generation
  // completed, false when it was stopped or failed.
  bool Run();
  // Frees the graph, the queue and the scratch (the recorder's finish calls
  // it when it needs the graph no more): counts read 0 afterwards.
  void ReleaseGraph();
  // Stops the generation at its next look at the stop flag (the progress
  // callback is where this can be called from).
  void Abort() { m_stop = 1; }
  bool StopRequested() const { return m_stop != 0; }

  // The pair joining a and b: the existing one, else a new one (first a,
  // second b) in both vertices' pair sets. MRMPair::kNone when out of memory.
  U32 CreatePair(U32 a, U32 b);
  // A new face on the three edges, in each edge's face set.
  U32 CreateFace(U32 edge0, U32 edge1, U32 edge2, U32 faceIndex);

  // The faces of a vertex: the union of its pairs' face sets, in the order
  // they first appear. False when out of memory.
  bool CollectFaces(U32 vertex, MRMFaceList& faces);
  // The corners of a face that has all its edges, from its edges.
  void Corners(U32 face, U32 corners[3]) const;

  U32 VertexCount() const { return m_vertexCount; }
  const MRMVertex& Vertex(U32 vertex) const { return m_vertices[vertex]; }
  const MRMVertexCost& VertexCost(U32 vertex) const { return m_costs[vertex]; }
  U32 FaceCount() const { return m_faceCount; }
  const MRMFace& Face(U32 face) const { return m_faces[face]; }
  U32 PairCount() const { return m_registry.Count(); }
  const MRMPair& Pair(U32 pair) const { return m_registry[pair]; }
  const MRMMesh& Mesh() const { return m_mesh; }
  U32 QueueCount() const { return m_queue.Count(); }
  U32 ContractionCount() const { return m_contractions; }
  bool MetricSwitched() const { return m_switched; }
  bool Failed() const { return m_failed; }

  // The parameters as set-up read them.
  F32 DistanceThreshold() const { return m_distanceThreshold; }
  I32 VirtualPairMode() const { return m_virtualPairMode; }
  void (*ProgressCallback() const)(I32) { return m_callback; }
  U32 CallbackPeriod() const { return m_callbackPeriod; }
  I32 MetricSwitchCount() const { return m_switchCount; }

  // The areas of this generation's input (D the diagonal of the positions'
  // bounding box): faces not above the skip area are left out; a moved face
  // below the degenerate area is refused, and (when the mesh has small faces)
  // one not above the small-face area only below the same share of its own.
  F64 SkipAreaThreshold() const { return m_skipArea; }
  F64 DegenerateAreaThreshold() const { return m_degenerateArea; }
  F64 SmallFaceArea() const { return m_smallFaceArea; }
  bool HasSmallFaces() const { return m_hasSmallFaces; }

  // What the steps did, for tests and measurements.
  struct Statistics {
    U64 pops = 0;
    U64 postponed = 0;         // invalid pops put back
    U64 postponedCached = 0;   // of those, answered from the pair's memory
    U64 forced = 0;            // invalid pops contracted all the same
  };
  const Statistics& Stats() const { return m_stats; }

 private:
  // Set-up.
  void ReadParameters(const MRMAuthorParams* params);
  bool CreateVertices();
  void ProtectVertices(const MRMAuthorParams* params);
  bool CreateFaces();
  bool PrepareMaterialAreas();
  bool CostAndQueuePairs();

  // Graph upkeep.
  U32 NextStamp();
  U32 CollectFacesMarked(U32 vertex, MRMFaceList& faces);
  U32 FindPair(U32 a, U32 b);
  bool CreateVirtualPairs();
  void RemoveMarked(MRMFaceList& list, U32 stamp, const MRMPairFaceSet& faces);
  bool Link(U32 pair, U32 vertex);
  void UnlinkFromVertex(U32 pair, U32 vertex);
  void UnlinkFace(U32 face, U32 edge);
  bool HasFaces(U32 vertex) const;
  void CornersFromEdges(U32 face, U32 corners[3]) const;

  // Contraction.
  bool GatherMoved(U32 pair);
  bool IsInvalid(U32 pair, bool& movedReady);
  bool FoldsOrDegenerates(U32 face, U32 survivor, U32 removed) const;
  bool Degenerates(F32 area, const Vector3 before[3]) const;
  void Raise(MRMPair& pair);
  void BumpVersions(U32 pair);
  bool Contract(U32 pair);
  bool MergeFrom(U32 survivor, U32 removed);
  void Absorb(U32 survivor, U32 removed);
  void ApplyLooseVertexRule(MRMPair& pair, bool survivorHasFaces, U32 survivor);
  bool RecordBase(U32 vertex);
  void PrefetchAhead(U32 stage) const;

  // Costs.
  Vector3 EvaluationPoint(U32 vertex) const;
  MRMPlane FacePlane(U32 face) const;
  void MarkBorder(U32 vertex);
  bool ComputeQuadric(U32 vertex);
  void AddBorderQuadric(U32 pair, MRMQuadric& quadric);
  bool HasFaceRecords() const;
  U32 MaterialId(U32 face) const;
  bool HasTexCoords() const;
  bool SameTexCoord(U32 faceA, U32 cornerA, U32 faceB, U32 cornerB) const;
  bool TexCoordsContinuous(U32 pair) const;
  void Classify(U32 pair);
  void InitCost(U32 pair);
  void PrepareQuadric(U32 pair);
  void ComputeCost(U32 pair);
  F32 FaceArea(U32 face);
  F32 MovedFaceArea(U32 face, U32 vertex, const Vector3& to) const;
  void MaterialAreaCost(U32 pair, F32 e1, F32 e2);
  void RebuildQueue();

  bool Fail();

  MRMMesh& m_mesh;
  MRMRecorder* m_recorder;

  // Parameters.
  F32 m_distanceThreshold = -1.0f;
  I32 m_virtualPairMode = 0;
  I32 m_stop = 0;
  void (*m_callback)(I32) = nullptr;
  U32 m_callbackPeriod = 1000;
  I32 m_normalMode = 1;
  F32 m_creaseAngle = 75.0f;
  F32* m_errorOutput = nullptr;
  I32 m_switchCount = -1;

  F64 m_skipArea = 0.0;
  F64 m_degenerateArea = 0.0;
  F64 m_smallFaceArea = 0.0;
  bool m_hasSmallFaces = false;  // a face kept at set-up is not above m_smallFaceArea

  PairQueue m_queue;
  PairRegistry m_registry;
  AuthorArray<MRMVertex> m_vertices;
  AuthorArray<MRMVertexCost> m_costs;  // per vertex, beside m_vertices
  U32 m_vertexCount = 0;
  AuthorArray<MRMFace> m_faces;
  U32 m_faceCount = 0;
  U32 m_contractions = 0;
  U32 m_heldVertex = MRMPair::kNone;  // the survivor whose pairs wait to be requeued
  U32 m_ahead = MRMPair::kNone;       // the pair likely to be popped next

  // The material-area cost: a dense rank per material id in ascending id
  // order, per input face its material's rank, and the two sums per rank.
  bool m_switched = false;
  AuthorArray<U32> m_faceMaterialRank;
  AuthorArray<F32> m_faceAreas;  // per graph face its cached area, -1 when stale
  AuthorArray<F32> m_areaBefore;
  AuthorArray<F32> m_areaAfter;
  AuthorArray<U32> m_materialStamp;
  AuthorArray<U32> m_materialsMet;

  // Scratch.
  MRMQuadric m_scratchQuadric;
  MRMFaceList m_moved;  // the moved faces of the pair under test
  MRMFaceList m_listA;
  MRMFaceList m_listB;
  U32 m_stamp = 0;
  U32 m_mergeStamp = 0;
  U32 m_materialStampValue = 0;
  bool m_failed = false;
  Statistics m_stats;
};

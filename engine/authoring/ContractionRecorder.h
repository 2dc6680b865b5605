#pragma once
// Writes down every contraction of the generator as a record with the corner
// updates that undo it, keeps normals and texture coordinates consistent on
// the way, and at the end re-orders the instance's mesh copy into progressive
// order and replays the records so that the mesh is at full resolution.
//
// Contractions (Record, FinishRecord):
//   - the moved faces' corners go from the removed vertex to the survivor;
//   - a moved face borrows, at its new corner, the survivor's texture
//     coordinate from a collapsing face of its material whose coordinate at
//     the removed vertex equals its own;
//   - in normal mode 1 the faces around the survivor and around each
//     neighbour are regrouped into smooth fans split at the crease angle, and
//     each group's corners take the mesh normal nearest to its average.
// Every corner change is an update (face, kind, value after, value before):
// kinds 1-3 position, 4-6 normal, 7-9 texture-coordinate index of corner 0-2.

#include <array>

#include "MRMGenerator.h"
#include "MRMInstance.h"
#include "MRMRecorder.h"
#include "NormalLookupGrid.h"

class ContractionRecorder : public MRMRecorder {
 public:
  static constexpr U32 kFanSize = 200;  // faces regrouped around one vertex
  static constexpr U32 kFirstCapacity = 5000;
  static constexpr U32 kCoarsen = 0;
  static constexpr U32 kRefine = 1;

  explicit ContractionRecorder(MRMInstance& instance);
  ~ContractionRecorder() override = default;
  ContractionRecorder(const ContractionRecorder&) = delete;
  ContractionRecorder& operator=(const ContractionRecorder&) = delete;

  bool Initialize(MRMGenerator& generator, const MRMRecorderSettings& settings) override;
  bool Record(U32 survivor, U32 removed, const MRMPairFaceSet& collapsing, const MRMFaceList& moved) override;
  bool FinishRecord(U32 survivor, const MRMFaceList& moved) override;
  bool Finish() override;
  bool FinishNormals() override;

  // Applies one record to the mesh: its updates' values before the
  // contraction (refine) or after it (coarsen), then its counts.
  static void ApplyRecord(MRMMesh& mesh, const ContractionRecord& record, U32 direction);
  // Applies records forward or backward until the mesh has `target`
  // positions (forward at most to the header's record count).
  static void ApplyRecords(const ContractionRecordHeader& header, MRMMesh& mesh, U32 target);

  // The capacity the update buffer is said to have (neighbour regrouping
  // stops on it): 5000, raised to 3 x moved faces + 200 whenever below.
  U64 UpdateCapacity() const { return m_capacity; }
  F32 CreaseCosine() const { return m_creaseCosine; }
  NormalLookupGrid& Grid() { return m_grid; }

 protected:
  // The first `limit` faces of a vertex in the generator's order, and how
  // many faces it has. Tests replace them with the plain forms.
  virtual bool FirstFaces(U32 vertex, MRMFaceList& faces, U32 limit);
  virtual U32 FaceCount(U32 vertex);
  // The mesh's normal nearest to a direction (the grid's answer).
  virtual U32 NearestNormal(const Vector3& direction);
  // Regroups the faces around a vertex; false when out of memory.
  virtual bool RegroupNormals(U32 vertex);
  // Gives the face's corner at `position` the normal index `normal`, with an
  // update when it changes (`written` 1). False when out of memory.
  bool SetCornerNormal(U32 inputFace, U32 position, U32 normal, U32& written);
  bool UpdateNeighbourNormals(U32 survivor, const MRMFaceList& moved);
  // Asks for the records of a vertex's fan: level 0 its pairs, 1 its faces.
  void PrefetchFan(U32 vertex, U32 level) const;
  // The per-vertex face counts and face normals (made at the first record).
  bool PrepareCounts();
  // Frees what only the contractions need.
  void ReleaseUpkeep();

  MRMGenerator* Generator() { return m_generator; }
  MRMMesh& Mesh() { return m_mesh; }

 private:
  struct FanEntry {
    I32 face = -1;  // input face index; -1 when the face has no usable normal
    Vector3 normal;
    U8 mark = 0;
    U8 corner = 0;  // the regrouped vertex's corner in the face
  };
  // Per generator face: its input index, corners and unit normal, kept until
  // a contraction moves it, and the last gathering that met it (so that
  // regrouping reads one record per face).
  struct FaceNormal {
    static constexpr U32 kStateBits = 2;
    static constexpr U32 kStateMask = 3;
    // States: not known, a usable normal, none (degenerate), and moved by a
    // contraction since it was known (its input index still holds).
    static constexpr U32 kUnknown = 0;
    static constexpr U32 kUsable = 1;
    static constexpr U32 kNone = 2;
    static constexpr U32 kMoved = 3;
    Vector3 normal;
    U32 faceIndex = 0;
    U32 corners[3] = {};
    U32 mark = 0;  // stamp << 2 | state

    U32 State() const { return mark & kStateMask; }
    void SetState(U32 state) { mark = (mark & ~kStateMask) | state; }
    U32 Stamp() const { return mark >> kStateBits; }
    void SetStamp(U32 stamp) { mark = (stamp << kStateBits) | State(); }
  };
  static constexpr U32 kStampLimit = 1u << (32 - FaceNormal::kStateBits);

  bool HasFaceRecords() const;
  bool HasTexCoords() const;
  bool HasNormals() const;
  bool Push(I32 face, I32 kind, I32 after, I32 before);
  void PrefetchFaces(const MRMPairFaceSet& collapsing, const MRMFaceList& moved) const;
  void RecordPositionUpdates(U32 survivor, U32 removed, const MRMFaceList& moved);
  F32 DistanceToFacePlane(const Vector3& point, U32 inputFace) const;
  bool RecordTexCoordUpdates(const MRMPairFaceSet& collapsing, const MRMFaceList& moved, U32 survivor,
                             U32 removed);
  bool SameTexCoord(U32 a, U32 b) const;
  const FaceNormal& NormalOf(U32 graphFace);
  bool SetNormalAt(U32 inputFace, U32 corner, U32 normal);
  static constexpr U32 kSmallFan = 12;
  bool OrderFan(U32 count);
  void OrderSmallFan(U32 count);

  bool ReorderPositionsAndFaces(U32 n, U32 m);
  bool ConvertRecords(U32 n);
  bool ReorderIndices(bool normals, bool texCoords);
  bool ReorderVertexBlock(U32 n);

  MRMInstance& m_instance;
  MRMMesh& m_mesh;
  MRMGenerator* m_generator = nullptr;
  I32 m_normalMode = 1;
  F32 m_creaseCosine = 0.0f;
  F32* m_errorOutput = nullptr;
  bool m_normalUpkeep = false;

  U32 m_recordsMade = 0;
  U32 m_facesRecorded = 0;
  U32 m_nextSlot = 0;
  ContractionRecord* m_current = nullptr;

  U64 m_capacity = kFirstCapacity;
  U64 m_updateCount = 0;  // the current record's

  NormalLookupGrid m_grid;
  std::array<FanEntry, kFanSize> m_fan{};
  std::array<FanEntry, kFanSize> m_sorted{};
  // Scratch of the fan order.
  struct FanKey {
    U32 corner;
    U32 entry;
  };
  std::array<FanKey, 2 * kFanSize> m_keys{};
  std::array<U32, kFanSize> m_others[2]{};  // per usable entry, its face's other corners
  std::array<U8, kFanSize> m_otherCount{};
  std::array<U32, kFanSize + 1> m_adjacencyStart{};
  std::array<U32, kFanSize> m_adjacencyFill{};
  std::array<bool, kFanSize> m_placed{};
  AuthorArray<U32> m_adjacency;
  MRMFaceList m_faces;
  MRMFaceList m_neighbours;
  AuthorArray<U32> m_liveFaces;      // per vertex, its faces in the graph
  AuthorArray<U32> m_neighbourMark;  // per vertex, the record that listed it
  AuthorArray<FaceNormal> m_faceNormals;
  U32 m_stamp = 0;
  bool m_countsReady = false;
};

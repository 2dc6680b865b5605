#pragma once
// The neighbour links of a CLOD mesh as a reader of the file rebuilds them,
// independent of the engine's adjacency: every corner of every face read so
// far names the next face (mesh, face, corner) around the edge opposite it.
// A new face arrives with its record as it stood before its step; going up a
// step exchanges the links of the step's update records, then takes every
// face the step added into the rings through its entry corner.

#include <cstdint>
#include <string>
#include <vector>

namespace clod_test {

struct FaceCorner {
  std::uint32_t mesh = 0, face = 0, corner = 0;
  bool operator==(const FaceCorner&) const = default;
};

// A face's adjacency record: per corner its link and a byte whose low two
// bits are the linked corner, and the face byte (bits 0-1 the entry corner,
// 3 for none; bit 2 the twin mark).
struct FaceRecord {
  std::uint32_t neighborMesh[3] = {0, 0, 0};
  std::uint32_t neighborFace[3] = {0, 0, 0};
  std::uint8_t cornerFlags[3] = {0, 0, 0};
  std::uint8_t faceFlags = 0;
};

// An update record: the links of corners a and b trade places.
struct DecodedUpdate {
  std::uint32_t aMesh, aFace, aCorner, bMesh, bFace, bCorner;
};

class ClodFaceLinks {
 public:
  explicit ClodFaceLinks(std::uint32_t meshes) : m_records(meshes), m_linked(meshes, 0) {}

  // The next face of `mesh`, as the file gives its record.
  void Add(std::uint32_t mesh, const FaceRecord& record);

  // The (mesh, face) reached from `start` after `steps` moves along the
  // links; "" or why the walk cannot be followed.
  std::string Walk(FaceCorner start, std::uint32_t steps, FaceCorner& reached) const;

  // Takes the links up over the step just read: the update records of the
  // resolution it started from trade their links, then the faces it added
  // join their rings; "" or why they cannot.
  std::string Raise(const std::vector<DecodedUpdate>& updates);

 private:
  const FaceRecord* Record(const FaceCorner& at) const;
  FaceCorner Link(const FaceCorner& at) const;
  void SetLink(const FaceCorner& at, const FaceCorner& to);
  std::string Predecessor(const FaceCorner& of, FaceCorner& found) const;
  std::string Join(std::uint32_t mesh, std::uint32_t face);

  std::vector<std::vector<FaceRecord>> m_records;  // per mesh, per face read
  std::vector<std::size_t> m_linked;               // per mesh, the faces already taken into rings
  std::size_t m_faces = 0;
};

}  // namespace clod_test

#include "ClodFaceLinks.h"

namespace clod_test {

namespace {

constexpr std::uint32_t kNext[3] = {1, 2, 0};
constexpr std::uint32_t kPrevious[3] = {2, 0, 1};
constexpr std::uint8_t kCornerBits = 3;
constexpr std::uint32_t kNoEntry = 3;
constexpr std::uint8_t kTwinMark = 4;
constexpr std::uint32_t kLongestWalk = 4;  // a writer looks no further

}  // namespace

void ClodFaceLinks::Add(std::uint32_t mesh, const FaceRecord& record) {
  m_records[mesh].push_back(record);
  ++m_faces;
}

std::string ClodFaceLinks::Walk(FaceCorner start, std::uint32_t steps, FaceCorner& reached) const {
  if (Record(start) == nullptr) return "a walk from a face not read";
  if (steps > kLongestWalk) return "a walk longer than a writer makes";
  FaceCorner at = start;
  for (std::uint32_t s = 0; s < steps; ++s) {
    if (Record(at) == nullptr) return "a walk passes a face not read";
    at = Link(at);
  }
  reached = at;
  return "";
}

std::string ClodFaceLinks::Raise(const std::vector<DecodedUpdate>& updates) {
  for (const DecodedUpdate& u : updates) {
    const FaceCorner a{u.aMesh, u.aFace, u.aCorner}, b{u.bMesh, u.bFace, u.bCorner};
    if (Record(a) == nullptr || Record(b) == nullptr) return "an update record names a face not read";
    const FaceCorner toA = Link(a), toB = Link(b);
    SetLink(a, toB);
    SetLink(b, toA);
  }
  // Later meshes first, each mesh's new faces in order, as the rings were
  // taken apart in the opposite order.
  for (std::size_t m = m_records.size(); m-- > 0;) {
    for (std::size_t f = m_linked[m]; f < m_records[m].size(); ++f) {
      const std::string fault = Join(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(f));
      if (!fault.empty()) return fault;
    }
    m_linked[m] = m_records[m].size();
  }
  return "";
}

const FaceRecord* ClodFaceLinks::Record(const FaceCorner& at) const {
  if (at.mesh >= m_records.size() || at.face >= m_records[at.mesh].size() || at.corner > 2) return nullptr;
  return &m_records[at.mesh][at.face];
}

// `at` must name a corner of a face read.
FaceCorner ClodFaceLinks::Link(const FaceCorner& at) const {
  const FaceRecord& record = m_records[at.mesh][at.face];
  return {record.neighborMesh[at.corner], record.neighborFace[at.corner],
          static_cast<std::uint32_t>(record.cornerFlags[at.corner] & kCornerBits)};
}

// The corner's other flag bits stay with it.
void ClodFaceLinks::SetLink(const FaceCorner& at, const FaceCorner& to) {
  FaceRecord& record = m_records[at.mesh][at.face];
  record.neighborMesh[at.corner] = to.mesh;
  record.neighborFace[at.corner] = to.face;
  record.cornerFlags[at.corner] =
      static_cast<std::uint8_t>((record.cornerFlags[at.corner] & ~kCornerBits) | to.corner);
}

// The corner whose link names `of`, found by going round its ring.
std::string ClodFaceLinks::Predecessor(const FaceCorner& of, FaceCorner& found) const {
  FaceCorner at = of;
  for (std::size_t n = 0; n <= 3 * m_faces; ++n) {
    if (Record(at) == nullptr) return "a ring passes a face not read";
    const FaceCorner next = Link(at);
    if (next == of) {
      found = at;
      return "";
    }
    at = next;
  }
  return "a ring does not close";
}

// Puts a face back into the rings of the two edges beside its entry corner;
// its own links already name the faces it goes before.
std::string ClodFaceLinks::Join(std::uint32_t mesh, std::uint32_t face) {
  const std::uint8_t flags = m_records[mesh][face].faceFlags;
  const std::uint32_t entry = flags & kCornerBits;
  if (entry == kNoEntry) return "";
  const FaceCorner next{mesh, face, kNext[entry]}, previous{mesh, face, kPrevious[entry]};
  const FaceCorner s1 = Link(next), s2 = Link(previous);
  const bool s1Self = s1.mesh == mesh && s1.face == face, s2Self = s2.mesh == mesh && s2.face == face;
  FaceCorner p1, p2;
  std::string fault;
  if ((flags & kTwinMark) != 0 || (!s1Self && !s2Self)) {
    fault = Predecessor(s1, p1);
    if (fault.empty()) fault = Predecessor(s2, p2);
    if (!fault.empty()) return fault;
    const bool twin = (flags & kTwinMark) != 0;
    SetLink(p1, twin ? next : previous);
    SetLink(p2, twin ? previous : next);
  } else if (s1Self != s2Self) {
    const FaceCorner& other = s1Self ? s2 : s1;
    FaceCorner p;
    fault = Predecessor(other, p);
    if (fault.empty()) SetLink(p, s1Self ? previous : next);
  }
  return fault;
}

}  // namespace clod_test

// The progressive-mesh author component: Generate and ReleaseResult with
// their checks, the instance table, Abort, and what the author accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "CIFXMRMAuthor.h"
#include "ComponentIds.h"
#include "ComponentRegistry.h"
#include "IFXAuthorMesh.h"
#include "IFXPtr.h"
#include "MRMSharedState.h"
#include "RecorderTestKit.h"

namespace cifxmrm_author_test {

namespace {

// Each test gets its own author and starts from reset shared state, so instance indices begin at 0
// and a generation does not depend on the tests before it.
class AuthorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedMRMStateForTests();
    ASSERT_EQ(IFXCreateComponent(CID_CIFXMRMAuthor, author), IFX_SUCCESS);
  }
  // The cast holds because SetUp creates author from CID_CIFXMRMAuthor. Through it the tests read
  // the state of the instance table.
  const MRMManager& Manager() { return static_cast<CIFXMRMAuthor*>(author.Get())->Manager(); }

  IFXPtr<IFXMRMAuthor> author;
};

MRMMeshPtr Triangle() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }

// What a refused or aborted Generate leaves in the record it hands out: index -1 and no arrays.
bool Empty(const MRMResult& result) {
  return result.instanceIndex == -1 && result.mesh == nullptr && result.header == nullptr &&
         result.vertexMap == nullptr && result.faceMap == nullptr;
}

TEST_F(AuthorTest, AnswersItsInterfaces) {
  IFXPtr<IFXBaseInterface> base;
  EXPECT_EQ(author->QueryInterface(IID_IFXBaseInterface, base.Receive()), IFX_SUCCESS);
  IFXPtr<IFXMRMAuthor> again;
  EXPECT_EQ(base->QueryInterface(IID_IFXMRMAuthor, again.Receive()), IFX_SUCCESS);
  // Starts out non-null, so the null found afterwards was written by the refused call.
  void* other = &other;
  EXPECT_EQ(author->QueryInterface(IID_IFXAuthorMesh, &other), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(other, nullptr);
}

TEST_F(AuthorTest, GenerateAndRelease) {
  MRMMeshPtr mesh = Triangle();
  MRMResult* result = nullptr;
  ASSERT_EQ(author->Generate(mesh.get(), nullptr, &result), IFX_SUCCESS);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->instanceIndex, 0);
  EXPECT_EQ(result->last, -1);
  EXPECT_EQ(result->header->recordCount, 3u);
  EXPECT_EQ(result->mesh->positionCount, 3u);
  EXPECT_EQ(result->vertexMap[1], 2);
  EXPECT_EQ(result->faceMap[0], 0);
  EXPECT_NE(result->mesh, mesh.get());  // the author works on its own copy
  EXPECT_EQ(mesh->faces[0].position[1], 1u);
  EXPECT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
  EXPECT_EQ(Manager().LiveInstances(), 0u);
  EXPECT_EQ(author->ReleaseResult(nullptr), IFX_E_GENERAL);
}

// What Generate accepts, each on a fresh author.
TEST_F(AuthorTest, AcceptsAndRefuses) {
  // size 0 passes no parameters at all; in the other rows it is the size the caller declares in
  // params. flags is OR-ed into the defaults, and the list and the error array are passed as null
  // when their bool is false.
  struct Case {
    const char* name;
    U32 positions;
    U32 size;
    U32 flags;
    U32 protectedCount;
    bool list;
    bool errors;
    bool accepted;
  };
  constexpr U32 kParams = sizeof(MRMAuthorParams);
  // size is accepted at 4, 56 and the full record, and refused one step outside, at 3, 57 and
  // kParams + 1. The protected list matters only with flag 0x10: then a count of 4 for 3 positions
  // is refused, 3 passes, 0 needs no list, and 2 without a list is refused, while the same 2
  // passes without the flag. Flag 0x200 demands an error array.
  const Case cases[] = {
      {"two positions", 2, 0, 0, 0, false, false, false},
      {"three positions", 3, 0, 0, 0, false, false, true},
      {"size 3", 3, 3, 0, 0, false, false, false},
      {"size 4", 3, 4, 0, 0, false, false, true},
      {"size 56", 3, 56, 0, 0, false, false, true},
      {"size 57", 3, 57, 0, 0, false, false, false},
      {"size of the record", 3, kParams, 0, 0, false, false, true},
      {"size of the record + 1", 3, kParams + 1, 0, 0, false, false, false},
      {"protected: positions + 1", 3, kParams, 0x10, 4, true, false, false},
      {"protected: as many as positions", 3, kParams, 0x10, 3, true, false, true},
      {"protected: count 0", 3, kParams, 0x10, 0, false, false, true},
      {"protected: no list", 3, kParams, 0x10, 2, false, false, false},
      {"protected list without its flag", 3, kParams, 0, 2, false, false, true},
      {"error output missing", 3, kParams, 0x200, 0, false, false, false},
      {"error output", 3, kParams, 0x200, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IFXPtr<IFXMRMAuthor> fresh;
    ASSERT_EQ(IFXCreateComponent(CID_CIFXMRMAuthor, fresh), IFX_SUCCESS);
    std::vector<Vector3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Cuts the list to two for the first case. That mesh gets no face, since corner 2 would have
    // no position.
    positions.resize(c.positions);
    MRMMeshPtr mesh = MakeMesh(positions, c.positions == 3 ? std::vector<Corners3>{{0, 1, 2}} : std::vector<Corners3>{});
    U32 list[4] = {0, 1, 2, 0};
    F32 errors[3] = {};
    MRMAuthorParams params;
    params.size = c.size;
    params.flags |= c.flags;
    params.protectedVertexCount = c.protectedCount;
    params.protectedVertices = c.list ? list : nullptr;
    params.errorOutput = c.errors ? errors : nullptr;
    MRMResult* result = nullptr;
    const IFXRESULT r = fresh->Generate(mesh.get(), c.size == 0 ? nullptr : &params, &result);
    // Even a refused Generate hands out a record, which is why it can be read here and passed to
    // ReleaseResult.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(r, c.accepted ? IFX_SUCCESS : IFX_E_GENERAL);
    EXPECT_EQ(Empty(*result), !c.accepted);
    // A refused Generate's record cannot be released; an accepted one can.
    EXPECT_EQ(fresh->ReleaseResult(result), c.accepted ? IFX_SUCCESS : IFX_E_GENERAL);
  }
}

// Refused meshes: what would let the generator or the recorder read outside
// an array or index the look-up grid with a NaN.
TEST_F(AuthorTest, RefusesUnusableMeshes) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer. All but the first change one
    // value of a mesh that is accepted as made.
    void (*spoil)(MRMMesh&);
    bool accepted;
  };
  // The mesh made below has 4 positions, 4 texture coordinates and 2 normals, so index 4, or 2 for
  // a normal, is the first one outside. 9999999 is let through although no such coordinate exists,
  // and material 1023 passes where 1024 does not.
  const Case cases[] = {
      {"as made", [](MRMMesh&) {}, true},
      {"corner outside the positions", [](MRMMesh& m) { m.faces[1].position[2] = 4; }, false},
      {"texture index outside", [](MRMMesh& m) { m.faceAttributes[0].texCoord[1] = 4; }, false},
      {"texture index 9999999", [](MRMMesh& m) { m.faceAttributes[0].texCoord[1] = 9999999; }, true},
      {"normal index outside", [](MRMMesh& m) { m.faceAttributes[1].normal[0] = 2; }, false},
      {"material 1023", [](MRMMesh& m) { m.faceAttributes[1].materialId = 1023; }, true},
      {"material 1024", [](MRMMesh& m) { m.faceAttributes[1].materialId = 1024; }, false},
      {"NaN position", [](MRMMesh& m) { m.positions[2].y = std::nanf(""); }, false},
      {"infinite position", [](MRMMesh& m) { m.positions[3].z = -INFINITY; }, false},
      {"infinite normal", [](MRMMesh& m) { m.normals[1].x = INFINITY; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    AddFaceRecords(*mesh, {0, 1}, 2, {{0, 1, 2}, {0, 2, 3}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AddNormals(*mesh, {{0, 0, 1}, {0, 0, 1}}, {{0, 0, 0}, {1, 1, 1}});
    c.spoil(*mesh);
    MRMResult* result = nullptr;
    EXPECT_EQ(author->Generate(mesh.get(), nullptr, &result), c.accepted ? IFX_SUCCESS : IFX_E_GENERAL);
    // A refused result is not released: ReleaseResult would turn it down, and the author frees the
    // record itself when it is destroyed.
    if (c.accepted) {
      EXPECT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
    }
  }
}

// The status flags describe the last Generate only.
TEST_F(AuthorTest, StatusOfTheLastGenerate) {
  MRMMeshPtr mesh = Triangle();
  MRMResult* first = nullptr;
  ASSERT_EQ(author->Generate(mesh.get(), nullptr, &first), IFX_SUCCESS);
  // A null result pointer only clears the status: nothing made, and the live
  // result cannot be released until a Generate completes.
  EXPECT_EQ(author->Generate(mesh.get(), nullptr, nullptr), IFX_SUCCESS);
  // LastIndex still names the first instance, so the release that follows is refused because of
  // the status, not because of a lost index.
  EXPECT_EQ(Manager().LastIndex(), 0);
  EXPECT_EQ(author->ReleaseResult(first), IFX_E_GENERAL);
  MRMResult* failed = nullptr;
  MRMMeshPtr two = MakeMesh({{0, 0, 0}, {1, 0, 0}}, {});
  EXPECT_EQ(author->Generate(two.get(), nullptr, &failed), IFX_E_GENERAL);
  EXPECT_EQ(author->ReleaseResult(first), IFX_E_GENERAL);
  MRMResult* second = nullptr;
  ASSERT_EQ(author->Generate(mesh.get(), nullptr, &second), IFX_SUCCESS);
  // Index 1: neither the call without a result pointer nor the refused one used up a slot.
  EXPECT_EQ(second->instanceIndex, 1);
  // One completed Generate is enough to make the older result releasable again.
  EXPECT_EQ(author->ReleaseResult(first), IFX_SUCCESS);
  EXPECT_EQ(author->ReleaseResult(second), IFX_SUCCESS);
  EXPECT_EQ(author->ReleaseResult(failed), IFX_E_GENERAL);  // index -1
  EXPECT_EQ(Manager().LiveInstances(), 0u);
}

// Indices are never reused: the 10001st Generate fails although every
// result was released.
TEST_F(AuthorTest, TenThousandInstances) {
  MRMMeshPtr mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
  // Releasing inside the loop keeps at most one instance live, so the failure afterwards comes
  // from used-up indices and not from live results. The mesh has no faces, which keeps each round
  // small.
  for (U32 i = 0; i < MRMManager::kInstanceSlots; ++i) {
    MRMResult* result = nullptr;
    ASSERT_EQ(author->Generate(mesh.get(), nullptr, &result), IFX_SUCCESS);
    ASSERT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
  }
  MRMResult* result = nullptr;
  EXPECT_EQ(author->Generate(mesh.get(), nullptr, &result), IFX_E_GENERAL);
  EXPECT_TRUE(Empty(*result));
}

// The progress callback is a plain function without a context argument, so the author to abort and
// the call count are globals. A test sets both before Generate; g_aborting does not own the
// author.
IFXMRMAuthor* g_aborting = nullptr;
U32 g_calls = 0;
void AbortAtTheSecondCall(I32) {
  if (++g_calls == 2) g_aborting->Abort();
}

// Abort from the progress callback stops the generation: IFX_E_GENERAL, and
// the instance stays in the table (it goes with the author). Outside a
// generation Abort does nothing.
TEST_F(AuthorTest, Abort) {
  EXPECT_EQ(author->Abort(), IFX_SUCCESS);
  MRMMeshPtr mesh = MakeGrid(4, 4);
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kProgressCallback | MRMAuthorParams::kCallbackPeriod;
  params.progressCallback = AbortAtTheSecondCall;
  params.callbackPeriod = 1;
  g_aborting = author.Get();
  g_calls = 0;
  MRMResult* result = nullptr;
  EXPECT_EQ(author->Generate(mesh.get(), &params, &result), IFX_E_GENERAL);
  // Exactly two calls: after the aborting one the generation makes no further call.
  EXPECT_EQ(g_calls, 2u);
  EXPECT_TRUE(Empty(*result));
  EXPECT_EQ(Manager().LiveInstances(), 1u);
  EXPECT_FALSE(Manager().Completed());
  EXPECT_EQ(author->ReleaseResult(result), IFX_E_GENERAL);

  MRMResult* next = nullptr;
  // An abort does not outlive its generation, so the next one completes. The Abort after it finds
  // nothing running and leaves the completed result releasable.
  EXPECT_EQ(author->Generate(mesh.get(), nullptr, &next), IFX_SUCCESS);
  EXPECT_EQ(author->Abort(), IFX_SUCCESS);
  EXPECT_EQ(author->ReleaseResult(next), IFX_SUCCESS);
}

// Destroying the author frees what was never released: an aborted
// generation's instance, a refused Generate's record, and a completed result
// (the sanitizers watch for leaks).
TEST_F(AuthorTest, DestroyedWithUnreleasedResults) {
  MRMMeshPtr mesh = MakeGrid(3, 3);
  MRMAuthorParams params;
  params.flags |= MRMAuthorParams::kProgressCallback;
  params.progressCallback = AbortAtTheSecondCall;
  g_aborting = author.Get();
  g_calls = 0;
  MRMResult* results[3] = {};
  EXPECT_EQ(author->Generate(mesh.get(), &params, &results[0]), IFX_E_GENERAL);
  EXPECT_EQ(author->Generate(nullptr, nullptr, &results[1]), IFX_E_GENERAL);
  EXPECT_EQ(author->Generate(mesh.get(), nullptr, &results[2]), IFX_SUCCESS);
  // The aborted and the completed generation each hold an instance; the refused one has only a
  // result record.
  EXPECT_EQ(Manager().LiveInstances(), 2u);
  // Drops the reference with everything still unreleased; the pointers in results dangle from here
  // on.
  author = nullptr;
}

// The records of a generation through the author are those of the recorder
// run directly, and the error output receives one value per record.
TEST_F(AuthorTest, SameAsTheRecorder) {
  MRMMeshPtr mesh = MakeSphere(8, 12, 9);
  // -1 marks entries that were not written, so counting the values from 0 up gives the number of
  // errors written.
  std::vector<F32> errors(mesh->positionCount, -1.0f);
  MRMAuthorParams params = ParamsWithMode(1, errors.data());
  MRMResult* result = nullptr;
  ASSERT_EQ(author->Generate(mesh.get(), &params, &result), IFX_SUCCESS);
  // Puts the shared state back to where the first run found it, so that the two runs are
  // comparable.
  ResetSharedMRMStateForTests();
  std::vector<F32> direct(mesh->positionCount, -1.0f);
  MRMAuthorParams directParams = ParamsWithMode(1, direct.data());
  RecordedGeneration run = RunRecorded(*mesh, &directParams);
  EXPECT_EQ(DumpRecords(*result->header), DumpRecords(run.instance->header));
  EXPECT_EQ(errors, direct);
  U32 written = 0;
  for (F32 e : errors) written += e >= 0.0f ? 1 : 0;
  EXPECT_EQ(written, result->header->recordCount);
  EXPECT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
}

// A mesh handed over is worked on in place and gives what a copy gives; a
// refused one is freed all the same (a leak shows under the address
// sanitizer).
TEST_F(AuthorTest, GeneratesFromAMeshHandedOver) {
  IFXPtr<IFXMRMMeshHandOver> handOver;
  ASSERT_EQ(IFXQuery(author.Get(), handOver), IFX_SUCCESS);
  MRMMeshPtr copied = MakeSphere(8, 12, 9);
  MRMResult* expected = nullptr;
  ASSERT_EQ(author->Generate(copied.get(), nullptr, &expected), IFX_SUCCESS);
  // release() gives the mesh away before the call, and GenerateFrom owns it from then on, whatever
  // it returns.
  MRMMesh* given = MakeSphere(8, 12, 9).release();
  MRMResult* result = nullptr;
  ASSERT_EQ(handOver->GenerateFrom(given, nullptr, &result), IFX_SUCCESS);
  EXPECT_EQ(result->mesh, given);
  EXPECT_EQ(DumpRecords(*result->header), DumpRecords(*expected->header));
  const MRMMesh& a = *result->mesh;
  const MRMMesh& b = *expected->mesh;
  ASSERT_EQ(a.positionCount, b.positionCount);
  ASSERT_EQ(a.faceCount, b.faceCount);
  for (U32 i = 0; i < a.positionCount; ++i) {
    // Compares bit patterns, which is stricter than ==: 0.0 and -0.0 would count as different.
    ASSERT_EQ(std::memcmp(&a.positions[i], &b.positions[i], sizeof(Vector3)), 0) << i;
    ASSERT_EQ(result->vertexMap[i], expected->vertexMap[i]) << i;
  }
  for (U32 f = 0; f < a.faceCount; ++f) {
    ASSERT_TRUE(std::equal(a.faces[f].position, a.faces[f].position + 3, b.faces[f].position)) << f;
    ASSERT_EQ(result->faceMap[f], expected->faceMap[f]) << f;
  }
  EXPECT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
  EXPECT_EQ(author->ReleaseResult(expected), IFX_SUCCESS);

  MRMMesh* tooSmall = MakeMesh({{0, 0, 0}, {1, 0, 0}}, {}).release();
  EXPECT_EQ(handOver->GenerateFrom(tooSmall, nullptr, &result), IFX_E_GENERAL);
  // Without a result pointer nothing is generated, yet the call succeeds and still takes the mesh.
  EXPECT_EQ(handOver->GenerateFrom(Triangle().release(), nullptr, nullptr), IFX_SUCCESS);
  EXPECT_EQ(Manager().LiveInstances(), 0u);
}

}  // namespace

namespace {

// The updates of a record whose array is freed are gone from the result
// (no array, count 0); the others keep theirs, and the result is released as
// ever.
TEST_F(AuthorTest, ReleasesUpdatesBehindAReader) {
  MRMMeshPtr mesh = MakeSphere(40, 60, 3);
  MRMResult* result = nullptr;
  ASSERT_EQ(author->Generate(mesh.get(), nullptr, &result), IFX_SUCCESS);
  IFXPtr<IFXMRMRecordRelease> release;
  ASSERT_EQ(IFXQuery(author.Get(), release), IFX_SUCCESS);
  const ContractionRecordHeader& header = *result->header;
  // A flat copy of each record's updates, four values per update, made while the arrays still
  // exist. Update u has its face at 4u and its beforeContraction at 4u + 3, so update 2 takes up 8
  // to 11.
  std::vector<std::vector<I32>> kept(header.recordCount);
  for (U32 r = 0; r < header.recordCount; ++r) {
    const ContractionRecord& record = header.records[r];
    for (U32 u = 0; u < record.updateCount; ++u) {
      const ContractionUpdate& update = record.updates[u];
      kept[r].insert(kept[r].end(), {update.face, update.kind, update.afterContraction, update.beforeContraction});
    }
  }
  U32 freed = 0;
  // The limit moves up 50 records at a time, as behind a reader. end = 0 comes first and must free
  // nothing, since no record index is below 0.
  for (U32 end = 0; end <= header.recordCount; end += 50) {
    ASSERT_EQ(release->ReleaseUpdatesBelow(result, end), IFX_SUCCESS);
    for (U32 r = 0; r < header.recordCount; ++r) {
      const ContractionRecord& record = header.records[r];
      // A record without updates from the start may have a null array too, so kept tells it apart
      // from a freed one. The test asks that freed arrays lie below end, not that everything below
      // end is freed at once.
      if (record.updates == nullptr && !kept[r].empty()) {
        EXPECT_LT(r, end);
        EXPECT_EQ(record.updateCount, 0u);
        // Stores r + 1, so that freeing record 0 alone is still told apart from freeing nothing.
        freed = std::max(freed, r + 1);
        continue;
      }
      ASSERT_EQ(record.updateCount * 4, kept[r].size()) << r;
      for (U32 u = 0; u < record.updateCount; ++u) {
        const ContractionUpdate& update = record.updates[u];
        ASSERT_EQ(update.face, kept[r][4 * u]) << r;
        ASSERT_EQ(update.beforeContraction, kept[r][4 * u + 3]) << r;
      }
    }
  }
  // Without this check a ReleaseUpdatesBelow that frees nothing would pass the loop above.
  EXPECT_GT(freed, 0u);
  EXPECT_EQ(release->ReleaseUpdatesBelow(nullptr, 1), IFX_E_GENERAL);
  EXPECT_EQ(author->ReleaseResult(result), IFX_SUCCESS);
  EXPECT_EQ(Manager().LiveInstances(), 0u);
}

}  // namespace

}  // namespace cifxmrm_author_test

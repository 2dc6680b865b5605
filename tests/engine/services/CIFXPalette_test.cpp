/*
 * Exercises the palette, a growable table of named entries that can each hold a reference to a
 * resource, through its interface and, where that exposes too little, the concrete class. Most
 * tests build a palette with MakePalette, fill it by name and check result codes, indices and
 * names after each change. Resources are counted objects, so a test can tell when the palette took
 * or dropped a reference. Many expected indices depend on the order of the adds and deletes before
 * them, so steps within a test cannot be reordered freely.
 */
#include "CIFXPalette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ComponentRegistry.h"
#include "MemoryHooks.h"

namespace {

inline constexpr IFXIID IID_ITestResource{"55555555-0000-0000-0000-000000000001"};

// Adds no methods of its own; it exists so that a resource answers to an identifier other than the
// base one, which the GetResourceInterface tests ask for.
class ITestResource : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_ITestResource;
};

// Counts TestResource objects constructed and not yet destroyed. Tests compare it with the value
// read at their start rather than with 0, so they do not depend on what ran before.
int g_liveResources = 0;

class TestResource final : public IFXComponent<TestResource, ITestResource> {
 public:
  TestResource() { ++g_liveResources; }
  ~TestResource() { --g_liveResources; }
};

// The returned pointer holds the only reference. Passing MakeResource().Get() straight to a call
// therefore leaves the resource alive after that statement only if the callee took a reference of
// its own.
IFXPtr<IFXBaseInterface> MakeResource() {
  IFXPtr<IFXBaseInterface> resource;
  IFXMakeComponent<TestResource>(IID_IFXBaseInterface, resource.Receive());
  return resource;
}

// A size of 0 skips Initialize and returns a palette that is not set up, which the tests of the
// not-set-up results need. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
IFXPtr<IFXPalette> MakePalette(U32 size = 10, U32 growth = 0) {
  IFXPtr<IFXPalette> palette;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXPalette, palette), IFX_SUCCESS);
  if (size) {
    EXPECT_EQ(palette->Initialize(size, growth), IFX_SUCCESS);
  }
  return palette;
}

// Gives the highest index the table has room for, free entries included, not the highest one
// named: a fresh palette of size 10 gives 10. The downcast is valid because MakePalette creates
// the object from CID_CIFXPalette.
U32 LastIndex(const IFXPtr<IFXPalette>& palette) { return static_cast<CIFXPalette*>(palette.Get())->GetLastIndex(); }

U32 AddName(IFXPalette& palette, const char* name) {
  // Starts at a value no test expects, so an add that leaves the index unwritten cannot pass for
  // entry 0.
  U32 index = 0xFFFFFFFF;
  // Demands IFX_SUCCESS exactly, so a name that is already present fails here too; tests that
  // expect IFX_W_ALREADY_PRESENT call AddByText directly.
  EXPECT_EQ(palette.AddByText(name, &index), IFX_SUCCESS) << name;
  return index;
}

std::string NameAt(IFXPalette& palette, U32 index) {
  KitString name;
  EXPECT_EQ(palette.GetName(index, &name), IFX_SUCCESS) << index;
  // Copies the characters, since the KitString they are viewed through ends with this function.
  return std::string(name.View());
}

// The named indices, walked with First and Next.
std::vector<U32> Walk(IFXPalette& palette) {
  std::vector<U32> indices;
  U32 index = 0;
  // First and Next write the index they reach into the same variable, and Next starts from it, so
  // the body must leave it alone. Any result other than IFX_SUCCESS ends the walk, not just
  // IFX_E_PALETTE_END.
  for (IFXRESULT result = palette.First(&index); result == IFX_SUCCESS; result = palette.Next(&index)) {
    indices.push_back(index);
  }
  return indices;
}

// A table of size n has n + 1 entries, because entry 0 is set aside for the default and adds start
// at 1. Growth is worked out on entries, not on the size: size 1 has 2 entries, the second add
// doubles them to 4 (last index 3), and the fourth add doubles them to 8 (last index 7).
TEST(Palette, AddsFromIndexOneAndGrowsWhenFull) {
  struct Case {
    U32 size;
    U32 growth;
    U32 adds;
    U32 lastAdded;
    U32 lastIndex;
  };
  const Case cases[] = {
      {10, 0, 10, 10, 10},  // indices 1 to 10 fill the table
      {10, 0, 11, 11, 21},  // then it doubles: 22 entries
      {10, 2, 11, 11, 12},  // or grows by the growth value
      {10, 5, 11, 11, 15},
      {1, 0, 2, 2, 3},
      {1, 0, 4, 4, 7},
  };
  for (const Case& c : cases) {
    // Names the failing row as size/growth/adds, since the checks below are the same for each row.
    SCOPED_TRACE(testing::Message() << c.size << "/" << c.growth << "/" << c.adds);
    IFXPtr<IFXPalette> palette = MakePalette(c.size, c.growth);
    EXPECT_EQ(LastIndex(palette), c.size);
    U32 index = 0;
    for (U32 i = 1; i <= c.adds; ++i) {
      index = AddName(*palette, ("entry" + std::to_string(i)).c_str());
      EXPECT_EQ(index, i);
    }
    EXPECT_EQ(index, c.lastAdded);
    EXPECT_EQ(LastIndex(palette), c.lastIndex);
    U32 count = 0;
    EXPECT_EQ(palette->GetEntryCount(&count), IFX_SUCCESS);
    EXPECT_EQ(count, c.adds);
  }
}

// The number of coming reallocations to fail; each refusal uses one up, after which reallocation
// works again.
int g_reallocationsToRefuse = 0;
void* Allocate(std::size_t size) { return std::malloc(size); }
// Returning null without touching the block mimics a failed realloc, which leaves the old block
// valid. Otherwise the block goes to std::realloc, so it has to come from the malloc family.
void* RefusingReallocate(void* block, std::size_t size) {
  if (g_reallocationsToRefuse > 0) {
    --g_reallocationsToRefuse;
    return nullptr;
  }
  return std::realloc(block, size);
}

TEST(Palette, GrowsByOneWhenTheFullGrowthIsRefusedAndFailsWhenThatIsToo) {
  // Size 2 gives three entries, so "a" and "b" take indices 1 and 2 and the next add has to grow
  // the table.
  IFXPtr<IFXPalette> palette = MakePalette(2, 0);
  AddName(*palette, "a");
  AddName(*palette, "b");
  ScopedMemoryHooks hooks(Allocate, RefusingReallocate);
  // The doubling from 3 to 6 entries is refused and the retry with one more entry succeeds, so the
  // last index becomes 3 and not 5.
  g_reallocationsToRefuse = 1;
  EXPECT_EQ(AddName(*palette, "c"), 3u);
  EXPECT_EQ(LastIndex(palette), 3u);

  // Now both the full growth and the retry by one fail. The add must leave the caller's index at
  // 77, the table at its old length and no trace of "d" among the names.
  g_reallocationsToRefuse = 2;
  U32 index = 77;
  EXPECT_EQ(palette->AddByText("d", &index), IFX_E_NO_MEMORY);
  EXPECT_EQ(index, 77u);
  EXPECT_EQ(LastIndex(palette), 3u);
  EXPECT_EQ(palette->FindByText("d", &index), IFX_E_NOT_FOUND);
  // Both refusals are used up, so the same add now succeeds; index 4 shows that the failed attempt
  // did not consume an entry.
  EXPECT_EQ(AddName(*palette, "d"), 4u);
}

TEST(Palette, NamesMatchWithoutRegardToCase) {
  IFXPtr<IFXPalette> palette = MakePalette();
  const U32 box = AddName(*palette, "box");
  U32 index = 0;
  // Adding a present name is a warning and not an error: it returns the existing entry's index,
  // and the entry keeps its first spelling, as the NameAt check shows.
  EXPECT_EQ(palette->AddByText("Box", &index), IFX_W_ALREADY_PRESENT);
  EXPECT_EQ(index, box);
  EXPECT_EQ(NameAt(*palette, box), "box");
  EXPECT_EQ(palette->FindByText("BOX", &index), IFX_SUCCESS);
  EXPECT_EQ(index, box);
  const KitString name("bOx");
  EXPECT_EQ(palette->Find(&name, &index), IFX_SUCCESS);
  EXPECT_EQ(index, box);
  // Set to 5 first, to show that a failed find overwrites the index with 0. Since 0 is also a real
  // entry, callers have to go by the result code and not by the index.
  index = 5;
  EXPECT_EQ(palette->FindByText("crate", &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(index, 0u);
  U32 count = 0;
  palette->GetEntryCount(&count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(palette->DeleteByNameText("BOX"), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByText("box", &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(palette->DeleteByNameText("box"), IFX_E_NOT_FOUND);
}

// The suffix is added even when the plain name is free, as with the first "Overlay" here. That is
// why two adds of one name both succeed instead of reporting a duplicate.
TEST(Palette, CopyNamingSuffixesEveryAddWhileItIsOn) {
  IFXPtr<IFXPalette> palette = MakePalette();
  U32 flag = 7;
  EXPECT_EQ(palette->GetCopyNaming(&flag), IFX_SUCCESS);
  EXPECT_EQ(flag, 0u);
  ASSERT_EQ(palette->EnableCopyNaming(), IFX_SUCCESS);  // counter 1
  const U32 first = AddName(*palette, "Overlay");
  const U32 second = AddName(*palette, "Overlay");
  EXPECT_EQ(NameAt(*palette, first), "Overlay-copy1");
  EXPECT_EQ(NameAt(*palette, second), "Overlay-copy2");
  U32 index = 0;
  EXPECT_EQ(palette->FindByText("overlay-COPY1", &index), IFX_SUCCESS);
  EXPECT_EQ(index, first);
  EXPECT_EQ(palette->GetCopyNaming(&flag), IFX_SUCCESS);
  EXPECT_EQ(flag, 1u);

  ASSERT_EQ(palette->DisableCopyNaming(), IFX_SUCCESS);
  // The plain name was never stored by the two suffixed adds, so this one succeeds. It is this
  // entry that makes the next add, "overlay", a duplicate.
  const U32 plain = AddName(*palette, "Overlay");
  EXPECT_EQ(NameAt(*palette, plain), "Overlay");
  EXPECT_EQ(palette->AddByText("overlay", &index), IFX_W_ALREADY_PRESENT);

  ASSERT_EQ(palette->EnableCopyNaming(), IFX_SUCCESS);  // counter 2: copy2 is taken
  EXPECT_EQ(NameAt(*palette, AddName(*palette, "Overlay")), "Overlay-copy3");
  EXPECT_EQ(palette->GetCopyNaming(nullptr), IFX_E_NULL_ARGUMENT);
}

// Free entries form a last-in, first-out list. After 3 and then 5 are deleted the list runs 5, 3,
// 6, so "g", "h" and "i" get those indices in that order.
TEST(Palette, FreedIndicesAreReusedLastFreedFirst) {
  IFXPtr<IFXPalette> palette = MakePalette();
  for (const char* name : {"a", "b", "c", "d", "e"}) AddName(*palette, name);
  ASSERT_EQ(palette->DeleteByIndex(3), IFX_SUCCESS);
  EXPECT_EQ(AddName(*palette, "f"), 3u);
  ASSERT_EQ(palette->DeleteByIndex(3), IFX_SUCCESS);
  ASSERT_EQ(palette->DeleteByIndex(5), IFX_SUCCESS);
  EXPECT_EQ(AddName(*palette, "g"), 5u);
  EXPECT_EQ(AddName(*palette, "h"), 3u);
  EXPECT_EQ(AddName(*palette, "i"), 6u);
  EXPECT_EQ(palette->DeleteByIndex(7), IFX_E_OUT_OF_RANGE);   // free
  EXPECT_EQ(palette->DeleteByIndex(11), IFX_E_OUT_OF_RANGE);  // past the last index
}

// Entry 0 is guarded by its index: the ordinary delete and SetResource refuse it whether or not it
// is named. The default operations first need a name there, and give IFX_E_OUT_OF_RANGE until it
// has one.
TEST(Palette, EntryZeroIsChangedOnlyThroughTheDefaultOperations) {
  IFXPtr<IFXPalette> palette = MakePalette();
  IFXPtr<IFXBaseInterface> resource = MakeResource();
  EXPECT_EQ(palette->DeleteByIndex(0), IFX_E_REFUSED);
  EXPECT_EQ(palette->SetResource(0, resource.Get()), IFX_E_REFUSED);
  EXPECT_EQ(palette->SetDefaultResource(resource.Get()), IFX_E_OUT_OF_RANGE);  // not named yet
  EXPECT_EQ(palette->ClearDefault(), IFX_E_OUT_OF_RANGE);

  U32 index = 9;
  ASSERT_EQ(palette->SetDefaultNameText("World", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  ASSERT_EQ(palette->SetDefaultResource(resource.Get()), IFX_SUCCESS);
  EXPECT_EQ(palette->SetResource(0, nullptr), IFX_E_REFUSED);
  EXPECT_EQ(palette->DeleteByIndex(0), IFX_E_REFUSED);
  // Deleting by name reaches the same guard, and again without regard to case, while finding entry
  // 0 by name is allowed.
  EXPECT_EQ(palette->DeleteByNameText("world"), IFX_E_REFUSED);
  EXPECT_EQ(palette->FindByText("WORLD", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Walk(*palette), std::vector<U32>{0});

  // A new default name replaces entry 0 and releases its resource.
  const KitString other("Root");
  ASSERT_EQ(palette->SetDefaultName(&other), IFX_SUCCESS);
  // A count of 1 means only the local pointer still holds the resource, so the palette's reference
  // went with the old default. The downcasts are unchecked and rely on MakeResource creating
  // nothing but TestResource.
  EXPECT_EQ(static_cast<TestResource*>(static_cast<ITestResource*>(resource.Get()))->RefCount(), 1u);
  EXPECT_EQ(palette->FindByText("world", &index), IFX_E_NOT_FOUND);
  IFXPtr<IFXBaseInterface> held;
  EXPECT_EQ(palette->GetResource(0, held.ReceiveTyped()), IFX_E_PALETTE_NO_RESOURCE);

  // Cleared, entry 0 is the next free entry and serves as an ordinary one
  // until a default name takes it back.
  const U32 a = AddName(*palette, "a");
  ASSERT_EQ(palette->ClearDefault(), IFX_SUCCESS);
  EXPECT_EQ(AddName(*palette, "ordinary"), 0u);
  // Entry 0 was taken by "ordinary", so the list goes on where it was before ClearDefault: "a" has
  // index 1 and "b" gets 2.
  EXPECT_EQ(AddName(*palette, "b"), a + 1);
  ASSERT_EQ(palette->SetDefaultName(&other), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByText("ordinary", &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(NameAt(*palette, 0), "Root");
  U32 count = 0;
  palette->GetEntryCount(&count);
  // "Root", "a" and "b" remain; "ordinary" was pushed out of entry 0 by the new default name and
  // not moved to another index.
  EXPECT_EQ(count, 3u);
}

// After ClearDefault the entry freed next points at entry 0 in the free
// list; it is still an ordinary, deletable entry, and the palette is
// destroyed without hanging, releasing every resource once.
TEST(Palette, EntriesFreedAfterClearDefaultStayDeletable) {
  const int liveBefore = g_liveResources;
  {
    IFXPtr<IFXPalette> palette = MakePalette();
    U32 index = 0;
    ASSERT_EQ(palette->SetDefaultNameText("Default", &index), IFX_SUCCESS);
    ASSERT_EQ(AddName(*palette, "a"), 1u);
    ASSERT_EQ(palette->ClearDefault(), IFX_SUCCESS);
    // Entry 1 now heads the free list with entry 0 behind it. A link of 0 must therefore be read
    // neither as the end of the list nor as a sign that entry 1 is in use or guarded.
    ASSERT_EQ(palette->DeleteByIndex(1), IFX_SUCCESS);
    ASSERT_EQ(AddName(*palette, "b"), 1u);
    // The temporary's reference ends with this statement, so from here the palette alone keeps the
    // resource alive, and the delete below has to destroy it.
    palette->SetResource(1, MakeResource().Get());
    EXPECT_EQ(palette->DeleteByIndex(1), IFX_SUCCESS);
    EXPECT_EQ(g_liveResources, liveBefore);
    EXPECT_EQ(AddName(*palette, "c"), 1u);
    EXPECT_EQ(AddName(*palette, "d"), 0u);
    EXPECT_EQ(palette->SetResource(1, MakeResource().Get()), IFX_SUCCESS);
    // The refused resource must not be kept: it dies with its temporary, and the live count stays
    // one above the start, for entry 1 alone.
    EXPECT_EQ(palette->SetResource(0, MakeResource().Get()), IFX_E_REFUSED);  // always guarded
    EXPECT_EQ(g_liveResources, liveBefore + 1);
  }
  // The palette went out of scope with the inner block, so this checks that its destructor
  // released the resource still held by entry 1.
  EXPECT_EQ(g_liveResources, liveBefore);
}

TEST(Palette, WalksNamedEntriesInIndexOrder) {
  IFXPtr<IFXPalette> palette = MakePalette(4, 0);
  U32 index = 7;
  // On a palette with nothing named, First and Last fail and also set the index to 0, unlike a
  // failed Next or Previous on a set-up palette, which leaves it as it was.
  EXPECT_EQ(palette->First(&index), IFX_E_PALETTE_END);  // nothing named
  EXPECT_EQ(index, 0u);
  index = 7;
  EXPECT_EQ(palette->Last(&index), IFX_E_PALETTE_END);
  EXPECT_EQ(index, 0u);

  for (const char* name : {"a", "b", "c", "d"}) AddName(*palette, name);
  palette->DeleteByIndex(2);
  EXPECT_EQ(Walk(*palette), (std::vector<U32>{1, 3, 4}));
  palette->SetDefaultNameText("Default", &index);
  EXPECT_EQ(Walk(*palette), (std::vector<U32>{0, 1, 3, 4}));

  // Holds a pointer to member, so that all four walking operations, which share one signature, can
  // be run from one table.
  struct Step {
    IFXRESULT (IFXPalette::*operation)(U32*);
    U32 from;
    IFXRESULT result;
    U32 to;
  };
  // Entries 0, 1, 3 and 4 are named here and 2 is free, so Next from 1 and Previous from 3 both
  // have to step over 2. First and Last ignore the index passed in.
  const Step steps[] = {
      {&IFXPalette::Next, 1, IFX_SUCCESS, 3},
      {&IFXPalette::Next, 4, IFX_E_PALETTE_END, 4},  // the last named entry: unchanged
      {&IFXPalette::Next, 9, IFX_E_PALETTE_END, 9},
      {&IFXPalette::Previous, 3, IFX_SUCCESS, 1},
      {&IFXPalette::Previous, 9, IFX_SUCCESS, 4},  // above the table: from its end
      {&IFXPalette::Previous, 0, IFX_E_PALETTE_END, 0},
      {&IFXPalette::Last, 0, IFX_SUCCESS, 4},
      {&IFXPalette::First, 3, IFX_SUCCESS, 0},
  };
  for (const Step& step : steps) {
    index = step.from;
    EXPECT_EQ((palette.Get()->*step.operation)(&index), step.result) << step.from;
    EXPECT_EQ(index, step.to) << step.from;
  }
  palette->ClearDefault();
  // Entry 1 is now the lowest named one, so Previous finds nothing below it and leaves the index
  // at 1.
  index = 1;
  EXPECT_EQ(palette->Previous(&index), IFX_E_PALETTE_END);  // entry 0 is free
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(palette->Next(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(palette->Previous(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(palette->First(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(palette->Last(nullptr), IFX_E_NULL_ARGUMENT);

  // Never initialized, so the walk has no table to go through; it reports the end rather than
  // IFX_E_NOT_SET_UP.
  IFXPtr<IFXPalette> unset = MakePalette(0);
  index = 3;
  EXPECT_EQ(unset->Next(&index), IFX_E_PALETTE_END);
  EXPECT_EQ(unset->Next(nullptr), IFX_E_PALETTE_END);  // tested before the argument
  EXPECT_EQ(unset->Previous(&index), IFX_E_PALETTE_END);
  EXPECT_EQ(index, 0u);
}

TEST(Palette, CompactMovesNamedEntriesDownAndReportsTheMap) {
  IFXPtr<IFXPalette> palette = MakePalette();
  U32 index = 0;
  palette->SetDefaultNameText("Default", &index);
  IFXPtr<IFXBaseInterface> resource = MakeResource();
  for (const char* name : {"a", "b", "c", "d", "e"}) AddName(*palette, name);
  palette->SetResource(5, resource.Get());
  // Leaves 0, 2 and 5 named, which compacting moves to 0, 1 and 2.
  for (U32 gone : {1u, 3u, 4u}) palette->DeleteByIndex(gone);

  U32* remap = nullptr;
  ASSERT_EQ(palette->Compact(&remap), IFX_SUCCESS);
  ASSERT_NE(remap, nullptr);
  // The map has one element for each index of the old table, 0 to 10, and gives the new index: old
  // 2 becomes 1 and old 5 becomes 2. Unnamed entries read 0, the same as an entry moved to 0, so
  // the map alone does not tell them apart.
  const std::vector<U32> table(remap, remap + 11);
  // The map belongs to the caller and is released with delete[].
  delete[] remap;
  EXPECT_EQ(table, (std::vector<U32>{0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LastIndex(palette), 3u);  // as many entries as were named, and one free
  EXPECT_EQ(Walk(*palette), (std::vector<U32>{0, 1, 2}));
  EXPECT_EQ(palette->FindByText("e", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(palette->FindByText("b", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 1u);
  // Lookups by name and by resource must both follow the move, or they would still answer 5, which
  // is past the new last index.
  EXPECT_EQ(palette->FindByResource(resource.Get(), &index), IFX_SUCCESS);
  EXPECT_EQ(index, 2u);
  // Takes the single spare entry, which shows that the free list was rebuilt for the shorter
  // table.
  EXPECT_EQ(AddName(*palette, "f"), 3u);
  EXPECT_EQ(palette->Compact(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(Palette, CompactWithoutNamedEntriesFailsAndChangesNothing) {
  IFXPtr<IFXPalette> palette = MakePalette(5, 0);
  AddName(*palette, "a");
  palette->DeleteByIndex(1);
  U32* remap = nullptr;
  // The failure must leave the table usable at its old length: the last index stays 5 and the next
  // add still gets the freed index 1.
  EXPECT_EQ(palette->Compact(&remap), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(remap, nullptr);
  EXPECT_EQ(LastIndex(palette), 5u);
  EXPECT_EQ(AddName(*palette, "b"), 1u);

  // With entry 0 free, the first named entry becomes entry 0.
  ASSERT_EQ(palette->Compact(&remap), IFX_SUCCESS);
  // Here 0 is a real move: "b" went from 1 to 0.
  EXPECT_EQ(remap[1], 0u);
  delete[] remap;
  EXPECT_EQ(NameAt(*palette, 0), "b");
  // Having moved into entry 0, "b" falls under the guard of that index and can no longer be
  // removed by DeleteByIndex.
  EXPECT_EQ(palette->DeleteByIndex(0), IFX_E_REFUSED);
}

TEST(Palette, ResourcesAreHeldOnceAndFoundByIdentity) {
  const int liveBefore = g_liveResources;
  IFXPtr<IFXPalette> palette = MakePalette();
  IFXPtr<IFXBaseInterface> first = MakeResource();
  const U32 a = AddName(*palette, "a");
  const U32 b = AddName(*palette, "b");
  U32 index = 0;
  EXPECT_EQ(palette->FindByResource(first.Get(), &index), IFX_E_NOT_FOUND);
  // Set on the higher index first, so that finding "a" below proves the search goes by index and
  // not by the order of setting.
  ASSERT_EQ(palette->SetResource(b, first.Get()), IFX_SUCCESS);
  ASSERT_EQ(palette->SetResource(a, first.Get()), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByResource(first.Get(), &index), IFX_SUCCESS);
  EXPECT_EQ(index, a);  // the lowest index holding it

  IFXPtr<IFXBaseInterface> out;
  ASSERT_EQ(palette->GetResource(b, out.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(out.Get(), first.Get());
  IFXPtr<ITestResource> typed;
  ASSERT_EQ(palette->GetResourceInterface(b, IID_ITestResource, typed.Receive()), IFX_SUCCESS);
  IFXPtr<IFXPalette> wrong;
  // The resource is there but does not offer the palette interface, which is reported differently
  // from an entry without a resource, IFX_E_PALETTE_NO_RESOURCE.
  EXPECT_EQ(palette->GetResourceInterface(b, IID_IFXPalette, wrong.Receive()), IFX_E_NOT_SUPPORTED);

  ASSERT_EQ(palette->SetResource(a, MakeResource().Get()), IFX_SUCCESS);  // replaces it
  EXPECT_EQ(palette->FindByResource(first.Get(), &index), IFX_SUCCESS);
  EXPECT_EQ(index, b);
  // Both pointers hold references of their own and have to let go before the count below can fall
  // to 1.
  out.Reset();
  typed.Reset();
  ASSERT_EQ(palette->DeleteByIndex(b), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByResource(first.Get(), &index), IFX_E_NOT_FOUND);
  EXPECT_EQ(static_cast<TestResource*>(static_cast<ITestResource*>(first.Get()))->RefCount(), 1u);

  const U32 c = AddName(*palette, "c");
  // Points at itself merely to be non-null, so the check after the call can see that a failure
  // clears the caller's pointer.
  void* slot = &slot;
  EXPECT_EQ(palette->GetResourceInterface(c, IID_ITestResource, &slot), IFX_E_PALETTE_NO_RESOURCE);
  EXPECT_EQ(slot, nullptr);
  IFXBaseInterface* resourceSlot = palette.Get();  // any non-null value, to see it overwritten
  EXPECT_EQ(palette->GetResource(c, &resourceSlot), IFX_E_PALETTE_NO_RESOURCE);
  EXPECT_EQ(resourceSlot, nullptr);
  first.Reset();
  // The resource that replaced the first one on "a" is held only by the palette, so the live count
  // returns to its start only if the palette releases it here.
  palette.Reset();
  EXPECT_EQ(g_liveResources, liveBefore);
}

// The length argument works both ways: in, it is the room in characters without the terminator;
// out, it is the full length of the name, even when the copy was cut short.
TEST(Palette, GetNameTextCopiesAtMostTheCallersRoom) {
  IFXPtr<IFXPalette> palette = MakePalette();
  const U32 index = AddName(*palette, "abcdef");
  U32 length = 0;
  // A null buffer asks for the length alone, so a caller can size its buffer first.
  ASSERT_EQ(palette->GetNameText(index, nullptr, &length), IFX_SUCCESS);
  EXPECT_EQ(length, 6u);
  // One more than the length, for the terminator that is written beyond the counted characters.
  std::string buffer(length + 1, 'x');
  ASSERT_EQ(palette->GetNameText(index, buffer.data(), &length), IFX_SUCCESS);
  EXPECT_STREQ(buffer.c_str(), "abcdef");

  // Filled with no terminator, so the comparison passes only if the call writes one after the
  // three characters.
  char small[4] = {'x', 'x', 'x', 'x'};
  length = 3;  // room for three characters and the terminator
  ASSERT_EQ(palette->GetNameText(index, small, &length), IFX_SUCCESS);
  EXPECT_STREQ(small, "abc");
  // 6 and not 3: a result larger than the room given tells the caller that the name was truncated.
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(palette->GetNameText(index, small, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(palette->GetNameText(index + 1, small, &length), IFX_E_OUT_OF_RANGE);
}

// A default name equal to another entry's name makes two equal keys; removing
// either entry leaves the other findable under it.
TEST(Palette, DuplicateDefaultNameKeepsTheNameIndexSound) {
  IFXPtr<IFXPalette> palette = MakePalette();
  const U32 x = AddName(*palette, "x");
  U32 index = 0;
  ASSERT_EQ(palette->SetDefaultNameText("X", &index), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByText("x", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  ASSERT_EQ(palette->DeleteByIndex(x), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByText("x", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);

  const U32 again = AddName(*palette, "y");
  ASSERT_EQ(palette->SetDefaultNameText("Y", &index), IFX_SUCCESS);
  ASSERT_EQ(palette->ClearDefault(), IFX_SUCCESS);
  EXPECT_EQ(palette->FindByText("y", &index), IFX_SUCCESS);
  EXPECT_EQ(index, again);
}

// Many rows break several rules at once, and the expected code shows which test comes first. Add
// checks the index pointer, then the name, then whether the palette is set up, while AddByText
// checks the set-up first.
TEST(Palette, ArgumentsAreTestedInOrder) {
  IFXPtr<IFXPalette> unset = MakePalette(0);
  IFXPtr<IFXPalette> set = MakePalette();
  const KitString name("n");
  // A string object that exists but has no buffer; Add must treat it like a null name.
  const KitString bufferless(nullptr);
  KitString out;
  U32 index = 0;
  IFXBaseInterface* resource = nullptr;
  struct Case {
    const char* what;
    IFXRESULT result;
    IFXRESULT expected;
  };
  // The calls run here, in row order, while the array is being filled, and the loop below only
  // compares results. The rows share two palettes, so a row that changed one would affect those
  // after it.
  const Case cases[] = {
      {"Initialize twice", set->Initialize(4, 0), IFX_E_ALREADY_SET_UP},
      {"Initialize 0", MakePalette(0)->Initialize(0, 0), IFX_E_OUT_OF_RANGE},
      {"Initialize too large", MakePalette(0)->Initialize(0xFFFFFFFFu, 0), IFX_E_OUT_OF_RANGE},
      {"Add null index", unset->Add(nullptr, nullptr), IFX_E_REFUSED},
      {"Add null name", unset->Add(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"Add unset", unset->Add(&name, &index), IFX_E_NOT_SET_UP},
      {"Add no buffer", set->Add(&bufferless, &index), IFX_E_NULL_ARGUMENT},
      {"AddByText unset", unset->AddByText(nullptr, nullptr), IFX_E_NOT_SET_UP},
      {"AddByText null", set->AddByText(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"Find null", unset->Find(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"Find unset", unset->Find(&name, &index), IFX_E_NOT_SET_UP},
      {"FindByText null index", unset->FindByText("n", nullptr), IFX_E_NULL_ARGUMENT},
      {"FindByResource unset", unset->FindByResource(nullptr, nullptr), IFX_E_NOT_SET_UP},
      {"FindByResource null", set->FindByResource(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"GetName past the table", unset->GetName(1, nullptr), IFX_E_OUT_OF_RANGE},
      {"GetName null", unset->GetName(0, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetName unset", unset->GetName(0, &out), IFX_E_NOT_SET_UP},
      {"GetName free", set->GetName(2, &out), IFX_E_OUT_OF_RANGE},
      {"GetNameText unset", unset->GetNameText(0, nullptr, nullptr), IFX_E_NOT_SET_UP},
      {"GetEntryCount null", unset->GetEntryCount(nullptr), IFX_E_NULL_ARGUMENT},
      {"GetEntryCount unset", unset->GetEntryCount(&index), IFX_E_NOT_SET_UP},
      {"DeleteByName null", unset->DeleteByName(nullptr), IFX_E_NULL_ARGUMENT},
      {"DeleteByName unset", unset->DeleteByName(&name), IFX_E_NOT_SET_UP},
      {"DeleteByNameText null", set->DeleteByNameText(nullptr), IFX_E_NULL_ARGUMENT},
      {"DeleteByIndex 0", unset->DeleteByIndex(0), IFX_E_REFUSED},
      {"DeleteByIndex unset", unset->DeleteByIndex(1), IFX_E_OUT_OF_RANGE},
      {"GetResourceInterface null", unset->GetResourceInterface(0, IID_ITestResource, nullptr),
       IFX_E_NULL_ARGUMENT},
      {"GetResource past", set->GetResource(11, nullptr), IFX_E_OUT_OF_RANGE},
      {"GetResource null", set->GetResource(2, nullptr), IFX_E_NULL_ARGUMENT},
      {"GetResource unset", unset->GetResource(0, &resource), IFX_E_NOT_SET_UP},
      {"GetResource free", set->GetResource(2, &resource), IFX_E_OUT_OF_RANGE},
      {"SetResource free", set->SetResource(2, nullptr), IFX_E_OUT_OF_RANGE},
      {"SetResource unset", unset->SetResource(1, nullptr), IFX_E_OUT_OF_RANGE},
      {"SetDefaultName null", unset->SetDefaultName(nullptr), IFX_E_NULL_ARGUMENT},
      {"SetDefaultName unset", unset->SetDefaultName(&name), IFX_E_NOT_SET_UP},
      {"SetDefaultNameText unset", unset->SetDefaultNameText(nullptr, nullptr), IFX_E_NOT_SET_UP},
      {"SetDefaultNameText null", set->SetDefaultNameText(nullptr, &index), IFX_E_NULL_ARGUMENT},
      {"SetDefaultResource null", unset->SetDefaultResource(nullptr), IFX_E_NULL_ARGUMENT},
      {"ClearDefault unset", unset->ClearDefault(), IFX_E_NOT_SET_UP},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(Palette, AnswersItsCopyNamingIdentifier) {
  IFXPtr<IFXPalette> palette = MakePalette();
  void* copyNaming = nullptr;
  ASSERT_EQ(palette->QueryInterface(IID_IFXPaletteCopyNaming, &copyNaming), IFX_SUCCESS);
  // The identifier is answered with the palette's own pointer, which is what makes the cast from
  // void* back to IFXPalette valid.
  EXPECT_EQ(copyNaming, static_cast<void*>(palette.Get()));
  // Gives back the reference that the successful query added; without it the palette would outlive
  // its pointer.
  static_cast<IFXPalette*>(copyNaming)->Release();
}

}  // namespace

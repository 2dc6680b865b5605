/*
 * Pins down how the manager hands out, takes back and reuses ids, how it tells registered clients
 * of freed ids, and what creation returns when memory runs out. The manager is one shared instance
 * for as long as a reference to it lives, so its state carries over between holders. A test or
 * table case that expects ids to start at 1 therefore relies on the earlier references being gone
 * when it calls MakeManager.
 */
#include "CIFXTextureIdManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "TestAllocators.h"

namespace {

IFXPtr<IFXTextureIdManager> MakeManager() {
  IFXPtr<IFXTextureIdManager> manager;
  // EXPECT rather than ASSERT, since the ASSERT macros return without a value and this function
  // has to return one.
  EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureIdManager, manager), IFX_SUCCESS);
  return manager;
}

std::vector<U32> NewIds(IFXTextureIdManager& manager, int count) {
  std::vector<U32> ids;
  for (int i = 0; i < count; ++i) {
    U32 id = 0;
    EXPECT_EQ(manager.GetNewId(&id), IFX_SUCCESS);
    ids.push_back(id);
  }
  return ids;
}

TEST(TextureIdManager, IdsStartAtOneAndFreedIdsComeBackLastFreedFirst) {
  struct Case {
    const char* name;
    int handedOut;
    std::vector<U32> freed;
    std::vector<U32> next;
  };
  // Freeing the top id lowers the next new id instead of adding to the ring: with 1 to 3 out,
  // freeing 2 and then 3 gives 2 from the ring, then 3 and 4 as new ids. In the fourth case the
  // second free of 2 finds it at the top but already in the ring; lowering to it as well would
  // hand 2 out twice.
  const Case cases[] = {
      {"the top id lowers the next new id", 3, {2, 3}, {2, 3, 4}},
      {"last freed first", 4, {1, 3}, {3, 1, 5}},
      {"an id freed twice is kept once", 5, {2, 2}, {2, 6}},
      {"a free id is not lowered into", 3, {2, 3, 2}, {2, 3, 4}},
      {"0 and ids not handed out are ignored", 2, {0, 3, 7}, {3, 4}},
      {"the ring grows and keeps its order", 9, {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IFXPtr<IFXTextureIdManager> manager = MakeManager();
    std::vector<U32> expected;
    for (int i = 1; i <= c.handedOut; ++i) expected.push_back(static_cast<U32>(i));
    EXPECT_EQ(NewIds(*manager, c.handedOut), expected);
    for (U32 id : c.freed) EXPECT_EQ(manager->FreeId(id), IFX_SUCCESS);
    EXPECT_EQ(NewIds(*manager, static_cast<int>(c.next.size())), c.next);
  }
}

TEST(TextureIdManager, OneInstanceWhileItLives) {
  IFXPtr<IFXTextureIdManager> first = MakeManager();
  NewIds(*first, 2);
  IFXPtr<IFXTextureIdManager> second = MakeManager();
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(NewIds(*second, 1), std::vector<U32>{3});
  first.Reset();
  second.Reset();
  IFXPtr<IFXTextureIdManager> fresh = MakeManager();
  EXPECT_EQ(NewIds(*fresh, 1), std::vector<U32>{1});
  EXPECT_EQ(fresh->GetNewId(nullptr), IFX_E_NULL_ARGUMENT);
}

class Client final : public IFXTextureIdClient {
 public:
  void TextureIdFreed(U32 id) override {
    freed.push_back(id);
    // Changes the client list while the manager is still telling it of a freed id; the clients
    // after this one must be told all the same.
    if (leaveOnNotice) manager->UnregisterTexture(this);
  }
  std::vector<U32> freed;
  bool leaveOnNotice = false;
  IFXTextureIdManager* manager = nullptr;
};

TEST(TextureIdManager, RegisteredTexturesAreToldOfFreedIds) {
  IFXPtr<IFXTextureIdManager> manager = MakeManager();
  Client a;
  Client b;
  Client c;
  b.leaveOnNotice = true;
  b.manager = manager.Get();
  EXPECT_EQ(manager->RegisterTexture(nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(manager->RegisterTexture(&a), IFX_SUCCESS);
  ASSERT_EQ(manager->RegisterTexture(&b), IFX_SUCCESS);
  ASSERT_EQ(manager->RegisterTexture(&c), IFX_SUCCESS);
  NewIds(*manager, 3);
  manager->FreeId(1);
  EXPECT_EQ(manager->UnregisterTexture(&c), IFX_SUCCESS);
  manager->FreeId(3);
  manager->FreeId(9);  // ignored: never handed out
  EXPECT_EQ(a.freed, (std::vector<U32>{1, 3}));
  EXPECT_EQ(b.freed, std::vector<U32>{1});  // left during its first notice
  EXPECT_EQ(c.freed, std::vector<U32>{1});
  EXPECT_EQ(manager->UnregisterTexture(&c), IFX_SUCCESS);  // no longer there
  manager->UnregisterTexture(&a);
}

TEST(TextureIdManager, CreationFailsWhenTheRingOfFreeIdsCannotBeSetUp) {
  IFXPtr<IFXTextureIdManager> manager = MakeManager();  // the registry is built
  // Without this release the call below would be given the living instance instead of building a
  // new one.
  manager.Reset();
  {
    FailingAllocations none(0);
    EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureIdManager, manager), IFX_E_NO_MEMORY);
  }
  EXPECT_FALSE(manager);
  EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureIdManager, manager), IFX_SUCCESS);
}

}  // namespace

/*
 * Exercises the texture manager, one shared instance that lives as long as someone holds a pointer
 * to it. It creates images inside texture objects, passes notifications to a device, and counts
 * Tick calls so that usage is rebalanced once in a while. Rebalancing walks the global
 * LiveTextureList, so a test decides what takes part by the scope of its ListedUsage records,
 * which enter the list when built and leave it when destroyed.
 */
#include "CIFXTextureManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "ComponentRegistry.h"
#include "IFXTextureImage.h"
#include "IFXTextureObject.h"
#include "LiveTextureList.h"
#include "RecordingRenderLayer.h"
#include "SceneFakes.h"

namespace {

using fakes::TextureObjectStub;
using fakes::TextureUsageStub;

// The result may be an instance that already exists, with its divider and counter as they were. A
// test starts from defaults only if no earlier pointer is still held.
IFXPtr<IFXTextureManager> MakeManager() {
  IFXPtr<IFXTextureManager> manager;
  EXPECT_EQ(IFXCreateComponent(CID_CIFXTextureManager, manager), IFX_SUCCESS);
  return manager;
}

// A usage record that a test lists in LiveTextureList for its own length.
class ListedUsage final : public IFXComponent<ListedUsage, TextureUsageStub> {
 public:
  using Answered = IFXInterfaceList<IFXBaseInterface>;
  // The list is given the bare address of this record, so the destructor has to take it out again
  // before the memory goes.
  ListedUsage(U32 a, U32 b, U32 c) : usage{a, b, c} { LiveTextureList::Append(this); }
  ~ListedUsage() { LiveTextureList::Remove(this); }
  IFXRESULT GetUsage(U32* a, U32* b, U32* c) override {
    *a = usage[0];
    *b = usage[1];
    *c = usage[2];
    return IFX_SUCCESS;
  }
  IFXRESULT SetUsage(U32 a, U32 b, U32 c) override {
    usage[0] = a;
    usage[1] = b;
    usage[2] = c;
    // Counts the writes, so a test can tell counters that were halved once from counters left
    // alone or halved twice.
    ++sets;
    return IFX_SUCCESS;
  }
  IFXRESULT SetUsageShare(F32 value) override {
    share = value;
    return IFX_SUCCESS;
  }
  U32 usage[3];
  U32 sets = 0;
  // No real share is negative, so a record that the rebalancing skipped is easy to spot.
  F32 share = -1.0f;
};

// An invented address that merely differs from null. It may be handed to Tick, which is expected
// to check it for null, but a call through it would crash.
IFXRenderLayer* const kDevice = reinterpret_cast<IFXRenderLayer*>(0x10);

TEST(TextureManager, OneLiveInstanceThenAFreshOne) {
  IFXPtr<IFXTextureManager> first = MakeManager();
  IFXPtr<IFXTextureManager> second = MakeManager();
  EXPECT_EQ(first, second);
  // Moves the divider off its default of 30, so that finding 30 below proves a new instance and
  // not the old one.
  ASSERT_EQ(first->SetTickDivider(5), IFX_SUCCESS);
  first.Reset();
  second.Reset();
  EXPECT_EQ(CIFXTextureManager::Live(), nullptr);

  IFXPtr<IFXTextureManager> fresh = MakeManager();
  auto* manager = static_cast<CIFXTextureManager*>(fresh.Get());
  EXPECT_EQ(manager->GetTickDivider(), 30u);
  EXPECT_EQ(manager->GetTickCounter(), 0u);

  void* out = &fresh;
  EXPECT_EQ(fresh->QueryInterface(IID_IFXTextureObject, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, &fresh);  // left as it was
}

// The rebalancing answers for its device: null gives IFX_E_NULL_ARGUMENT,
// which tells a counting call from a rebalancing one.
TEST(TextureManager, TickRebalancesOnEveryDividerPlusOnethCall) {
  IFXPtr<IFXTextureManager> manager = MakeManager();
  for (int call = 1; call <= 30; ++call) ASSERT_EQ(manager->Tick(nullptr), IFX_SUCCESS) << call;
  // The failed rebalancing still restarts the count, which is why the next 30 calls succeed again.
  EXPECT_EQ(manager->Tick(nullptr), IFX_E_NULL_ARGUMENT);  // call 31
  for (int call = 1; call <= 30; ++call) ASSERT_EQ(manager->Tick(nullptr), IFX_SUCCESS) << call;
  EXPECT_EQ(manager->Tick(kDevice), IFX_SUCCESS);  // call 62, with a device

  // With a divider of 0 no counting calls remain, so each Tick rebalances. A divider of 2 then
  // gives two counting calls before the third one rebalances.
  ASSERT_EQ(manager->SetTickDivider(0), IFX_SUCCESS);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(manager->Tick(nullptr), IFX_E_NULL_ARGUMENT);
  ASSERT_EQ(manager->SetTickDivider(2), IFX_SUCCESS);
  EXPECT_EQ(manager->Tick(nullptr), IFX_SUCCESS);
  EXPECT_EQ(manager->Tick(nullptr), IFX_SUCCESS);
  EXPECT_EQ(manager->Tick(nullptr), IFX_E_NULL_ARGUMENT);
}

TEST(TextureManager, RebalancingShares) {
  IFXPtr<IFXTextureManager> manager = MakeManager();
  manager->SetTickDivider(0);
  {
    IFXPtr<ListedUsage> a(new ListedUsage(1, 0, 0)), b(new ListedUsage(3, 0, 0));
    EXPECT_EQ(manager->Tick(kDevice), IFX_SUCCESS);
    // The first counters add up to 1 + 3 = 4, so the shares are 1/4 and 3/4. Both are exact in
    // binary, as is the 0.5 below, so comparing floats for equality works.
    EXPECT_EQ(a->share, 0.25f);
    EXPECT_EQ(b->share, 0.75f);
    EXPECT_EQ(a->sets + b->sets, 0u);
  }
  {
    IFXPtr<ListedUsage> a(new ListedUsage(0, 5, 0)), b(new ListedUsage(0, 0, 7));
    manager->Tick(kDevice);
    // No first counter is above 0 here, so there is no sum to divide by, and both records get the
    // full share.
    EXPECT_EQ(a->share, 1.0f);
    EXPECT_EQ(b->share, 1.0f);
  }
  {
    // One sum at the threshold: every counter of every object is halved once.
    IFXPtr<ListedUsage> a(new ListedUsage(0x30000000, 4, 4)), b(new ListedUsage(0x30000000, 0, 0));
    manager->Tick(kDevice);
    // The two first counters add up to 0x60000000, which sets off the halving: 0x30000000 becomes
    // 0x18000000 and 4 becomes 2. Halving both sides leaves the share at one half.
    EXPECT_EQ(a->usage[0], 0x18000000u);
    EXPECT_EQ(a->usage[1], 2u);
    EXPECT_EQ(a->usage[2], 2u);
    EXPECT_EQ(b->usage[0], 0x18000000u);
    EXPECT_EQ(a->sets, 1u);
    EXPECT_EQ(a->share, 0.5f);
  }
  EXPECT_EQ(LiveTextureList::Count(), 0u);
  EXPECT_EQ(manager->Tick(kDevice), IFX_SUCCESS);  // an empty list
}

TEST(TextureManager, CreatingImages) {
  IFXPtr<IFXTextureManager> manager = MakeManager();
  IFXPtr<IFXTextureObject> object;
  ASSERT_EQ(manager->CreateTextureObject(object.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXTextureImage> image;
  EXPECT_EQ(manager->CreateTextureImage(nullptr, 5, image.ReceiveTyped()), IFX_E_TEXTURE_NO_OBJECT);
  EXPECT_EQ(manager->CreateTextureImage(object.Get(), 5, nullptr), IFX_E_NULL_ARGUMENT);
  // The two creating calls accept different kinds: CreateTextureImage takes 5 and refuses 4, while
  // CreateImage refuses 5.
  EXPECT_EQ(manager->CreateTextureImage(object.Get(), 4, image.ReceiveTyped()), IFX_E_TEXTURE_BAD_IMAGE_KIND);
  EXPECT_EQ(manager->CreateImage(object.Get(), 5, image.ReceiveTyped()), IFX_E_TEXTURE_BAD_IMAGE_KIND);
  // Starts at 9 so that the 0 checked next must have been written by HasImage.
  U32 count = 9;
  object->HasImage(&count);
  EXPECT_EQ(count, 0u);  // nothing was made

  ASSERT_EQ(manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped()), IFX_SUCCESS);
  IFXPtr<IFXTextureImage> attached;
  ASSERT_EQ(object->GetImage(0, attached.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(attached, image);

  // A full object is refused before the kind is looked at.
  IFXPtr<IFXTextureImage> second;
  EXPECT_EQ(manager->CreateTextureImage(object.Get(), 4, second.ReceiveTyped()), IFX_E_TEXTURE_IMAGE_FULL);
  EXPECT_EQ(manager->CreateImage(object.Get(), 5, second.ReceiveTyped()), IFX_E_TEXTURE_IMAGE_FULL);
  EXPECT_EQ(second, nullptr);

  EXPECT_EQ(manager->NotifyDevice(nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<fakes::RecordingRenderLayer> device = fakes::Make<fakes::RecordingRenderLayer>();
  // The manager has to return the device's own result, so the fake is told to answer with an error
  // that would not otherwise be expected here.
  device->notifyResult = IFX_E_MISSING_DATA;
  EXPECT_EQ(manager->NotifyDevice(device.Get()), IFX_E_MISSING_DATA);
  EXPECT_EQ(device->calls, std::vector<std::string>{"Notify(3,0)"});
}

// An object that reports a failure of its own.
class BrokenObject final : public IFXComponent<BrokenObject, TextureObjectStub> {
 public:
  using Answered = IFXInterfaceList<IFXTextureObject>;
};

// The stub's IFX_E_NOT_SUPPORTED must come through unchanged. CreateImage would refuse kind 5 by
// itself, so getting the object's error there shows that the object is asked before the kind is
// judged.
TEST(TextureManager, AnObjectsFailureIsReturned) {
  IFXPtr<IFXTextureManager> manager = MakeManager();
  IFXPtr<BrokenObject> object(new BrokenObject());
  IFXPtr<IFXTextureImage> image;
  EXPECT_EQ(manager->CreateTextureImage(object.Get(), 5, image.ReceiveTyped()), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(manager->CreateImage(object.Get(), 5, image.ReceiveTyped()), IFX_E_NOT_SUPPORTED);
}

}  // namespace

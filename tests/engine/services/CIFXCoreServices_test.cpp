/*
 * Checks the life cycle of the core services with fakes that log when they are made, initialised
 * and freed. Initialize creates seven services in a fixed order and hands the scheduler and the
 * scene graph a weak reference, an object of its own that forwards calls while the core services
 * live. The tests follow that order through success, a failure at each step, and destruction, and
 * compare the logs. Before Initialize, and through a detached reference, the services answer
 * IFX_E_NOT_SET_UP. Two tests outside the fixture cover the real scene graph and a reference that
 * was never attached.
 */
#include "CIFXCoreServices.h"

#include <gtest/gtest.h>

#include "CIFXCoreServicesRef.h"
#include "IFXSystemTaskManager.h"
#include "SceneFakes.h"

namespace {

using fakes::EventsStartingWith;
using Events = std::vector<std::string>;

// The order of creation, and also of release when the core services are destroyed. After a failed
// Initialize the release runs the other way round.
const Events kServiceOrder = {"Scheduler",  "SceneGraph",    "TextureManager",  "DataBlockQueue",
                              "ImageTools", "LanguageTools", "TextureIdManager"};

class CoreServicesTest : public ::testing::Test {
 protected:
  // The watched reference is a plain global pointer, so it is cleared before a later test could
  // free fakes while it points to a dead object.
  void TearDown() override { fakes::g_watchedReference = nullptr; }

  // Gives created but uninitialised core services, so each test decides when, and with which
  // failure, Initialize runs.
  IFXPtr<IFXCoreServices> Make() {
    IFXPtr<IFXCoreServices> services;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXCoreServices, services), IFX_SUCCESS);
    return services;
  }

  // Installs the fake factories before the test body runs and keeps them for the whole test.
  fakes::ScopedFakes m_fakes{fakes::ScopedFakes::kCoreServices};
};

TEST_F(CoreServicesTest, InitializeCreatesTheServicesInOrderAndHandsTheWeakReferenceOn) {
  IFXPtr<IFXCoreServices> services = Make();
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  EXPECT_EQ(EventsStartingWith("make:"), kServiceOrder);
  EXPECT_EQ(EventsStartingWith("init:"), (Events{"Scheduler", "SceneGraph"}));

  IFXPtr<IFXCoreServices> weak;
  ASSERT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_SUCCESS);
  // The services get a separate object, not the core services themselves. Holding the latter would
  // make a cycle in which the core services are kept alive by what they own.
  EXPECT_NE(weak.Get(), services.Get());
  IFXPtr<IFXScheduler> scheduler;
  ASSERT_EQ(services->GetScheduler(IID_IFXScheduler, scheduler.Receive()), IFX_SUCCESS);
  EXPECT_EQ(static_cast<fakes::FakeScheduler*>(scheduler.Get())->coreServices.Get(), weak.Get());
  IFXPtr<IFXSceneGraph> sceneGraph;
  ASSERT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_SUCCESS);
  EXPECT_EQ(static_cast<fakes::FakeSceneGraph*>(sceneGraph.Get())->coreServices.Get(), weak.Get());

  // A second call is refused before anything is created: the count of made services stays at
  // seven.
  EXPECT_EQ(services->Initialize(), IFX_E_ALREADY_SET_UP);
  EXPECT_EQ(EventsStartingWith("make:").size(), kServiceOrder.size());
}

// The real scheduler among fakes: made first, and initialised with the
// weak reference through which it reaches the scene graph.
TEST_F(CoreServicesTest, TheRealSchedulerIsMadeAndInitialisedFirst) {
  // Takes the fake scheduler's factory out again, so the real one is created. It writes no log,
  // which is why the expected list starts at the second service.
  ASSERT_EQ(ComponentRegistry::SetFactoryOverride(CID_CIFXScheduler, nullptr), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> services = Make();
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  EXPECT_EQ(EventsStartingWith("make:"), Events(kServiceOrder.begin() + 1, kServiceOrder.end()));
  IFXPtr<IFXScheduler> scheduler;
  ASSERT_EQ(services->GetScheduler(IID_IFXScheduler, scheduler.Receive()), IFX_SUCCESS);
  // Starts at 7 so that the 0 below proves Service wrote it.
  U32 executed = 7;
  EXPECT_EQ(scheduler->Service(&executed), IFX_SUCCESS);  // initialised; its clock has not started
  EXPECT_EQ(executed, 0u);
  IFXPtr<IFXSystemTaskManager> system;
  ASSERT_EQ(scheduler->GetSystemTaskManager(system.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(system->Prepare(), IFX_E_NOT_SET_UP);  // the fake scene graph has no palettes
  EXPECT_EQ(EventsStartingWith("init:"), Events{"SceneGraph"});
}

TEST_F(CoreServicesTest, ServicesAreHandedOutOnlyOnceInitialised) {
  IFXPtr<IFXCoreServices> services = Make();
  IFXPtr<IFXSceneGraph> sceneGraph;
  I32 mode = 0;
  EXPECT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_E_NOT_SET_UP);
  EXPECT_EQ(services->GetModeValue(&mode), IFX_E_NOT_SET_UP);
  EXPECT_EQ(services->SetModeValue(3), IFX_E_NOT_SET_UP);
  IFXPtr<IFXCoreServices> weak;
  EXPECT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_E_NOT_SET_UP);
  // The null check comes before the state check: the same call with a valid pointer has just
  // answered IFX_E_NOT_SET_UP.
  EXPECT_EQ(services->GetWeakReference(nullptr), IFX_E_NULL_ARGUMENT);

  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  ASSERT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_SUCCESS);
  // The core services' reference and this one.
  EXPECT_EQ(static_cast<fakes::FakeSceneGraph*>(sceneGraph.Get())->RefCount(), 2u);
  EXPECT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXLocalImageTools> image;
  EXPECT_EQ(services->GetImageTools(IID_IFXLocalImageTools, image.Receive()), IFX_SUCCESS);
  IFXPtr<IFXLanguageTools> language;
  EXPECT_EQ(services->GetLanguageTools(IID_IFXLanguageTools, language.Receive()), IFX_SUCCESS);
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(services->GetDataBlockQueue(IID_IFXDataBlockQueue, queue.Receive()), IFX_SUCCESS);
  // The interface id is passed on to the service, and the queue refuses one that it doesn't have.
  EXPECT_EQ(services->GetDataBlockQueue(IID_IFXSceneGraph, queue.Receive()), IFX_E_NOT_SUPPORTED);

  EXPECT_EQ(services->GetModeValue(&mode), IFX_SUCCESS);
  // The mode is 1 after Initialize; the earlier attempt to set 3 was refused and left no trace.
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(services->GetModeValue(nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(services->SetModeValue(3), IFX_SUCCESS);
  EXPECT_EQ(services->GetModeValue(&mode), IFX_SUCCESS);
  EXPECT_EQ(mode, 3);
}

// The k-th service failing: Initialize answers that failure (a scheduler that
// cannot be made: IFX_E_GENERAL), releases what it made in reverse order and
// leaves no weak reference attached; a later Initialize starts afresh.
TEST_F(CoreServicesTest, AFailingServiceEndsInitializeAndUndoesEverything) {
  struct Case {
    const char* point;
    IFXRESULT expected;
    Events freed;
  };
  // A service that fails to be created isn't in its own freed list, but one that fails in its
  // initialisation is, as it exists by then. So "create:SceneGraph" frees the scheduler alone, and
  // "init:SceneGraph" frees the scene graph and then the scheduler.
  const Case cases[] = {
      {"create:Scheduler", IFX_E_GENERAL, {}},
      {"init:Scheduler", IFX_E_MISSING_DATA, {"Scheduler"}},
      {"create:SceneGraph", IFX_E_MISSING_DATA, {"Scheduler"}},
      {"init:SceneGraph", IFX_E_MISSING_DATA, {"SceneGraph", "Scheduler"}},
      {"create:TextureManager", IFX_E_MISSING_DATA, {"SceneGraph", "Scheduler"}},
      {"create:DataBlockQueue", IFX_E_MISSING_DATA, {"TextureManager", "SceneGraph", "Scheduler"}},
      {"create:ImageTools", IFX_E_MISSING_DATA, {"DataBlockQueue", "TextureManager", "SceneGraph", "Scheduler"}},
      {"create:LanguageTools",
       IFX_E_MISSING_DATA,
       {"ImageTools", "DataBlockQueue", "TextureManager", "SceneGraph", "Scheduler"}},
      {"create:TextureIdManager",
       IFX_E_MISSING_DATA,
       {"LanguageTools", "ImageTools", "DataBlockQueue", "TextureManager", "SceneGraph", "Scheduler"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    // Each case needs an empty log, because the lists are compared whole. It is declared before
    // the services, so it outlives them.
    fakes::ScopedFakes fresh(fakes::ScopedFakes::kCoreServices);
    fakes::FailAt(c.point, IFX_E_MISSING_DATA);
    IFXPtr<IFXCoreServices> services = Make();
    EXPECT_EQ(services->Initialize(), c.expected);
    EXPECT_EQ(EventsStartingWith("free:"), c.freed);
    // As many freed as made, so nothing stays behind.
    EXPECT_EQ(EventsStartingWith("make:").size(), c.freed.size());

    IFXPtr<IFXSceneGraph> sceneGraph;
    EXPECT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_E_NOT_SET_UP);
    IFXPtr<IFXCoreServices> weak;
    EXPECT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_E_NOT_SET_UP);

    // Setting the point to IFX_SUCCESS lifts the failure. The same object is then initialised
    // again, which works only if the failed attempt left it as new.
    fakes::FailAt(c.point, IFX_SUCCESS);
    EXPECT_EQ(services->Initialize(), IFX_SUCCESS);
  }
}

TEST_F(CoreServicesTest, DestructionReleasesInOrderAndDetachesBeforeTheTextureIdManager) {
  IFXPtr<IFXCoreServices> weak;
  {
    IFXPtr<IFXCoreServices> services = Make();
    ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
    ASSERT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_SUCCESS);
    // Each fake that is freed now logs whether this reference is still attached at that moment.
    // The test's own pointer keeps the reference alive beyond the block.
    fakes::g_watchedReference = weak.Get();
  }
  EXPECT_EQ(EventsStartingWith("free:"), kServiceOrder);
  const Events seen = EventsStartingWith("weak:");
  ASSERT_EQ(seen.size(), kServiceOrder.size());
  EXPECT_EQ(seen[5], "attached");  // the language tools go while attached
  EXPECT_EQ(seen[6], "detached");  // the texture-id manager goes last
  IFXPtr<IFXSceneGraph> sceneGraph;
  // The reference outlives its core services and must answer with an error instead of forwarding
  // to them.
  EXPECT_EQ(weak->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_E_NOT_SET_UP);
}

TEST_F(CoreServicesTest, WeakReferenceForwardsWhileTheCoreServicesLive) {
  IFXPtr<IFXCoreServices> services = Make();
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> weak;
  ASSERT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_SUCCESS);

  // Initialize isn't forwarded: holders of the reference can use the services but not set them up.
  EXPECT_EQ(weak->Initialize(), IFX_E_GENERAL);
  EXPECT_EQ(weak->SetModeValue(7), IFX_SUCCESS);
  I32 mode = 0;
  EXPECT_EQ(services->GetModeValue(&mode), IFX_SUCCESS);
  EXPECT_EQ(mode, 7);
  IFXPtr<IFXScheduler> scheduler;
  EXPECT_EQ(weak->GetScheduler(IID_IFXScheduler, scheduler.Receive()), IFX_SUCCESS);
  EXPECT_EQ(weak->GetScheduler(IID_IFXScheduler, nullptr), IFX_E_NULL_ARGUMENT);
  IFXPtr<IFXCoreServices> again;
  ASSERT_EQ(weak->GetWeakReference(again.ReceiveTyped()), IFX_SUCCESS);
  // Asking the reference for a weak reference gives the same object, not a chain of references.
  EXPECT_EQ(again.Get(), weak.Get());

  // The reference answers IFXBaseInterface with its IFXCoreServicesRef table.
  IFXPtr<IFXCoreServicesRef> reference;
  ASSERT_EQ(weak.Query(reference), IFX_SUCCESS);
  IFXPtr<IFXBaseInterface> base;
  ASSERT_EQ(weak.Query(base), IFX_SUCCESS);
  EXPECT_EQ(base.Get(), static_cast<IFXBaseInterface*>(reference.Get()));
}

// With the real scene graph: it comes up with its default entries and keeps
// the weak reference.
TEST(CoreServicesOverScene, TheSceneGraphComesUpWithTheWeakReference) {
  fakes::ScopedFakes fakes(fakes::ScopedFakes::kCoreServicesOverScene);
  IFXPtr<IFXCoreServices> services;
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServices, services), IFX_SUCCESS);
  ASSERT_EQ(services->Initialize(), IFX_SUCCESS);
  IFXPtr<IFXSceneGraph> sceneGraph;
  ASSERT_EQ(services->GetSceneGraph(IID_IFXSceneGraph, sceneGraph.Receive()), IFX_SUCCESS);
  IFXPtr<IFXPalette> nodes;
  ASSERT_EQ(sceneGraph->GetPalette(kNodePalette, nodes.ReceiveTyped()), IFX_SUCCESS);
  U32 index = 9;
  EXPECT_EQ(nodes->FindByText("World", &index), IFX_SUCCESS);
  EXPECT_EQ(index, 0u);
  IFXPtr<IFXCoreServices> held;
  IFXPtr<IFXCoreServices> weak;
  ASSERT_EQ(sceneGraph->GetCoreServices(held.ReceiveTyped()), IFX_SUCCESS);
  ASSERT_EQ(services->GetWeakReference(weak.ReceiveTyped()), IFX_SUCCESS);
  EXPECT_EQ(held.Get(), weak.Get());
  // The scene graph reaches its fellow services through it.
  IFXPtr<IFXDataBlockQueue> queue;
  EXPECT_EQ(held->GetDataBlockQueue(IID_IFXDataBlockQueue, queue.Receive()), IFX_SUCCESS);
  // The test's own pointers go first, so that releasing the core services drops the last
  // references and the services are freed at once. held and weak keep just the reference object
  // alive.
  queue.Reset();
  nodes.Reset();
  sceneGraph.Reset();
  services.Reset();
  I32 mode = 0;
  EXPECT_EQ(held->GetModeValue(&mode), IFX_E_NOT_SET_UP);
  EXPECT_EQ(EventsStartingWith("free:").size(), EventsStartingWith("make:").size());
}

TEST(CoreServicesRef, DetachedReferenceAnswersNotSetUp) {
  IFXPtr<IFXCoreServicesRef> reference;
  // Created on its own, without core services, so it has nothing to forward to.
  ASSERT_EQ(IFXCreateComponent(CID_CIFXCoreServicesRef, reference), IFX_SUCCESS);
  IFXPtr<IFXCoreServices> forward;
  ASSERT_EQ(reference.Query(forward), IFX_SUCCESS);
  void* out = nullptr;
  I32 mode = 0;
  IFXPtr<IFXCoreServices> weak;
  // Initialize is refused with the same code as on an attached reference; the calls below report
  // the missing core services.
  EXPECT_EQ(forward->Initialize(), IFX_E_GENERAL);
  EXPECT_EQ(forward->GetScheduler(IID_IFXScheduler, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetSceneGraph(IID_IFXSceneGraph, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetDataBlockQueue(IID_IFXDataBlockQueue, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetImageTools(IID_IFXLocalImageTools, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetLanguageTools(IID_IFXLanguageTools, &out), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetWeakReference(weak.ReceiveTyped()), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->GetModeValue(&mode), IFX_E_NOT_SET_UP);
  EXPECT_EQ(forward->SetModeValue(1), IFX_E_NOT_SET_UP);
}

}  // namespace

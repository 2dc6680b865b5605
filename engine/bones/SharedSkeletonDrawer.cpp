/*
 * Keeps one process-wide drawer behind a mutex, with a count of the objects using it. Get makes
 * the drawer on demand, and the destructor that brings the count to zero takes it away.
 */
#include "SharedSkeletonDrawer.h"

#include <mutex>
#include <new>

#include "SkeletonDebugDrawer.h"

namespace {

struct Shared {
  std::mutex mutex;
  unsigned users = 0;
  std::unique_ptr<SkeletonDebugDrawer> drawer;
  SharedSkeletonDrawer::LoaderFactory factory = nullptr;
};

Shared& State() {
  // Built on the first call, so it is ready even for users constructed during static
  // initialisation.
  static Shared shared;
  return shared;
}

}  // namespace

SharedSkeletonDrawer::SharedSkeletonDrawer() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  ++shared.users;
}

SharedSkeletonDrawer::~SharedSkeletonDrawer() {
  Shared& shared = State();
  // Declared outside the locked block so that the drawer is deleted after the mutex is released.
  std::unique_ptr<SkeletonDebugDrawer> last;
  {
    std::lock_guard lock(shared.mutex);
    if (--shared.users == 0) last = std::move(shared.drawer);
  }
}

SkeletonDebugDrawer* SharedSkeletonDrawer::Get() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  if (!shared.drawer) {
    if (shared.factory) {
      shared.drawer.reset(new (std::nothrow) SkeletonDebugDrawer(shared.factory()));
    } else {
      shared.drawer.reset(new (std::nothrow) SkeletonDebugDrawer());
    }
  }
  if (!shared.drawer || IFXFAILURE(shared.drawer->GetStatus())) return nullptr;
  return shared.drawer.get();
}

void SharedSkeletonDrawer::SetLoaderFactory(LoaderFactory factory) {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  // A drawer that already exists keeps its loader.
  shared.factory = factory;
}

bool SharedSkeletonDrawer::IsMade() {
  Shared& shared = State();
  std::lock_guard lock(shared.mutex);
  return shared.drawer != nullptr;
}

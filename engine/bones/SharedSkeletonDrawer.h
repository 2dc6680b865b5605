#pragma once
// One use of the drawer that every skeleton modifier of the process shares.
// The drawer is made at the first Get, not when a use begins: making it loads
// the GL library, which nothing on the conversion road needs, and which a
// host without a display may lack. It is deleted when the last use ends.

#include <memory>

#include "GLLoader.h"

class SkeletonDebugDrawer;

class SharedSkeletonDrawer {
 public:
  using LoaderFactory = std::unique_ptr<GLLoader> (*)();

  SharedSkeletonDrawer();
  ~SharedSkeletonDrawer();
  SharedSkeletonDrawer(const SharedSkeletonDrawer&) = delete;
  SharedSkeletonDrawer& operator=(const SharedSkeletonDrawer&) = delete;

  // The shared drawer, made by the first call; null when GL could not be
  // loaded (the failed drawer is kept, so the load is tried once per life).
  SkeletonDebugDrawer* Get();

  // Where the next drawer made loads GL from (null: the system's loader).
  static void SetLoaderFactory(LoaderFactory factory);
  // Whether a drawer is made.
  static bool IsMade();
};

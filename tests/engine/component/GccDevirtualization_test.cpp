// The smallest program that GCC 11 and 12 miscompile at -O2, kept with the
// workaround that IFXComponent's teardown uses (IFX_NO_DEVIRTUALIZE in
// IFXComponent.h). Counted has internal linkage and is only ever a base.
// Thing's teardown, inlined into Counted's Release through Destroy, drops a
// reference to itself through a holder. Take the attribute off Destroy and GCC
// folds that virtual call to "unreachable" (-fopt-info says "folding virtual
// function call to __builtin_unreachable"): the second Release never runs and
// the final Release falls through into whatever code follows it. The program
// has no undefined behaviour: clang, GCC at -O1, GCC with -fno-devirtualize
// and the sanitizers run it as written.

#include <gtest/gtest.h>

#include "IFXComponent.h"

// Outside the anonymous namespace, as IFXBaseInterface is: GCC cannot list
// every implementation, so the call stays virtual until inlining.
class GccDevirtualizationReleasable {
 public:
  virtual void Release() = 0;

 protected:
  ~GccDevirtualizationReleasable() = default;
};

struct GccDevirtualizationHolder {
  ~GccDevirtualizationHolder() {
    if (held) held->Release();
  }
  GccDevirtualizationReleasable* held = nullptr;
};

namespace {

int g_releases = 0;

class Counted : public GccDevirtualizationReleasable {
 public:
  void Release() final {
    ++g_releases;
    if (--m_count == 0) Destroy();
  }

 protected:
  int m_count = 1;

 private:
  IFX_NO_DEVIRTUALIZE void Destroy();
};

class Thing final : public Counted {
 public:
  void Teardown() {
    ++m_count;
    GccDevirtualizationHolder self;
    self.held = this;
  }
};

void Counted::Destroy() {
  m_count = 1;
  static_cast<Thing*>(this)->Teardown();
}

// A second implementation, so that the call below cannot be guessed either.
class Other final : public GccDevirtualizationReleasable {
 public:
  void Release() override { ++g_releases; }
};

TEST(GccDevirtualization, TeardownInlinedIntoABaseKeepsItsVirtualCall) {
  Other other;
  Thing* thing = new Thing;
  // Read back through volatile, so that the final Release runs the code GCC
  // compiled for Counted::Release rather than a copy inlined here.
  GccDevirtualizationReleasable* volatile released = &other;
  released->Release();
  released = thing;
  released->Release();
  EXPECT_EQ(g_releases, 3);
  delete thing;
}

}  // namespace

/*
 * Checks reference counting, interface queries and factories through small component classes whose
 * constructors and destructors move one shared counter. A factory makes each object and answers
 * the first query, further queries and pointer copies add references, and the return values of
 * AddRef and Release reveal the count. The tests share that counter and expect exact values from
 * it, so a test that kept a reference would upset the ones after it.
 */
#include "IFXComponent.h"

#include <gtest/gtest.h>

#include "IFXPtr.h"

namespace {

inline constexpr IFXIID IID_ITestShape{"11111111-0000-0000-0000-000000000001"};
inline constexpr IFXIID IID_ITestCircle{"11111111-0000-0000-0000-000000000002"};
inline constexpr IFXIID IID_ITestExtra{"11111111-0000-0000-0000-000000000003"};
// No interface class carries this identifier. CTestWithSubObject answers it by hand with its own
// ITestShape pointer.
inline constexpr IFXIID IID_ITestAlias{"11111111-0000-0000-0000-000000000004"};
inline constexpr IFXIID IID_ITestUnknown{"11111111-0000-0000-0000-0000000000ff"};

class ITestShape : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_ITestShape;
  virtual int Sides() = 0;
};
class ITestCircle : public ITestShape {
 public:
  // Hides the kIID inherited from ITestShape; without it, ITestCircle::kIID would name the shape's
  // identifier.
  static constexpr const IFXIID& kIID = IID_ITestCircle;
  virtual int Radius() = 0;
};
class ITestExtra : public IFXBaseInterface {
 public:
  static constexpr const IFXIID& kIID = IID_ITestExtra;
  virtual int Bonus() = 0;
};

int g_live = 0;

// Only ITestCircle is given to the base class, and ITestShape comes with it by inheritance, so
// Answered has to name both. The base identifier is answered without being listed.
class CTestCircle final : public IFXComponent<CTestCircle, ITestCircle> {
 public:
  using Answered = IFXInterfaceList<ITestCircle, ITestShape>;
  CTestCircle() { ++g_live; }
  ~CTestCircle() { --g_live; }
  int Sides() override { return 0; }
  int Radius() override { return 5; }
};

// An interface served by a member object, sharing the owner's count, handed
// out for the base identifier too; a failed query leaves *out alone.
class CTestWithSubObject final : public IFXComponent<CTestWithSubObject, ITestShape> {
 public:
  static constexpr bool kKeepsOutOnFailure = true;
  CTestWithSubObject() : m_extra(*this) { ++g_live; }
  ~CTestWithSubObject() { --g_live; }
  int Sides() override { return 3; }
  void* QueryOther(const IFXIID& iid) {
    // The cast to the exact interface comes before the conversion to void*, because the receiver
    // casts the void* straight back to that interface. No reference is taken here: the counts in
    // SubObjectSharesTheOwnersCount show that the query around this call adds it.
    if (iid == IID_ITestExtra) return static_cast<ITestExtra*>(&m_extra);
    if (iid == IID_ITestAlias) return static_cast<ITestShape*>(this);
    return nullptr;
  }

 private:
  class Extra final : public IFXSubObject<ITestExtra, CTestWithSubObject> {
   public:
    using IFXSubObject::IFXSubObject;
    int Bonus() override { return GetOwner().Sides() * 10; }
  } m_extra;
};

// Teardown that takes and drops a reference to itself must not free twice.
class CTestTeardown final : public IFXComponent<CTestTeardown, ITestShape> {
 public:
  CTestTeardown() { ++g_live; }
  ~CTestTeardown() { --g_live; }
  int Sides() override { return 4; }
  // The query gives self a reference, and leaving this scope drops it again while the object is
  // already going away. If that drop started another teardown, teardowns would pass 1.
  void OnFinalRelease() {
    ++teardowns;
    IFXPtr<ITestShape> self;
    QueryInterface(IID_ITestShape, self.Receive());
  }
  static inline int teardowns = 0;
};

class CTestSingle final : public IFXComponent<CTestSingle, ITestShape>, public IFXSingleInstance<CTestSingle> {
 public:
  CTestSingle() { ++g_live; }
  ~CTestSingle() { --g_live; }
  int Sides() override { return 1; }
};

TEST(Component, CountsReferencesAndDestroysAtZero) {
  void* raw = nullptr;
  ASSERT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestCircle, &raw), IFX_SUCCESS);
  auto* circle = static_cast<ITestCircle*>(raw);
  EXPECT_EQ(g_live, 1);
  // The factory's answer already holds one reference, so the first AddRef returns 2 and two
  // releases are needed to reach 0.
  EXPECT_EQ(circle->AddRef(), 2u);
  EXPECT_EQ(circle->Release(), 1u);
  EXPECT_EQ(circle->Release(), 0u);
  EXPECT_EQ(g_live, 0);
}

TEST(Component, QueryInterfaceAnswersListedInterfacesAndBase) {
  IFXPtr<ITestCircle> circle;
  ASSERT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestCircle, circle.Receive()), IFX_SUCCESS);
  IFXPtr<ITestShape> shape;
  ASSERT_EQ(circle.Query(shape), IFX_SUCCESS);
  EXPECT_EQ(shape->Sides(), 0);
  IFXPtr<IFXBaseInterface> base;
  ASSERT_EQ(circle.Query(base), IFX_SUCCESS);
  EXPECT_EQ(base.Get(), static_cast<IFXBaseInterface*>(circle.Get()));
  EXPECT_EQ(circle->AddRef(), 4u);  // circle, shape, base, and this one
  circle->Release();
}

TEST(Component, QueryInterfaceFailures) {
  IFXPtr<ITestCircle> circle;
  ASSERT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestCircle, circle.Receive()), IFX_SUCCESS);
  // Its own address is a handy non-null start value: a failed query that writes null can be told
  // from one that writes nothing.
  void* out = &out;
  EXPECT_EQ(circle->QueryInterface(IID_ITestUnknown, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(circle->QueryInterface(IID_ITestUnknown, nullptr), IFX_E_NULL_ARGUMENT);

  IFXPtr<ITestShape> keeper;
  ASSERT_EQ(IFXMakeComponent<CTestWithSubObject>(IID_ITestShape, keeper.Receive()), IFX_SUCCESS);
  out = &out;
  EXPECT_EQ(keeper->QueryInterface(IID_ITestUnknown, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, &out);
}

TEST(Component, SubObjectSharesTheOwnersCount) {
  IFXPtr<ITestShape> shape;
  ASSERT_EQ(IFXMakeComponent<CTestWithSubObject>(IID_ITestShape, shape.Receive()), IFX_SUCCESS);
  IFXPtr<ITestExtra> extra;
  ASSERT_EQ(shape.Query(extra), IFX_SUCCESS);
  EXPECT_EQ(extra->Bonus(), 30);
  IFXPtr<ITestShape> back;
  ASSERT_EQ(extra.Query(back), IFX_SUCCESS);
  EXPECT_EQ(back.Get(), shape.Get());
  void* alias = nullptr;
  ASSERT_EQ(shape->QueryInterface(IID_ITestAlias, &alias), IFX_SUCCESS);
  EXPECT_EQ(alias, static_cast<void*>(shape.Get()));
  // Gives back the reference the raw query added; otherwise the AddRef below would return 5
  // instead of 4.
  static_cast<ITestShape*>(alias)->Release();
  EXPECT_EQ(extra->AddRef(), 4u);  // shape, extra, back, this one
  extra->Release();
  // With both shape pointers gone, the member's interface alone keeps the whole owner alive, so
  // g_live stays 1 until extra lets go.
  shape.Reset();
  back.Reset();
  EXPECT_EQ(g_live, 1);
  extra.Reset();
  EXPECT_EQ(g_live, 0);
}

TEST(Component, FactoryWhoseQueryFailsLeavesNothing) {
  void* out = &out;
  // The class does not answer this identifier, so the caller gets null and no object may outlive
  // the call.
  EXPECT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestExtra, &out), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestCircle, nullptr), IFX_E_NULL_ARGUMENT);
  EXPECT_EQ(g_live, 0);
}

TEST(Component, FinalReleaseTeardownMayReferenceItself) {
  IFXPtr<ITestShape> shape;
  ASSERT_EQ(IFXMakeComponent<CTestTeardown>(IID_ITestShape, shape.Receive()), IFX_SUCCESS);
  shape.Reset();
  EXPECT_EQ(CTestTeardown::teardowns, 1);
  EXPECT_EQ(g_live, 0);
}

TEST(Component, SingleInstanceIsHandedOutWhileItLives) {
  IFXPtr<ITestShape> first, second;
  ASSERT_EQ(IFXMakeSingleInstance<CTestSingle>(IID_ITestShape, first.Receive()), IFX_SUCCESS);
  ASSERT_EQ(IFXMakeSingleInstance<CTestSingle>(IID_IFXBaseInterface, second.Receive()), IFX_SUCCESS);
  EXPECT_EQ(static_cast<void*>(first.Get()), static_cast<void*>(second.Get()));
  EXPECT_EQ(first->AddRef(), 3u);
  first->Release();
  first.Reset();
  second.Reset();
  EXPECT_EQ(CTestSingle::Live(), nullptr);
  ASSERT_EQ(IFXMakeSingleInstance<CTestSingle>(IID_ITestShape, first.Receive()), IFX_SUCCESS);
  EXPECT_EQ(first->AddRef(), 2u);  // a new instance
  first->Release();
}

TEST(Pointer, CopiesAndMovesKeepCountsBalanced) {
  IFXPtr<ITestCircle> a;
  ASSERT_EQ(IFXMakeComponent<CTestCircle>(IID_ITestCircle, a.Receive()), IFX_SUCCESS);
  {
    // The copy raises the count to 2, and the move hands that reference to c, leaving b empty.
    // Assigning the same object, or c to itself, changes nothing, so AddRef returns 3.
    IFXPtr<ITestCircle> b = a;
    IFXPtr<ITestCircle> c = std::move(b);
    EXPECT_FALSE(b);
    c = a;  // same object: no change
    IFXPtr<ITestCircle>& self = c;
    c = self;
    EXPECT_EQ(a->AddRef(), 3u);
    a->Release();
  }
  EXPECT_EQ(a->AddRef(), 2u);
  a->Release();
  // Detach empties a without releasing, and Adopt takes over that one reference without adding
  // another. Reset therefore destroys the object; an extra reference from Adopt would leave g_live
  // at 1.
  ITestCircle* raw = a.Detach();
  EXPECT_FALSE(a);
  IFXPtr<ITestCircle> adopted = IFXPtr<ITestCircle>::Adopt(raw);
  adopted.Reset();
  EXPECT_EQ(g_live, 0);
}

}  // namespace

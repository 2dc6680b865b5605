/*
 * Checks that IFXReceiveAs lends a callable an untyped slot, returns the callable's result and
 * carries what it left in the slot to the typed out argument.
 */
#include "IFXOutValue.h"

#include <gtest/gtest.h>

namespace {

struct First {
  virtual ~First() = default;
  int first = 1;
};
struct Second {
  virtual ~Second() = default;
  int second = 2;
};
// Second sits past First inside Both, so a wrong cast would show.
struct Both : First, Second {};

TEST(OutValue, ReceiveAsWritesTheOutArgumentAsTheAnswerWroteItsSlot) {
  Both object;
  Both other;
  Second* const interface = &object;
  Second* const before = &other;  // to see it kept or replaced

  Second* out = before;
  EXPECT_EQ(IFXReceiveAs(&out, [&](void** slot) { *slot = interface; return IFX_SUCCESS; }), IFX_SUCCESS);
  EXPECT_EQ(out, interface);
  EXPECT_EQ(out->second, 2);

  out = before;
  EXPECT_EQ(IFXReceiveAs(&out, [](void** slot) { *slot = nullptr; return IFX_E_NOT_SUPPORTED; }), IFX_E_NOT_SUPPORTED);
  EXPECT_EQ(out, nullptr);

  out = before;
  // An answer that leaves its slot alone must leave out alone too, unlike one that writes null.
  EXPECT_EQ(IFXReceiveAs(&out, [](void**) { return IFX_E_OUT_OF_RANGE; }), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(out, before);

  bool sawNull = false;
  EXPECT_EQ(IFXReceiveAs(static_cast<Second**>(nullptr), [&](void** slot) {
              // A null out argument reaches the callable as a null slot, so the callable itself
              // can refuse it.
              sawNull = slot == nullptr;
              return IFX_E_NULL_ARGUMENT;
            }),
            IFX_E_NULL_ARGUMENT);
  EXPECT_TRUE(sawNull);
}

}  // namespace

// Exhaustion thrown by standard containers comes back as a result code.

#include "CatchNoMemory.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(CatchNoMemoryTest, ResultsPassAndExhaustionBecomesNoMemory) {
  EXPECT_EQ(CatchNoMemory([] {}), IFX_SUCCESS);
  EXPECT_EQ(CatchNoMemory([] { return IFX_E_NOT_FOUND; }), IFX_E_NOT_FOUND);
  EXPECT_EQ(CatchNoMemory([]() -> IFXRESULT { throw std::bad_alloc(); }), IFX_E_NO_MEMORY);
  // A request past what a vector can hold throws length_error.
  std::vector<U64> values;
  EXPECT_EQ(CatchNoMemory([&] { values.resize(std::numeric_limits<std::size_t>::max()); }), IFX_E_NO_MEMORY);
  EXPECT_TRUE(values.empty());
}

}  // namespace

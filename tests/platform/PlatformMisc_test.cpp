/*
 * Checks three small platform services: the tick counter, the fixed language id and the library
 * loader with its list of candidate names.
 */
#include <gtest/gtest.h>

#include "PlatformClock.h"
#include "PlatformLibrary.h"
#include "PlatformLocale.h"

namespace {

TEST(PlatformClock, CounterNeverGoesBack) {
  const auto firstTicks = platform::HighResolutionCounter();
  EXPECT_GE(platform::HighResolutionCounter(), firstTicks);
}

TEST(PlatformLocale, LanguageIsFixed) { EXPECT_EQ(platform::SystemLanguageId(), 0x0409u); }

TEST(PlatformLibrary, LoadsTheFirstNameThatExists) {
  platform::DynamicLibrary library;
  EXPECT_FALSE(library.Load({"libdoes-not-exist.so.9"}));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.Find("strlen"), nullptr);
  // The same object is used again, so a failed Load must leave it able to load later.
  ASSERT_TRUE(library.Load({"libdoes-not-exist.so.9", "libc.so.6"}));
  EXPECT_NE(library.Find("strlen"), nullptr);
  EXPECT_EQ(library.Find("no_such_symbol_here"), nullptr);
  platform::DynamicLibrary moved = std::move(library);
  EXPECT_TRUE(moved.IsLoaded());
  // The move empties the source, leaving one owner of the library.
  EXPECT_FALSE(library.IsLoaded());
}

}  // namespace

/*
 * Checks the performance timer's numbered stopwatches against a clock the test controls, and then
 * the millisecond clock itself against the platform's. The fixture swaps the clock source in
 * before each test and puts the old one back afterwards, so elapsed times are exact differences of
 * the values written to g_now.
 */
#include "CIFXPerformanceTimer.h"

#include <gtest/gtest.h>

#include "ComponentRegistry.h"
#include "MillisecondClock.h"
#include "PlatformClock.h"

namespace {

// Not reset between tests, so each test sets it before a reading that matters.
U32 g_now = 0;
U32 TestNow() { return g_now; }

// Sets the clock's time for the length of a test.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = MillisecondClock::SetSource(TestNow); }
  void TearDown() override { MillisecondClock::SetSource(m_previous); }

  IFXPtr<IFXPerformanceTimer> MakeTimer() {
    IFXPtr<IFXPerformanceTimer> timer;
    EXPECT_EQ(IFXCreateComponent(CID_CIFXPerformanceTimer, timer), IFX_SUCCESS);
    return timer;
  }

 private:
  MillisecondClock::Source m_previous = nullptr;
};

TEST_F(TimerTest, StartElapsedAndStop) {
  IFXPtr<IFXPerformanceTimer> timer = MakeTimer();
  U32 elapsed = 99;
  // Stopping a timer that never ran succeeds and leaves its elapsed time at 0.
  ASSERT_EQ(timer->StopTimer(5), IFX_SUCCESS);  // never started
  ASSERT_EQ(timer->GetElapsed(5, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 0u);

  g_now = 1000;
  ASSERT_EQ(timer->StartTimer(5), IFX_SUCCESS);
  g_now = 1020;
  ASSERT_EQ(timer->GetElapsed(5, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 20u);
  g_now = 1030;  // still running
  ASSERT_EQ(timer->GetElapsed(5, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 30u);
  g_now = 1050;
  ASSERT_EQ(timer->StopTimer(5), IFX_SUCCESS);
  g_now = 5000;  // stopped: the value stays
  ASSERT_EQ(timer->GetElapsed(5, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 50u);

  // The timers are independent; a clock reading below the start counts as
  // the distance between the two.
  g_now = 300;
  // Started at 300 and read at 200, the timer gives 100; a plain unsigned subtraction would wrap
  // to a huge value.
  ASSERT_EQ(timer->StartTimer(127), IFX_SUCCESS);
  g_now = 200;
  ASSERT_EQ(timer->GetElapsed(127, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 100u);
  ASSERT_EQ(timer->GetElapsed(5, &elapsed), IFX_SUCCESS);
  EXPECT_EQ(elapsed, 50u);
  timer->StopTimer(127);
}

TEST_F(TimerTest, IndicesBeyondTheTimersAndNullOutAreRefused) {
  IFXPtr<IFXPerformanceTimer> timer = MakeTimer();
  U32 elapsed = 0;
  // 128 is the first index refused; 127, used in the test above, is the last valid one.
  EXPECT_EQ(timer->StartTimer(128), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(timer->StopTimer(128), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(timer->GetElapsed(0xFFFFFFFFu, &elapsed), IFX_E_OUT_OF_RANGE);
  EXPECT_EQ(timer->GetElapsed(0, nullptr), IFX_E_NULL_ARGUMENT);
}

TEST_F(TimerTest, OneInstanceWhileItLives) {
  IFXPtr<IFXPerformanceTimer> first = MakeTimer();
  IFXPtr<IFXPerformanceTimer> second = MakeTimer();
  EXPECT_EQ(first.Get(), second.Get());
  // Both pointers share one object, each with its own reference, so it is destroyed only once both
  // are reset below.
  EXPECT_EQ(static_cast<CIFXPerformanceTimer*>(first.Get())->RefCount(), 2u);
  g_now = 10;
  first->StartTimer(1);
  g_now = 15;
  first->StopTimer(1);
  first.Reset();
  second.Reset();
  // A fresh instance starts with every timer at 0.
  IFXPtr<IFXPerformanceTimer> fresh = MakeTimer();
  U32 elapsed = 99;
  ASSERT_EQ(fresh->GetElapsed(1, &elapsed), IFX_SUCCESS);
  // Timer 1 had measured 5 on the earlier instance, so 0 shows that nothing carried over.
  EXPECT_EQ(elapsed, 0u);
}

// Uses no fixture, so the fake clock is not installed; a null source selects the default one.
TEST(MillisecondClock, DefaultSourceIsThePlatformClock) {
  const MillisecondClock::Source previous = MillisecondClock::SetSource(nullptr);
  MillisecondClock::Startup();
  EXPECT_TRUE(MillisecondClock::UsesCounter());
  const U32 before = platform::MillisecondsNow();
  const U32 now = MillisecondClock::Now();
  const U32 after = platform::MillisecondsNow();
  // Tests that now lies between before and after by unsigned distances, which also holds if the
  // counter wraps: with before 0xFFFFFFFE, now 1 and after 3, it compares 3 with 5.
  EXPECT_LE(now - before, after - before);
  MillisecondClock::Shutdown();
  MillisecondClock::SetSource(previous);
}

}  // namespace

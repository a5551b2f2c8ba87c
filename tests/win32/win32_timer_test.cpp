// The workers' waits and the finer system timer.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "win32_tick_timer.h"

namespace {

// The workers' waits: a timer of the high-resolution kind where the system has it (Wine 8 has), a
// due time that has passed returns at once, and no wait ends before its due time.
TEST(Win32Timer, WaitsAreHighResolutionAndEndAtTheirDueTimeNeverBefore)
{
    WaitTimer timer;
    EXPECT_TRUE(timer.HighResolution());

    const TickTime before = PerformanceCounterNow();
    timer.WaitUntil(before - std::chrono::seconds(1));
    EXPECT_LT(PerformanceCounterNow() - before, std::chrono::milliseconds(100)) << "a past due time was waited for";

    for (const TickTime wait : {TickTime{std::chrono::microseconds(300)}, TickTime{std::chrono::milliseconds(17)}}) {
        const TickTime due = PerformanceCounterNow() + wait;
        timer.WaitUntil(due);
        EXPECT_GE(PerformanceCounterNow(), due);
    }

    WaitTimer plain(false);
    EXPECT_FALSE(plain.HighResolution());
    const TickTime due = PerformanceCounterNow() + std::chrono::milliseconds(5);
    plain.WaitUntil(due);
    EXPECT_GE(PerformanceCounterNow(), due);
}

// Where waits are not high-resolution, the system timer is made finer while the render worker
// holds it, and every begin is matched by an end, at a release or when the hold goes.
TEST(Win32Timer, TheFineTimerIsAskedForOnceAHoldAndAlwaysGivenBack)
{
    static int begins = 0;
    static int ends = 0;
    static unsigned granted = 0;
    begins = ends = 0;
    const TimerPeriodCalls calls{[](unsigned ms) {
                                     ++begins;
                                     EXPECT_EQ(ms, 1u);
                                     return granted;
                                 },
                                 [](unsigned ms) {
                                     ++ends;
                                     EXPECT_EQ(ms, 1u);
                                     return 0u;
                                 }};
    {
        FineTimerHold hold(calls);
        hold.Hold(false);
        EXPECT_EQ(begins + ends, 0) << "released what was never held";
        hold.Hold(true);
        hold.Hold(true);
        EXPECT_TRUE(hold.Held());
        EXPECT_EQ(begins, 1);
        hold.Hold(false);
        hold.Hold(false);
        EXPECT_EQ(ends, 1);
        hold.Hold(true);
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2) << "a hold left behind";

    granted = 97; // TIMERR_NOCANDO
    begins = ends = 0;
    {
        FineTimerHold refused(calls);
        refused.Hold(true);
        EXPECT_FALSE(refused.Held());
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 0) << "gave back what was refused";
    granted = 0;

    FineTimerHold winmm; // the system's own, from System32
    winmm.Hold(true);
    EXPECT_TRUE(winmm.Held());
    winmm.Hold(false);
    EXPECT_FALSE(winmm.Held());
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clock_run.h"
#include "worker_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr TickTime kPeriod = 1'000'000'000ns / 60;
constexpr TickTime kRun = 10s;

// The shortest time between two ticks in a row.
TickTime ShortestGap(const std::vector<TickTime>& starts)
{
    TickTime shortest = TickTime::max();
    for (std::size_t k = 1; k < starts.size(); ++k) {
        shortest = std::min(shortest, starts[k] - starts[k - 1]);
    }
    return shortest;
}

// The longest time between two ticks in a row.
TickTime LongestGap(const std::vector<TickTime>& starts)
{
    TickTime longest{};
    for (std::size_t k = 1; k < starts.size(); ++k) {
        longest = std::max(longest, starts[k] - starts[k - 1]);
    }
    return longest;
}

enum class Overrun { None, Render, Input };

struct ClockCase {
    const char* name;
    TestClock::WaitModel waits; // empty: every wait ends at its deadline
    Overrun overrun;
};

// Both workers for ten seconds of a virtual clock against the ways a system's waits end, and a
// tick whose work takes a period and a half, once, half-way through.
TEST_F(WorkerTest, BothWorkersKeepTheirRateAndTheFrameFollowsTheInputOnEveryClock)
{
    const ClockCase cases[] = {
        {"exact waits", {}, Overrun::None},
        {"waits ending on Windows' default 15.625 ms interrupt", InterruptGrid(15'625'000ns), Overrun::None},
        {"waits ending 0 to 2 ms late", LateAtRandom(2ms, 7), Overrun::None},
        {"a render tick of 1.5 periods", {}, Overrun::Render},
        {"an input tick of 1.5 periods", {}, Overrun::Input},
        {"a render tick of 1.5 periods on the 15.625 ms interrupt", InterruptGrid(15'625'000ns), Overrun::Render},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform platform(kWidth, kHeight, kBackground);
        platform.Clock().SetWaitModel(c.waits);
        bool overran = false;
        TickTime overrunAt{};
        const auto overrunOnce = [&platform, &overran, &overrunAt] {
            if (!overran && platform.Now() >= kRun / 2) {
                overran = true;
                overrunAt = platform.Now();
                platform.Clock().AdvanceTime(kPeriod * 3 / 2);
            }
        };
        const auto overrunIf = [&overrunOnce](bool here) {
            return here ? std::function<void()>(overrunOnce) : nullptr;
        };
        const ClockRun run = RunWorkersOnClock(platform, kRun, overrunIf(c.overrun == Overrun::Input),
                                               overrunIf(c.overrun == Overrun::Render));
        SetPlatform(platform_, platform_.Sinks());
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(overran, c.overrun != Overrun::None);

        // A second's worth of ticks is 60, whatever the waits do; an overrun costs at most one.
        const auto fewest = static_cast<std::size_t>(c.overrun == Overrun::None ? 599 : 598);
        EXPECT_GE(run.render.size(), fewest);
        EXPECT_LE(run.render.size(), 601u);
        EXPECT_GE(run.input.size(), fewest);
        EXPECT_LE(run.input.size(), 601u);
        EXPECT_GE(ShortestGap(run.render), kPeriod / 4);
        EXPECT_GE(ShortestGap(run.input), kPeriod / 4);
        // A frame within a period of each reading, but for the readings that the overrun delays.
        const TickTime delayedFrom = overrunAt - kPeriod;
        EXPECT_LE(run.LongestWaitForAFrame(delayedFrom, overran ? delayedFrom + kPeriod * 4 : TickTime{}), kPeriod);
    }
}

// The wall clock stepped in the middle of a wait, while sparks fly: every tick still comes one
// period after the one before, neither later nor in a burst, whichever way the clock jumps.
TEST_F(WorkerTest, AStepOfTheWallClockNeitherDelaysNorHurriesATick)
{
    constexpr TickTime kLength = 3s;
    const struct {
        const char* name;
        TickTime by;
    } steps[] = {{"back 30 s", -30s}, {"forward 30 s", 30s}, {"back one hour", -1h}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        TestPlatform platform(kWidth, kHeight, kBackground);
        platform.SetTime(1'700'000'000);
        // Half-way between two ticks of the input worker, and a little after a frame.
        platform.Clock().StepWallClock(kLength / 2 + kPeriod / 2, step.by);
        // The wall clock as the last input tick before the end read it.
        std::uint32_t wall = 0;
        const ClockRun run = RunWorkersOnClock(platform, kLength, [&platform, &wall, kLength] {
            if (platform.Now() < kLength) {
                wall = platform.CurrentTime();
            }
        });
        SetPlatform(platform_, platform_.Sinks());
        ASSERT_TRUE(run.ran);
        // The first frame comes at once; the next one falls into step an eighth of a period
        // after the input worker's tick.
        const std::vector<TickTime> render(run.render.begin() + 1, run.render.end());
        for (const auto* ticks : {&render, &run.input}) {
            SCOPED_TRACE(ticks == &render ? "render" : "input");
            EXPECT_LE(LongestGap(*ticks), kPeriod + 1us);
            EXPECT_GE(ShortestGap(*ticks), kPeriod - 1us);
            EXPECT_GE(ticks->size(), 179u);
            EXPECT_LE(ticks->size(), 181u);
        }
        EXPECT_LE(run.LongestWaitForAFrame(), kPeriod);
        EXPECT_EQ(wall, 1'700'000'002 + std::chrono::duration_cast<std::chrono::seconds>(step.by).count())
            << "the wall clock did not step";
    }
}

TEST_F(WorkerTest, TheFineTimerIsHeldOnlyWhileSparksAreInTheAir)
{
    g_screenSize = {kWidth, kHeight};
    StartRender();
    EXPECT_EQ(platform_.GetCounts().fineTimerHolds, 0) << "held with nothing in the air";

    const auto spawn = [] {
        std::lock_guard lock(g_engineLock);
        g_cursor = {kWidth / 2, kHeight / 2, kBackground};
        SpawnSparks("MouseClick");
    };
    spawn();
    Tick();
    EXPECT_EQ(platform_.GetCounts().fineTimerHolds, 1);
    EXPECT_EQ(platform_.GetCounts().fineTimerReleases, 0);
    for (int tick = 0; tick < 1000 && !g_sparks.empty(); ++tick) {
        Tick();
    }
    ASSERT_TRUE(g_sparks.empty());
    Tick();
    EXPECT_EQ(platform_.GetCounts().fineTimerReleases, 1) << "kept once the last spark was gone";

    spawn();
    Tick();
    g_renderState = STATE_STOPPED;
    WakeAndAwaitEnd();
    EXPECT_EQ(platform_.GetCounts().fineTimerHolds, 2);
    EXPECT_EQ(platform_.GetCounts().fineTimerReleases, 2) << "kept after a stop with sparks in the air";
}

} // namespace

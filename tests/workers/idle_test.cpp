#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "worker_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr TickTime kPeriod = 1'000'000'000ns / 60;
constexpr std::int32_t kWidth = 64;
constexpr std::int32_t kHeight = 48;
constexpr ColorRef kBackground = 0x00102030;
constexpr std::int32_t kRestX = 30;
constexpr std::int32_t kRestY = 20;

// Both workers on a clock that runs on its own, from an empty list with the mouse at rest and
// the button up, where the platform lets them wait for a wake; the mouse then does what `events`
// say.
struct RestRun {
    bool ran = false;
    std::vector<TickTime> readings; // of the cursor, one an input tick
    std::vector<TickTime> frames;   // one a render tick with sparks in the air
    TestPlatform::Counts counts;

    // The first time at or after `t` in `times`, or TickTime::max().
    static TickTime FirstFrom(const std::vector<TickTime>& times, TickTime t)
    {
        const auto found = std::lower_bound(times.begin(), times.end(), t);
        return found == times.end() ? TickTime::max() : *found;
    }
    // How many readings fell in [from, to).
    std::size_t ReadingsBetween(TickTime from, TickTime to) const
    {
        return static_cast<std::size_t>(
            std::count_if(readings.begin(), readings.end(), [&](TickTime t) { return t >= from && t < to; }));
    }
};

RestRun RunFromRest(TestPlatform& platform, TickTime length, std::vector<TestPlatform::MouseEvent> events = {},
                    std::uint16_t button = 0)
{
    {
        std::lock_guard lock(g_engineLock);
        g_sparks.clear();
        g_cursor = {kRestX, kRestY, 0};
        g_prevCursor = g_cursor;
    }
    g_screenSize = {kWidth, kHeight};
    platform.SetIdleWaits(true);
    platform.SetCursor(kRestX, kRestY);
    platform.SetButtonSteady(button);
    for (TestPlatform::MouseEvent& event : events) {
        platform.ScheduleMouse(std::move(event));
    }
    SetPlatform(platform, platform.Sinks());
    RestRun run;
    std::mutex mutex;
    platform.OnCursorQuery([&] {
        std::lock_guard lock(mutex);
        run.readings.push_back(platform.Now());
    });
    platform.Input().OnRenderWork([&] {
        std::lock_guard lock(mutex);
        run.frames.push_back(platform.Now());
    });
    CSparkEngine engine;
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    run.ran = engine.StartRenderWorker() && engine.StartInputWorker() && platform.Clock().RunClockUntil(2, length);
    run.counts = platform.GetCounts();
    platform.SetFreeRunning(true);
    run.ran = StopWorkers(TestPlatform::kWaitBound) && run.ran;
    platform.OnCursorQuery({});
    platform.Input().OnRenderWork({});
    const auto pastTheEnd = [length](TickTime t) { return t > length; };
    std::erase_if(run.readings, pastTheEnd);
    std::erase_if(run.frames, pastTheEnd);
    return run;
}

// At rest, with nothing in the air, the render worker waits for a wake with no deadline and the
// input worker polls four times a second; a button held down keeps the input worker at the tick
// rate, as sparks in the air do.
TEST_F(WorkerTest, AtRestNeitherWorkerWakesOnATimerButTheSlowPoll)
{
    TestPlatform platform(kWidth, kHeight, kBackground);
    const RestRun run = RunFromRest(platform, 10s);
    SetPlatform(platform_, platform_.Sinks());
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.counts.renderSleeps, 0) << "the render worker ticked with nothing in the air";
    EXPECT_EQ(run.counts.renderIdleWaits, 1);
    EXPECT_TRUE(run.frames.empty());
    // The first ticks find the mouse at rest; then only the poll.
    EXPECT_EQ(run.ReadingsBetween(0s, kPeriod * kRestTicksBeforeIdle), static_cast<std::size_t>(kRestTicksBeforeIdle));
    EXPECT_LE(run.ReadingsBetween(1s, 10s), 36u);
    EXPECT_GE(run.ReadingsBetween(1s, 10s), 35u) << "the slow poll stopped";
    EXPECT_EQ(platform.Clock().WaitDeadlines().size(), static_cast<std::size_t>(kRestTicksBeforeIdle - 1))
        << "the input worker waited for a tick's due time at rest";

    TestPlatform held(kWidth, kHeight, kBackground);
    const RestRun heldRun = RunFromRest(held, 3s, {}, 0x8000);
    SetPlatform(platform_, platform_.Sinks());
    ASSERT_TRUE(heldRun.ran);
    EXPECT_GE(heldRun.ReadingsBetween(0s, 3s), 180u) << "a button held down let the input worker rest";
    EXPECT_EQ(heldRun.counts.inputIdleWaits, 0);
}

// From rest, the first movement the system reports wakes the input worker: the tick that sees it
// comes at once and its frame within a period. A cursor moved without a report is seen by the
// poll; a press is seen at once and, read as pressed since the last query, thrown at the next
// tick, as ever; where the system reports presses, the tick it wakes throws it, also a tap whose
// key-state bit another program took.
TEST_F(WorkerTest, TheFirstMovementOrPressFromRestIsSeenWithinAPeriod)
{
    constexpr TickTime kAt = 5s + 123'456us; // in the middle of an idle wait
    const struct {
        const char* name;
        TestPlatform::MouseEvent event;
        TickTime readingWithin;
        TickTime frameWithin;
        bool pressReports = false;
    } cases[] = {
        {"a reported movement", {kAt, kRestX + 5, kRestY, true, {}, {}}, 0s, kPeriod},
        {"a reported press",
         {kAt, kRestX, kRestY, true, {0x8001}, 0x8000, button_flags::kLeftDown},
         0s,
         kPeriod + kPeriod / 8},
        {"a movement without a report", {kAt, kRestX + 5, kRestY, false, {}, {}}, kIdlePollInterval, kIdlePollInterval},
        {"a reported tap, its key-state bit taken",
         {kAt, kRestX, kRestY, true, {}, {}, button_flags::kLeftDown | button_flags::kLeftUp},
         0s,
         kPeriod,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform platform(kWidth, kHeight, kBackground);
        platform.Input().SetPressReports(c.pressReports);
        const RestRun run = RunFromRest(platform, 7s, {c.event});
        SetPlatform(platform_, platform_.Sinks());
        ASSERT_TRUE(run.ran);
        EXPECT_LE(RestRun::FirstFrom(run.readings, kAt) - kAt, c.readingWithin);
        ASSERT_FALSE(run.frames.empty()) << "no burst was thrown";
        EXPECT_GE(run.frames.front(), kAt);
        EXPECT_LE(run.frames.front() - kAt, c.frameWithin);
        // The sparks keep the input worker at the tick rate until they are gone.
        const TickTime burst = run.frames.front();
        EXPECT_GE(run.ReadingsBetween(burst + kPeriod / 2, burst + kPeriod / 2 + 500ms), 29u);
    }
}

// Reports that show the mouse at rest wake nothing: from the time they begin, the input worker
// ticks only at its slow poll. A place is worth a wake only once it differs from the last one.
TEST_F(WorkerTest, ReportsOfTheMouseAtRestAddNoWake)
{
    using namespace button_flags;
    const struct {
        const char* name;
        std::vector<std::uint16_t> buttons; // one report each, in turn
        bool absolute;
    } cases[] = {
        {"reports of no motion", {0}, false},
        {"the wheel, and the other button pressed and released", {kWheel, kRightDown, kRightUp}, false},
        {"a release of the primary button", {kLeftUp}, false},
        {"the place where the cursor is, again and again", {0}, true},
    };
    constexpr TickTime kFrom = 2s;
    constexpr TickTime kUntil = 5s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten reports a second; the first place an absolute report gives is new, at 1 s.
        std::vector<TestPlatform::MouseEvent> events;
        events.push_back({1s, kRestX, kRestY, true, {}, {}, 0, c.absolute});
        for (int k = 0; kFrom + k * 100ms < kUntil; ++k) {
            const std::uint16_t buttons = c.buttons[static_cast<std::size_t>(k) % c.buttons.size()];
            events.push_back({kFrom + k * 100ms, kRestX, kRestY, true, {}, {}, buttons, c.absolute});
        }
        TestPlatform platform(kWidth, kHeight, kBackground);
        const RestRun run = RunFromRest(platform, kUntil, events);
        SetPlatform(platform_, platform_.Sinks());
        ASSERT_TRUE(run.ran);
        EXPECT_LE(run.ReadingsBetween(kFrom, kUntil), 13u) << "a report at rest woke the input worker";
        EXPECT_TRUE(run.frames.empty());
    }
}

} // namespace

/*
 * Drives the input worker one tick at a time and counts the sparks it adds to g_sparks. A test
 * puts the cursor, the button and the settings in place first, because StartInput already runs the
 * worker's first tick; each Tick then runs one more. The worker sleeps between ticks, which is
 * when the tests change its input and read the shared globals. The list is left alone when a
 * worker ends, so a test that starts several workers either clears it or counts on from what is
 * there.
 */
#include <utility>
#include <vector>

#include "worker_fixture.h"

namespace {

// Movement bursts have 4 sparks and click bursts 3, so the size of the list tells which were
// thrown: 4 is one movement, 6 is two clicks and 7 is one of each.
class InputWorkerTest : public WorkerTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that the values set below are the ones in force when the test
        // body starts.
        WorkerTest::SetUp();
        // Bursts stay in the list (no render worker runs), each a known number of sparks.
        g_settings.moveCount = 4;
        g_settings.clickCount = 3;
        g_settings.radiusMin = 0;
        g_settings.radiusMax = 0;
    }

    // The stop is written before the wake: the worker sleeps at the end of its tick and has to
    // find the new state when it wakes, or it would tick on and the wait for its end would fail.
    void StopInput()
    {
        g_inputState = STATE_STOPPED;
        WakeAndAwaitEnd();
    }

    // Reads the list without g_engineLock, so call it only while the input worker sleeps or has
    // ended. A spark counts only when both coordinates match exactly.
    std::size_t SparksAt(std::int32_t x, std::int32_t y)
    {
        std::size_t n = 0;
        for (const Spark& s : g_sparks) {
            n += (s.x == x && s.y == y) ? 1 : 0;
        }
        return n;
    }
};

// Each tick is compared with the sample of the tick before, one axis at a time. With sensitivity
// 2, (1, 1) throws nothing because neither axis reaches 2, while (1, -3) throws through y alone.
// Two steps of (1, 0) throw nothing either, since the distance does not add up over ticks.
TEST_F(InputWorkerTest, MovementBurstNeedsTheSensitivityOnOneAxisWithinOneTick)
{
    struct Case {
        const char* name;
        std::int32_t sensitivity;
        std::vector<std::pair<int, int>> moves; // one per tick after the first
        std::size_t bursts;
    };
    const Case cases[] = {
        {"one point per tick", 2, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}}, 0},
        {"(1, 1)", 2, {{1, 1}}, 0},
        {"(2, 0)", 2, {{2, 0}}, 1},
        {"(0, -2)", 2, {{0, -2}}, 1},
        {"(-2, 0)", 2, {{-2, 0}}, 1},
        {"(1, -3)", 2, {{1, -3}}, 1},
        {"two points over two ticks", 2, {{1, 0}, {1, 0}}, 0},
        {"sensitivity 0, cursor still", 0, {{0, 0}, {0, 0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        // The button has no part here, so whatever lands in the list comes from movement.
        g_settings.clickEnabled = false;
        g_settings.cursorSensitivity = c.sensitivity;
        int x = 20;
        int y = 20;
        // The last sample equals the cursor, so the first tick sees a movement of 0. That throws
        // nothing at sensitivity 2 but does at sensitivity 0, which is why the last case expects 3
        // bursts from 2 moves: one at the start and one for each Tick, 12 sparks in all.
        g_cursor = {x, y, 0};
        platform_.SetCursor(x, y);
        StartInput();
        for (const auto& [dx, dy] : c.moves) {
            x += dx;
            y += dy;
            platform_.SetCursor(x, y);
            Tick();
        }
        EXPECT_EQ(g_sparks.size(), 4 * c.bursts);
        StopInput();
    }
}

// The cursor jumps from (20, 20) to (30, 25), and the burst belongs to the end of the jump, not
// its start.
TEST_F(InputWorkerTest, MovementBurstStartsAtTheNewSampleWithTheColourUnderIt)
{
    platform_.Screen().SetPixel(30, 25, 0x00ABCDEF);
    g_cursor = {20, 20, 0};
    platform_.SetCursor(30, 25);
    StartInput();
    ASSERT_EQ(g_sparks.size(), 4u);
    for (const Spark& s : g_sparks) {
        EXPECT_EQ(s.x, 30);
        EXPECT_EQ(s.y, 25);
        EXPECT_EQ(s.underColor, 0x00ABCDEFu);
    }
    // The tick moves the old sample to g_prevCursor before it stores the new one, together with
    // the colour read at the new place.
    EXPECT_EQ(g_prevCursor.x, 20);
    EXPECT_EQ(g_cursor.color, 0x00ABCDEFu);
}

// In a reading, 0x8000 says the button is down now and 0x0001 that it was pressed since the last
// query. A burst belongs to the press, not to the readings that follow while it is held.
TEST_F(InputWorkerTest, OneClickBurstPerPressOfThePrimaryButton)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> readings; // one or two queries a tick, in order
        std::uint16_t steady;                // once the readings run out
        std::vector<std::size_t> burstsAfterTick;
        // The physical button the readings are of, and whether the user swapped the buttons.
        MouseButton button = MouseButton::Left;
        bool swapped = false;
    };
    // A first reading of 0x8001 throws nothing in its own tick; the 0x8000 after it does, hence
    // {0, 1, 1}. In "released then pressed again" the second burst is there after tick 4 although
    // its 0x8000 is the fifth reading, because one tick took two readings.
    const Case cases[] = {
        {"held for many ticks", {}, 0x8000, {1, 1, 1, 1, 1}},
        {"a tap: pressed and released between ticks", {0x0001, 0x0000}, 0x0000, {1, 1, 1}},
        {"two taps", {0x0001, 0x0001}, 0x0000, {1, 2, 2}},
        {"a tap, then a press held", {0x0001, 0x8000}, 0x8000, {1, 2, 2}},
        {"a tap reading while the button is held", {0x8000, 0x0001, 0x0000}, 0x0000, {1, 1, 1}},
        {"press seen first as 0x8001", {0x8001, 0x8000}, 0x8000, {0, 1, 1}},
        {"released then pressed again", {0x8000, 0x0000, 0x0000, 0x8001, 0x8000}, 0x8000, {1, 1, 1, 2, 2}},
        {"down but never read as 0 in between", {0x8000, 0x8001, 0x8000}, 0x8000, {1, 1, 1}},
        {"swapped: a press of the right button", {0x8001, 0x8000}, 0x8000, {0, 1, 1}, MouseButton::Right, true},
        {"swapped: a tap of the right button", {0x0001}, 0x0000, {1, 1}, MouseButton::Right, true},
        // Steady readings alone: what is queued for a button that is never read would stay.
        {"swapped: the left button held", {}, 0x8000, {0, 0, 0}, MouseButton::Left, true},
        {"not swapped: the right button held", {}, 0x8000, {0, 0, 0}, MouseButton::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        g_settings.moveEnabled = false;
        platform_.Input().SetButtonsSwapped(c.swapped);
        for (std::uint16_t r : c.readings) {
            platform_.Input().QueueButtonReadings({r}, c.button);
        }
        // Readings and steady state are both in place before the start, since the first tick
        // already queries the button.
        platform_.SetButtonSteady(c.steady, c.button);
        StartInput();
        for (std::size_t tick = 0; tick < c.burstsAfterTick.size(); ++tick) {
            // StartInput has run tick 0, so only the later entries need a Tick of their own.
            if (tick > 0) {
                Tick();
            }
            EXPECT_EQ(g_sparks.size(), 3 * c.burstsAfterTick[tick]) << "after tick " << tick + 1;
        }
        StopInput();
        // The platform lives on into the next case, which may set only the other button and would
        // leave this one held.
        platform_.SetButtonSteady(0, c.button);
    }
}

// Where the system reports the buttons, each press it reports throws once, whatever the key state
// shows of it and whenever the report comes; the key state only says that the button is held.
TEST_F(InputWorkerTest, OneClickBurstPerReportedPressOfThePrimaryButton)
{
    using namespace button_flags;
    // Each entry of `reports` is sent as a report of its own, so a tap within one tick is two
    // entries, down and then up.
    struct Step {
        std::vector<std::uint16_t> reports; // before the tick, each one report's transitions
        std::uint16_t key;                  // the button's key state in the tick
        std::size_t burstsAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> ticks;
        // The button whose key state `key` is, and whether the user swapped the buttons.
        MouseButton button = MouseButton::Left;
        bool swapped = false;
        // The first step's reports come while the worker waits at rest, and wake it.
        bool atRest = false;
    };
    // Only reported downs of the primary button count. Two taps within one tick are four reports
    // with two downs, so 2 bursts and 6 sparks, although the key state shows a single 0x0001. A
    // key state of 0x8000 with no report yet throws nothing; the burst comes in the tick after the
    // report.
    const Case cases[] = {
        {"a tap reported while the worker waits at rest, read as pressed, then as up",
         {{{kLeftDown}, 0x8001, 1}, {{kLeftUp}, 0x0000, 1}, {{}, 0x0000, 1}},
         MouseButton::Left,
         false,
         true},
        {"a tap whose key-state bit another program took", {{{kLeftDown, kLeftUp}, 0x0000, 1}, {{}, 0x0000, 1}}},
        {"a press reported before the tick that reads it",
         {{{kLeftDown}, 0x8001, 1}, {{}, 0x8000, 1}, {{kLeftUp}, 0x0000, 1}}},
        {"a press read before its report comes", {{{}, 0x8000, 0}, {{kLeftDown}, 0x8000, 1}, {{kLeftUp}, 0x0000, 1}}},
        {"a tap read before its report comes", {{{}, 0x0001, 0}, {{kLeftDown, kLeftUp}, 0x0000, 1}}},
        {"held for many ticks", {{{kLeftDown}, 0x8000, 1}, {{}, 0x8000, 1}, {{}, 0x8000, 1}}},
        {"two taps within one tick", {{{kLeftDown, kLeftUp, kLeftDown, kLeftUp}, 0x0001, 2}, {{}, 0x0000, 2}}},
        {"swapped: a tap of the right button", {{{kRightDown, kRightUp}, 0x0001, 1}}, MouseButton::Right, true},
        {"swapped: the left button", {{{kLeftDown}, 0x8000, 0}, {{kLeftUp}, 0x0000, 0}}, MouseButton::Left, true},
        {"the right button, the middle one and the wheel", {{{kRightDown, kRightUp, kMiddleDown, kWheel}, 0x0000, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        g_settings.moveEnabled = false;
        platform_.Input().SetPressReports(true);
        platform_.Input().SetButtonsSwapped(c.swapped);
        platform_.SetIdleWaits(c.atRest);
        StartInput();
        if (c.atRest) {
            // Counts from 1 because StartInput ran the first tick at rest; kRestTicksBeforeIdle
            // ticks in all bring the worker to its idle wait.
            for (int tick = 1; tick < kRestTicksBeforeIdle; ++tick) {
                Tick();
            }
            // The report has to arrive during the idle wait. Sent earlier, it would be taken by an
            // ordinary tick and the wake would go untested.
            ASSERT_TRUE(platform_.AwaitCounts([](const TestPlatform::Counts& n) { return n.inputIdleWaits == 1; }));
        }
        for (std::size_t tick = 0; tick < c.ticks.size(); ++tick) {
            const Step& step = c.ticks[tick];
            // The key state is set before the reports, because at rest a report wakes the worker
            // at once and its tick may read the key before this thread goes on.
            platform_.SetButtonSteady(step.key, c.button);
            // Taken before the reports for the same reason: the woken tick may already be asleep
            // again by the time they are sent, and a count taken then would wait for a sleep that
            // does not come.
            const int sleeps = platform_.GetCounts().inputSleeps;
            for (std::uint16_t report : step.reports) {
                platform_.ReportButtons(report);
            }
            if (tick == 0 && c.atRest) {
                // The report ended the wait: its tick runs, and the worker ticks on.
                ASSERT_TRUE(
                    platform_.AwaitCounts([sleeps](const TestPlatform::Counts& n) { return n.inputSleeps > sleeps; }));
            } else {
                Tick();
            }
            EXPECT_EQ(g_sparks.size(), 3 * step.burstsAfter) << "after tick " << tick + 1;
        }
        StopInput();
        platform_.SetButtonSteady(0, c.button);
    }
}

// With the settings window open or the animation off no worker runs, and a press made then throws
// nothing when one starts again, even while the button is still held.
TEST_F(InputWorkerTest, APressReportedWhileNoWorkerRanThrowsNothing)
{
    // The button reads as held from before the start to the end of the test, so the one burst at
    // the end can only come from the new report.
    g_settings.moveEnabled = false;
    platform_.Input().SetPressReports(true);
    platform_.ReportButtons(button_flags::kLeftDown);
    platform_.SetButtonSteady(0x8000);
    StartInput();
    Tick();
    EXPECT_TRUE(g_sparks.empty());

    platform_.ReportButtons(button_flags::kLeftUp);
    platform_.ReportButtons(button_flags::kLeftDown);
    Tick();
    EXPECT_EQ(g_sparks.size(), 3u) << "the next press throws";
}

// That a press has had its burst is known only to the worker that threw it. The first worker
// throws 3 sparks and nothing more on its second tick; the next one finds the button down and
// throws again, making 6.
TEST_F(InputWorkerTest, ButtonAlreadyDownGivesEveryNewWorkerItsBurst)
{
    g_settings.moveEnabled = false;
    platform_.SetButtonSteady(0x8000);
    StartInput();
    Tick();
    EXPECT_EQ(g_sparks.size(), 3u);
    StopInput();

    StartInput();
    EXPECT_EQ(g_sparks.size(), 6u);
}

TEST_F(InputWorkerTest, WithoutMovementClickBurstsStartAtTheLastSample)
{
    struct Case {
        const char* name;
        CursorSample last;
    };
    const Case cases[] = {
        {"a sample taken earlier", {7, 9, 0x00112233}},
        {"no sample ever taken", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        g_cursor = c.last;
        g_settings.moveEnabled = false;
        // Differs from both last samples, so a burst placed by a fresh query would show up at the
        // wrong point.
        platform_.SetCursor(30, 30);
        platform_.SetButtonSteady(0x8000);
        StartInput();
        ASSERT_EQ(g_sparks.size(), 3u);
        EXPECT_EQ(SparksAt(c.last.x, c.last.y), 3u);
        EXPECT_EQ(g_sparks[0].underColor, c.last.color);
        EXPECT_EQ(platform_.GetCounts().cursorQueries, 0);
        StopInput();
    }
}

TEST_F(InputWorkerTest, FailedCursorQueryStillLetsTheClickThrough)
{
    g_cursor = {5, 6, 0x00445566};
    // Unlike g_cursor, so that the copy made by the tick can be seen. After it both samples are
    // (5, 6), the distance is 0 and no movement burst follows.
    g_prevCursor = {1, 1, 0};
    platform_.Input().SetCursorQueriesFail(true);
    platform_.SetButtonSteady(0x8000);
    StartInput();
    EXPECT_EQ(g_prevCursor.x, 5);
    EXPECT_EQ(g_prevCursor.y, 6);
    EXPECT_EQ(g_sparks.size(), 3u) << "no movement burst, one click burst";
    EXPECT_EQ(SparksAt(5, 6), 3u);
    EXPECT_EQ(platform_.GetCounts().screenTakes, 0) << "no colour is read without a position";
}

TEST_F(InputWorkerTest, ThePointSixSixSixShowsTheBoxHoldingTheLockThenStopsBothWorkers)
{
    // The jump of 66 points on each axis gives a movement burst and the held button a click burst,
    // so the tick that shows the box has both still to throw.
    g_cursor = {600, 600, 0};
    platform_.SetCursor(666, 666);
    platform_.SetButtonSteady(0x8000);
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    // Started directly, because the first tick stops inside the box and does not reach the sleep
    // that StartInput waits for.
    ASSERT_TRUE(engine_.StartInputWorker());
    ASSERT_TRUE(platform_.AwaitErrorBox());

    const bool lockFree = g_engineLock.try_lock();
    // If the lock was free, this thread now owns it and must give it back, or the worker could
    // block on it and the test would hang instead of failing.
    if (lockFree) {
        g_engineLock.unlock();
    }
    EXPECT_FALSE(lockFree) << "the animation stands still while the box is open";
    // The stop is written only after the box is closed; until then both states still read as
    // running.
    EXPECT_EQ(g_renderState.load(), STATE_RUNNING);
    EXPECT_EQ(platform_.ErrorBoxCaption(), "Критическая ошибка!");
    EXPECT_EQ(platform_.ErrorBoxText(), "\"...Lasciate ogne speranza, voi ch'intrate...\"\r\n"
                                        "\t\t\tМракослов\r\n\r\nНемедленно перезагрузите компьютер!");

    platform_.CloseErrorBox();
    ASSERT_TRUE(platform_.AwaitSleepers());
    EXPECT_EQ(g_renderState.load(), STATE_STOPPED);
    EXPECT_EQ(g_inputState.load(), STATE_STOPPED);
    EXPECT_EQ(g_sparks.size(), 4u + 3u) << "the same tick still emits both bursts";
    EXPECT_EQ(SparksAt(666, 666), 7u);

    // The stop was written during the tick, so the worker finds it on waking from that tick's
    // sleep and ends without another query.
    WakeAndAwaitEnd();
    EXPECT_EQ(platform_.GetCounts().errorBoxes, 1);
    EXPECT_EQ(platform_.GetCounts().cursorQueries, 1) << "no tick after the stop";
}

// A box that throws nothing still ends a render worker that waits for a wake with nothing in the
// air: the stop alone wakes it.
TEST_F(InputWorkerTest, ThePointSixSixSixEndsAnIdleRenderWorker)
{
    platform_.SetIdleWaits(true);
    StartRender();            // nothing in the air: it waits for a wake, with no deadline
    g_cursor = {666, 666, 0}; // no movement, so no burst
    platform_.SetCursor(666, 666);
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartInputWorker());
    ASSERT_TRUE(platform_.AwaitErrorBox());
    platform_.CloseErrorBox();
    ASSERT_TRUE(platform_.AwaitSleepers(2)); // the render worker's idle wait, the input worker's sleep
    EXPECT_TRUE(g_sparks.empty());

    platform_.WakeSleepers(); // ends the input worker's wait; the render worker's needs a wake
    EXPECT_TRUE(WaitForWorkers(TestPlatform::kWaitBound)) << "the render worker was not woken";
}

// One point off on a single axis is enough: both coordinates must be 666.
TEST_F(InputWorkerTest, ANeighbourOfThePointSixSixSixDoesNothing)
{
    platform_.SetCursor(666, 667);
    StartInput();
    Tick();
    EXPECT_EQ(platform_.GetCounts().errorBoxes, 0);
    EXPECT_EQ(g_renderState.load(), STATE_RUNNING);
    EXPECT_EQ(g_inputState.load(), STATE_RUNNING);
}

TEST_F(InputWorkerTest, AStopWrittenMidTickEndsTheWorkerAfterItsSleep)
{
    struct Case {
        const char* name;
        std::atomic<std::int32_t>* state;
    };
    const Case cases[] = {{"input state", &g_inputState}, {"render state", &g_renderState}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        g_cursor = {10, 10, 0};
        platform_.SetCursor(20, 20);
        std::atomic<std::int32_t>* state = c.state;
        // The cursor query lies inside the tick, so the stop is written after the worker has
        // already decided to run it.
        platform_.OnCursorQuery([state] { *state = STATE_STOPPED; });
        const int queriesBefore = platform_.GetCounts().cursorQueries;
        StartInput(); // the first tick runs to its end and the worker sleeps
        EXPECT_EQ(g_sparks.size(), 4u) << "the tick is completed";
        platform_.OnCursorQuery(nullptr);
        WakeAndAwaitEnd();
        // One query for the tick that was under way and none after the wake, whichever of the two
        // states was stopped.
        EXPECT_EQ(platform_.GetCounts().cursorQueries, queriesBefore + 1);
    }
}

TEST_F(InputWorkerTest, EachStartRereadsTheScreenSize)
{
    platform_.SetReportedScreenSize(100, 50);
    StartInput();
    EXPECT_EQ(g_screenSize.load().width, 100);
    EXPECT_EQ(g_screenSize.load().height, 50);

    // The size changes without a DisplayChanged call, so the running worker keeps the 100 by 50 it
    // read at its start.
    platform_.SetReportedScreenSize(80, 40);
    Tick();
    EXPECT_EQ(g_screenSize.load().width, 100) << "read once per start";

    g_inputState = STATE_STOPPED;
    WakeAndAwaitEnd();
    StartInput();
    EXPECT_EQ(g_screenSize.load().width, 80);
    EXPECT_EQ(g_screenSize.load().height, 40);
}

TEST_F(InputWorkerTest, DoesNotTickWhileTheRenderStateIsNotRunning)
{
    g_renderState = STATE_STOPPED;
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartInputWorker());
    // No wake is needed here: the worker sees the render state before its first tick and ends
    // without sleeping.
    ASSERT_TRUE(WaitForWorkers(TestPlatform::kWaitBound));
    EXPECT_EQ(platform_.GetCounts().cursorQueries, 0);
    // A state of running therefore does not prove that a worker is alive.
    EXPECT_EQ(g_inputState.load(), STATE_RUNNING) << "a worker never writes the state that ended it";
}

} // namespace

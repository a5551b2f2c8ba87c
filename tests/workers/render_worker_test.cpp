/*
 * Runs the render worker on a test platform and checks its life from start to stop: seeding,
 * stepping and removing sparks, idle waits and tick deadlines. StartRender returns once the worker
 * sleeps after its first tick, Tick wakes it for one more, and WakeAndAwaitEnd lets it leave after
 * a stop. Test and worker share globals such as g_sparks, g_renderState and g_settings, so the
 * tests look at them while the worker is held in a sleep or a wait. Progress is told by the
 * platform's counts, not by elapsed time.
 */
#include "worker_fixture.h"

namespace {

class RenderWorkerTest : public WorkerTest {
protected:
    // The previous position equals the current one, so the spark starts as if it had not moved
    // yet. With velX 1, one tick takes x from 10 to 11.
    static Spark LitSpark(float x, float y, float velX, std::int32_t ticksLeft, std::int32_t fadeTicks)
    {
        Spark s;
        s.posX = x;
        s.posY = y;
        s.x = static_cast<std::int32_t>(x);
        s.y = static_cast<std::int32_t>(y);
        s.prevX = s.x;
        s.prevY = s.y;
        s.velX = velX;
        s.ticksLeft = ticksLeft;
        s.fadeTicks = fadeTicks;
        s.brightness = 50;
        s.radius = 2;
        return s;
    }

    void SetUp() override
    {
        // The base goes first: it loads the default settings and sets the screen size to 0 x 0,
        // which would undo the lines below. Without gravity a spark keeps its row, so the tests
        // can name the exact pixel it reaches.
        WorkerTest::SetUp();
        g_settings.gravity = 0.0f;
        g_screenSize = {kWidth, kHeight};
    }

    bool ScreenIsBackground()
    {
        return platform_.Screen().Pixels() == MemorySurface(kWidth, kHeight, kBackground).Pixels();
    }
};

TEST_F(RenderWorkerTest, EveryStartReseedsFromTheClockAndCarriesOnWithTheList)
{
    g_sparks.push_back(LitSpark(10, 10, 1, 10, 5));
    platform_.SetTime(1234);
    StartRender();
    // An exact match also shows that the first tick drew no random number of its own after the
    // seeding.
    EXPECT_EQ(NextRandom(), 4068) << "the first draw after seeding with 1234";
    EXPECT_EQ(g_sparks.at(0).ticksLeft, 9);
    EXPECT_FALSE(ScreenIsBackground());

    g_renderState = STATE_STOPPED;
    WakeAndAwaitEnd();
    EXPECT_TRUE(ScreenIsBackground()) << "a stopped worker takes its sparks off the screen";
    ASSERT_EQ(g_sparks.size(), 1u);
    EXPECT_TRUE(g_sparks[0].hidden);

    platform_.SetTime(99);
    StartRender();
    EXPECT_EQ(NextRandom(), 361) << "the first draw after seeding with 99";
    ASSERT_EQ(g_sparks.size(), 1u);
    // The run that ended on the stop did not step the spark: ticksLeft goes 10, 9, 8 and x goes
    // 10, 11, 12 over the two starts.
    EXPECT_EQ(g_sparks[0].ticksLeft, 8);
    EXPECT_EQ(g_sparks[0].x, 12);
}

TEST_F(RenderWorkerTest, ExpiredSparksLeaveTheListAndTheScreenInTheirTick)
{
    g_sparks.push_back(LitSpark(10, 10, 1, 1, 0)); // dark and expired after its first step
    // Lasts 2 + 1 ticks: still listed after the first and second, gone after the third. The spark
    // above has 1 + 0 and goes in the first.
    g_sparks.push_back(LitSpark(30, 20, 1, 2, 1));
    StartRender();
    ASSERT_EQ(g_sparks.size(), 1u);
    EXPECT_EQ(g_sparks[0].x, 31);
    EXPECT_EQ(platform_.Screen().GetPixel(11, 10), kBackground) << "never painted";
    EXPECT_EQ(platform_.Screen().GetPixel(31, 20), g_settings.sparkColor);

    Tick(); // goes dark: a single pixel
    ASSERT_EQ(g_sparks.size(), 1u);
    Tick(); // expires
    EXPECT_TRUE(g_sparks.empty());
    EXPECT_TRUE(ScreenIsBackground());
}

// Where the platform lets it, the render worker with nothing in the air waits instead of waking
// every tick, with no deadline: only a wake ends it.
class IdleRenderWorkerTest : public RenderWorkerTest {
protected:
    void SetUp() override
    {
        RenderWorkerTest::SetUp();
        platform_.SetIdleWaits(true);
        g_inputState = STATE_STOPPED;
        g_renderState = STATE_RUNNING;
        ASSERT_TRUE(engine_.StartRenderWorker());
        ASSERT_TRUE(platform_.AwaitCounts([](const auto& c) { return c.renderIdleWaits > 0; }));
        EXPECT_EQ(platform_.GetCounts().renderSleeps, 0) << "an idle tick slept a tick";
    }
};

TEST_F(IdleRenderWorkerTest, ABurstOfTheInputWorkerWakesItAndItDrawsAtOnce)
{
    g_screenSize = {kWidth, kHeight};
    // The same position as the platform's cursor, so the held button and not a movement sets off
    // the burst.
    g_cursor = {30, 20, 0};
    platform_.SetCursor(30, 20);
    platform_.SetButtonSteady(0x8000);
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartInputWorker());
    ASSERT_TRUE(platform_.AwaitCounts([](const auto& c) { return c.renderSleeps > 0 && c.inputSleeps > 0; }))
        << "the render worker did not wake for the burst";
    EXPECT_FALSE(g_sparks.empty());
    EXPECT_FALSE(ScreenIsBackground()) << "the burst was not drawn";
    EXPECT_EQ(platform_.GetCounts().renderSleeps, 1) << "with sparks in the air it sleeps a tick";
}

// An idle program holds no frame's memory: once the last spark is gone the screen is given back,
// with everything made for it, and the next burst takes it anew.
TEST_F(IdleRenderWorkerTest, OnceTheLastSparkIsGoneTheScreenIsGivenBackAndTakenAnewForTheNext)
{
    g_screenSize = {kWidth, kHeight};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Both counts are read before the wake; read later, they could already include the sleep
        // or wait that the loop looks for.
        const int waits = platform_.GetCounts().renderIdleWaits;
        int sleeps = platform_.GetCounts().renderSleeps;
        {
            std::lock_guard lock(g_engineLock);
            g_cursor = {30, 20, kBackground};
            SpawnSparks("MouseClick");
        }
        WakeRenderWorker();
        // How many ticks a burst lasts is not fixed here, so the loop wakes the worker sleep by
        // sleep until it waits idle again.
        while (platform_.GetCounts().renderIdleWaits == waits) {
            ASSERT_TRUE(platform_.AwaitCounts(
                [&](const auto& c) { return c.renderSleeps > sleeps || c.renderIdleWaits > waits; }));
            // Must come before the wake: the worker could sleep again at once, and the loop would
            // then wait for a sleep already counted.
            sleeps = platform_.GetCounts().renderSleeps;
            platform_.WakeSleepers();
        }
        // One take per round: the screen is kept from tick to tick while sparks fly, and not taken
        // at all by the idle tick in SetUp.
        EXPECT_EQ(platform_.GetCounts().screenTakes, round);
        EXPECT_EQ(platform_.GetCounts().screensOut, 0) << "kept while idle";
        EXPECT_TRUE(ScreenIsBackground());
    }
}

TEST_F(IdleRenderWorkerTest, AStopOrAStartEndsTheWait)
{
    SeedRandom(77);
    const int firstAfterSeed = NextRandom();
    // Moves the generator off the sequence of 77, so that the draw below can match only if the
    // worker seeded it again.
    SeedRandom(1);
    const int waits = platform_.GetCounts().renderIdleWaits;
    platform_.SetTime(77);
    ASSERT_TRUE(engine_.StartRenderWorker()) << "a start while it lives";
    ASSERT_TRUE(platform_.AwaitCounts([waits](const auto& c) { return c.renderIdleWaits > waits; }));
    EXPECT_EQ(NextRandom(), firstAfterSeed) << "it started over with the new seed";
    engine_.ToggleAnimation();
    EXPECT_TRUE(WaitForWorkers(TestPlatform::kWaitBound)) << "the stop did not end the wait";
}

TEST_F(RenderWorkerTest, AStopWrittenMidTickLetsTheTickFinishAndEndsAfterTheSleep)
{
    g_sparks.push_back(LitSpark(10, 10, 1, 1, 0));
    // The hook runs inside the first tick, after StartRender has set the running state, so the
    // stop lands in the middle of the work.
    platform_.Screens().OnTakeScreen([] { g_renderState = STATE_STOPPED; });
    StartRender();
    EXPECT_TRUE(g_sparks.empty()) << "the removal of the stopped tick still ran";
    WakeAndAwaitEnd();
    EXPECT_EQ(platform_.GetCounts().screenTakes, 1);
    EXPECT_EQ(platform_.GetCounts().renderSleeps, 1);
}

TEST_F(RenderWorkerTest, AWorkerStartedWhileStoppedSeedsAndEndsWithoutATick)
{
    platform_.SetTime(5);
    // StartRender would set the running state and wait for a sleep, so the worker is started by
    // hand.
    g_renderState = STATE_STOPPED;
    ASSERT_TRUE(engine_.StartRenderWorker());
    ASSERT_TRUE(WaitForWorkers(TestPlatform::kWaitBound));
    EXPECT_EQ(platform_.GetCounts().screenTakes, 0);
    EXPECT_EQ(NextRandom(), 54) << "the first draw after seeding with 5";
}

TEST_F(RenderWorkerTest, EachTickIsDueOnePeriodAfterTheLastOneWasDue)
{
    using std::chrono::nanoseconds;
    StartRender();
    g_settings.refreshRate = 30; // read at the end of the next tick
    Tick();
    // At 60 ticks a second the first deadline is 1,000,000,000 / 60 = 16,666,666 ns. The second
    // adds a period at 30, 33,333,333 ns, to that deadline and not to the time the tick ended,
    // which gives 49,999,999.
    EXPECT_EQ(platform_.Clock().WaitDeadlines(),
              (std::vector<TickTime>{nanoseconds{16'666'666}, nanoseconds{49'999'999}}));
}

} // namespace

#include <random>

#include "worker_fixture.h"

namespace {

using LifecycleTest = WorkerTest;

TEST_F(LifecycleTest, AStartWhileTheRenderWorkerLivesMakesItStartOverInPlace)
{
    platform_.SetTime(1234);
    StartRender();
    // Stop and start again before the sleeping worker has tested its state.
    g_renderState = STATE_STOPPED;
    g_renderState = STATE_RUNNING;
    platform_.SetTime(77);
    ASSERT_TRUE(engine_.StartRenderWorker());
    Tick();
    EXPECT_EQ(NextRandom(), 290) << "reseeded with 77, as a new worker would be";
    EXPECT_TRUE(IsRenderWorkerAlive());

    g_renderState = STATE_STOPPED;
    WakeAndAwaitEnd();
    EXPECT_EQ(platform_.GetCounts().renderThreads, 1);
    EXPECT_EQ(platform_.GetCounts().renderSleeps, 2);
}

TEST_F(LifecycleTest, AStartWhileTheInputWorkerLivesResetsItsButtonAndScreenSize)
{
    g_settings.moveEnabled = false;
    g_settings.clickCount = 2;
    g_settings.radiusMin = 0;
    g_settings.radiusMax = 0;
    platform_.SetButtonSteady(0x8000);
    StartInput();
    EXPECT_EQ(g_sparks.size(), 2u);

    // The window is hidden again while the worker still runs (the start it makes is taken over).
    platform_.SetReportedScreenSize(90, 70);
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartInputWorker());
    Tick();
    EXPECT_EQ(g_sparks.size(), 4u) << "the held button gives the restarted worker its burst";
    EXPECT_EQ(g_screenSize.load().width, 90);
    EXPECT_EQ(g_screenSize.load().height, 70);

    g_inputState = STATE_STOPPED;
    WakeAndAwaitEnd();
    EXPECT_EQ(platform_.GetCounts().inputThreads, 1);
}

// The workers are told apart by what each says as it starts, not by their calls: the test's own
// thread reads the screen size and the time between their ticks, as a thread that reports a change
// of display may, and counts as neither worker.
TEST_F(LifecycleTest, OnlyAThreadThatSaysItIsAWorkerCountsAsOne)
{
    const auto callAsNoWorker = [this] {
        platform_.ScreenWidth();
        platform_.ScreenHeight();
        platform_.CurrentTime();
    };
    callAsNoWorker();
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartRenderWorker());
    ASSERT_TRUE(engine_.StartInputWorker());
    ASSERT_TRUE(platform_.AwaitSleepers(2));
    for (int tick = 0; tick < 2; ++tick) {
        callAsNoWorker();
        platform_.WakeSleepers();
        ASSERT_TRUE(platform_.AwaitSleepers(2));
    }

    const TestPlatform::Counts counts = platform_.GetCounts();
    EXPECT_EQ(counts.renderThreads, 1);
    EXPECT_EQ(counts.inputThreads, 1);
    EXPECT_EQ(counts.interleavings, 0);
    EXPECT_EQ(counts.renderSleeps, 3);
    EXPECT_EQ(counts.inputSleeps, 3);
}

TEST_F(LifecycleTest, StopWorkersGivesUpOnAWorkerHeldInItsMessageBox)
{
    platform_.SetCursor(666, 666);
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    ASSERT_TRUE(engine_.StartInputWorker());
    ASSERT_TRUE(platform_.AwaitErrorBox());

    EXPECT_FALSE(StopWorkers(std::chrono::milliseconds(20)));
    EXPECT_TRUE(IsInputWorkerAlive());

    platform_.CloseErrorBox();
    platform_.SetFreeRunning(true);
    EXPECT_TRUE(StopWorkers(TestPlatform::kWaitBound));
    EXPECT_FALSE(IsInputWorkerAlive());
}

// Random sequences of what the user interface does to the workers, from this thread, against free
// running workers: never two workers of one kind at work, and the states last written are obeyed.
TEST_F(LifecycleTest, RandomStartsAndStopsNeverMakeTwoWorkersOfAKindAndAreNeverLost)
{
    constexpr std::uint32_t kMasterSeed = 20261222;
    constexpr int kSequences = 1500;
    std::mt19937 random(kMasterSeed);
    platform_.SetFreeRunning(true);
    platform_.SetCursor(30, 30);
    // Whether an input start was made since the input worker last had cause to end: a worker
    // that ended because the render state stopped is only replaced by the next start.
    bool inputOwed = false;

    for (int sequence = 0; sequence < kSequences; ++sequence) {
        SCOPED_TRACE(::testing::Message() << "master seed " << kMasterSeed << ", sequence " << sequence);
        const int steps = 1 + static_cast<int>(random() % 10);
        for (int step = 0; step < steps; ++step) {
            switch (random() % 6) {
            case 0:
                g_renderState = STATE_STOPPED;
                inputOwed = false;
                break;
            case 1:
                g_renderState = STATE_RUNNING;
                engine_.StartRenderWorker();
                break;
            case 2:
                g_inputState = STATE_STOPPED;
                inputOwed = false;
                break;
            case 3:
                g_inputState = STATE_RUNNING;
                engine_.StartInputWorker();
                inputOwed = g_renderState == STATE_RUNNING;
                break;
            case 4: // the animation command of the tray menu
                engine_.ToggleAnimation();
                inputOwed = g_renderState == STATE_RUNNING;
                break;
            default:
                std::this_thread::yield();
                break;
            }
            ASSERT_EQ(platform_.GetCounts().interleavings, 0);
        }

        // Whatever was written last holds: a running state whose start came after its last
        // stop has a worker that keeps ticking.
        const TestPlatform::Counts before = platform_.GetCounts();
        const bool render = g_renderState == STATE_RUNNING;
        const bool input = render && g_inputState == STATE_RUNNING && inputOwed;
        if (render) {
            ASSERT_TRUE(
                platform_.AwaitCounts([&](const auto& c) { return c.renderSleeps >= before.renderSleeps + 2; }));
            ASSERT_TRUE(IsRenderWorkerAlive());
        }
        if (input) {
            ASSERT_TRUE(platform_.AwaitCounts([&](const auto& c) { return c.inputSleeps >= before.inputSleeps + 2; }));
            ASSERT_TRUE(IsInputWorkerAlive());
        }
        if (!render) {
            g_inputState = STATE_STOPPED; // so that the wait below covers both kinds
            inputOwed = false;
            ASSERT_TRUE(WaitForWorkers(TestPlatform::kWaitBound));
        }
        ASSERT_EQ(platform_.GetCounts().interleavings, 0);
    }
}

} // namespace

/*
 * Steps the workers tick by tick over a painted burst while a fullscreen program comes to the
 * front and leaves again. The fixture leaves sparks in the list and on the screen, and each test
 * then compares the pixels, the count of screen calls and the list of sparks before, during and
 * after the pause. A test changes the platform between ticks, while the workers sleep, so the next
 * tick is the first to see the change.
 */
#include <vector>

#include "worker_fixture.h"

namespace {

// Both workers ticking together, as in the running program, over a burst in the air.
class FullscreenTest : public WorkerTest {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        platform_.SetCursor(32, 24);
        engine_.ToggleAnimation();
        ASSERT_TRUE(platform_.AwaitSleepers(2));
        platform_.SetButtonSteady(0x8000);
        TickBoth(); // the click burst
        platform_.SetButtonSteady(0);
        TickBoth(); // painted
        ASSERT_FALSE(g_sparks.empty());
        ASSERT_FALSE(ScreenIsBackground());
    }

    // Returning once the workers sleep again means the tick is over, so a test can read the list
    // and the screen without racing them. With the input worker ended, one sleeper is all there is
    // to wait for.
    void TickBoth()
    {
        platform_.WakeSleepers();
        ASSERT_TRUE(platform_.AwaitSleepers(IsInputWorkerAlive() ? 2 : 1));
    }

    bool ScreenIsBackground()
    {
        const std::vector<ColorRef>& pixels = platform_.Screen().Pixels();
        return std::all_of(pixels.begin(), pixels.end(), [](ColorRef c) { return c == kBackground; });
    }

    // The sparks' places and ages, which a pause must keep.
    static std::vector<std::int32_t> Ages()
    {
        // Three numbers a spark, in list order: two sparks give six numbers, and index 2 is the
        // first spark's ticksLeft.
        std::vector<std::int32_t> ages;
        for (const Spark& s : g_sparks) {
            ages.insert(ages.end(), {s.x, s.y, s.ticksLeft});
        }
        return ages;
    }
};

TEST_F(FullscreenTest, AFullscreenProgramPausesTheAnimationWithNothingOnTheScreenAndNoBursts)
{
    platform_.SetFullscreenProgramInFront(true);
    const std::vector<ColorRef> painted = platform_.Screen().Pixels();
    const TestPlatform::Counts arrival = platform_.GetCounts();
    TickBoth();
    EXPECT_EQ(platform_.GetCounts().ScreenCalls(), arrival.ScreenCalls())
        << "the screen was touched in the tick the program came to the front, while it paints itself";
    EXPECT_EQ(platform_.Screen().Pixels(), painted);
    // The sparks come off one tick after the arrival, so the list and the counts to compare with
    // are taken after this tick.
    TickBoth();
    EXPECT_TRUE(ScreenIsBackground()) << "the sparks were not taken off";
    const std::vector<std::int32_t> paused = Ages();
    const TestPlatform::Counts before = platform_.GetCounts();

    platform_.SetCursor(50, 40); // a movement, then a click, over the fullscreen program
    TickBoth();
    platform_.SetButtonSteady(0x8000);
    TickBoth();
    platform_.SetButtonSteady(0);
    TickBoth();

    const TestPlatform::Counts after = platform_.GetCounts();
    EXPECT_EQ(after.ScreenCalls(), before.ScreenCalls()) << "the screen was touched during the pause";
    EXPECT_EQ(Ages(), paused) << "the list changed during the pause";
    EXPECT_TRUE(ScreenIsBackground());
    EXPECT_EQ(g_renderState, STATE_RUNNING) << "a pause is not a stop";
    EXPECT_EQ(g_inputState, STATE_RUNNING);

    platform_.SetFullscreenProgramInFront(false);
    TickBoth();
    EXPECT_FALSE(ScreenIsBackground()) << "the animation did not carry on";
    ASSERT_EQ(g_sparks.size(), paused.size() / 3);
    EXPECT_EQ(g_sparks[0].ticksLeft, paused[2] - 1) << "the same list, one tick on";
    // The bound ends the loop even if a spark never dies; the check after it then fails.
    for (int tick = 0; tick < 200 && !g_sparks.empty(); ++tick) {
        TickBoth();
    }
    EXPECT_TRUE(g_sparks.empty());
    EXPECT_TRUE(ScreenIsBackground());
}

// The tray's animation command keeps its own meaning during a pause: off stops both workers,
// on starts them again, still paused while the fullscreen program stays.
TEST_F(FullscreenTest, TheAnimationCommandDuringAPauseStopsAndStartsAsEver)
{
    platform_.SetFullscreenProgramInFront(true);
    // Just one tick, so the sparks are still painted when the command comes, and the clear screen
    // after the workers' end shows that stopping removes them too.
    TickBoth();
    const std::vector<std::int32_t> paused = Ages();

    engine_.ToggleAnimation();
    EXPECT_EQ(g_renderState, STATE_STOPPED);
    WakeAndAwaitEnd();
    EXPECT_TRUE(ScreenIsBackground());

    engine_.ToggleAnimation();
    ASSERT_TRUE(platform_.AwaitSleepers(2));
    TickBoth();
    EXPECT_TRUE(ScreenIsBackground()) << "drawn over the fullscreen program";
    EXPECT_EQ(Ages(), paused);

    platform_.SetFullscreenProgramInFront(false);
    TickBoth();
    EXPECT_FALSE(ScreenIsBackground());
}

} // namespace

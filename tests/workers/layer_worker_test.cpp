/*
 * Runs both workers with the sparks shown on a layer and checks, from the record of that layer and
 * the screen counters, that the screen itself is never used. One test drags and clicks until the
 * last spark has gone; the other takes the sparks off in four ways while a burst is in the air.
 * The workers are stepped together: both are woken, and the test waits until they sleep again
 * before it looks at the shared list or the layer.
 */
#include <vector>

#include "worker_fixture.h"

namespace {

// Both workers on a platform that shows the sparks on a layer, over a burst in the air.
class LayerWorkerTest : public WorkerTest {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        platform_.UseLayer();
    }

    void TickBoth()
    {
        platform_.WakeSleepers();
        ASSERT_TRUE(platform_.AwaitSleepers(IsInputWorkerAlive() ? 2 : 1));
    }

    void StartWithABurst()
    {
        platform_.SetCursor(32, 24);
        // This starts the workers only if the animation is off, one reason why each case of the
        // stop test ends with StopWorkers.
        engine_.ToggleAnimation();
        ASSERT_TRUE(platform_.AwaitSleepers(2));
        platform_.SetButtonSteady(0x8000);
        TickBoth();
        platform_.SetButtonSteady(0);
        // Both workers wake together, so the frame of the tick before may have been made ahead of
        // the burst; this second tick is sure to find it in the list.
        TickBoth();
        ASSERT_FALSE(g_sparks.empty());
        ASSERT_FALSE(platform_.GetLayerRecord().showing.tiles.empty()) << "the burst is not shown";
    }

    bool ScreenIsBackground()
    {
        const std::vector<ColorRef>& pixels = platform_.Screen().Pixels();
        return std::all_of(pixels.begin(), pixels.end(), [](ColorRef c) { return c == kBackground; });
    }
};

// A drag with clicks, shown frame by frame on the layer, never takes the screen: no pixel is read
// or written, not even the colour under the cursor.
TEST_F(LayerWorkerTest, ADragWithClicksIsShownWithoutTouchingTheScreen)
{
    StartWithABurst();
    int shownFrames = 0;
    for (int tick = 0; tick < 60; ++tick) {
        platform_.SetCursor(4 + tick, 10 + tick % 20);
        platform_.SetButtonSteady(tick % 7 == 0 ? 0x8000 : 0);
        TickBoth();
        const TestPlatform::LayerRecord layer = platform_.GetLayerRecord();
        shownFrames += layer.showing.tiles.empty() ? 0 : 1;
        for (const LayerTile& tile : layer.showing.tiles) {
            EXPECT_EQ(tile.pixels.size(), static_cast<std::size_t>(tile.bounds.Size()));
        }
    }
    platform_.SetButtonSteady(0);
    // The loop leaves right after the tick that empties the list, so that same tick must have
    // cleared the layer too. The limit of 200 turns a spark that never dies into a failure instead
    // of a hang.
    for (int tick = 0; tick < 200 && !g_sparks.empty(); ++tick) {
        TickBoth();
    }
    EXPECT_GT(shownFrames, 50);
    EXPECT_TRUE(g_sparks.empty());
    EXPECT_TRUE(platform_.GetLayerRecord().showing.tiles.empty()) << "the last sparks stay on the layer";
    const TestPlatform::Counts counts = platform_.GetCounts();
    EXPECT_EQ(counts.screenTakes, 0);
    EXPECT_EQ(counts.ScreenCalls(), 0);
    EXPECT_TRUE(ScreenIsBackground());
}

// Every way the program takes the sparks off the screen hides the layer, with sparks in the air.
TEST_F(LayerWorkerTest, EveryStopHidesTheLayerWhileSparksAreInTheAir)
{
    enum class Stop { AnimationOff, Exit, Fullscreen, ErrorBox };
    struct Case {
        const char* what;
        Stop stop;
    };
    const Case cases[] = {
        {"the animation command", Stop::AnimationOff},
        {"exit", Stop::Exit},
        {"a fullscreen program in front", Stop::Fullscreen},
        {"the box at (666, 666)", Stop::ErrorBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sparks left over from the case before would pass for the new burst.
        g_sparks.clear();
        StartWithABurst();
        switch (c.stop) {
        case Stop::AnimationOff:
            engine_.ToggleAnimation();
            WakeAndAwaitEnd();
            break;
        case Stop::Exit:
            platform_.SetFreeRunning(true);
            ASSERT_TRUE(StopWorkers(TestPlatform::kWaitBound));
            platform_.SetFreeRunning(false);
            break;
        case Stop::Fullscreen:
            platform_.SetFullscreenProgramInFront(true);
            TickBoth();
            EXPECT_FALSE(g_sparks.empty()) << "a pause keeps the list";
            break;
        case Stop::ErrorBox:
            platform_.SetCursor(666, 666);
            // TickBoth would wait for two sleepers, but the input worker stays in its box.
            platform_.WakeSleepers();
            ASSERT_TRUE(platform_.AwaitErrorBox());
            break;
        }
        EXPECT_TRUE(platform_.GetLayerRecord().showing.tiles.empty()) << "the sparks stay shown";
        // Comes after the check, so the layer has to be hidden while the box is still open, and
        // before StopWorkers, which would give up on a worker held in the box.
        platform_.CloseErrorBox();
        platform_.SetFullscreenProgramInFront(false);
        platform_.SetFreeRunning(true);
        ASSERT_TRUE(StopWorkers(TestPlatform::kWaitBound));
        platform_.SetFreeRunning(false);
    }
    EXPECT_EQ(platform_.GetCounts().ScreenCalls(), 0);
}

} // namespace

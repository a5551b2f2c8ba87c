#include <algorithm>
#include <thread>

#include "worker_fixture.h"

namespace {

// The settings window's thread reports a change of display, never a worker's: the test platform
// knows a worker's thread by its first call, so the report comes from a thread of its own.
void ReportDisplayChange(CSparkEngine& engine)
{
    std::thread window([&engine] { engine.DisplayChanged(); });
    window.join();
}

bool ShownBeyond(std::int32_t width)
{
    return std::any_of(g_sparks.begin(), g_sparks.end(), [width](const Spark& s) { return !s.hidden && s.x >= width; });
}

// A smaller display while a burst flies by its right edge, on both ways of reaching the screen:
// from the frame after the report on, no spark beyond the new size is shown, and when the sparks
// are gone the new screen shows its picture as it was, with nothing left behind.
TEST_F(WorkerTest, AfterADisplayChangeTheFramesKeepToTheNewScreen)
{
    constexpr std::int32_t kNewWidth = 40;
    for (const TestPlatform::Access access : {TestPlatform::Access::PerPixel, TestPlatform::Access::Batched}) {
        SCOPED_TRACE(access == TestPlatform::Access::Batched ? "batched" : "pixel by pixel");
        TestPlatform platform(kWidth, kHeight, kBackground);
        platform.SetScreenAccess(access);
        SetPlatform(platform, platform.Sinks());
        g_sparks.clear();
        g_cursor = {};
        const auto tickBoth = [&platform] {
            platform.WakeSleepers();
            ASSERT_TRUE(platform.AwaitSleepers(2));
        };
        platform.SetCursor(kNewWidth + 6, kHeight / 2);
        engine_.ToggleAnimation();
        ASSERT_TRUE(platform.AwaitSleepers(2));
        platform.SetButtonSteady(0x8000);
        tickBoth(); // the click burst
        tickBoth(); // painted

        platform.SetReportedScreenSize(kNewWidth, kHeight);
        ReportDisplayChange(engine_);
        bool shownBeyond = false;
        for (int tick = 0; tick < 200 && !g_sparks.empty(); ++tick) {
            tickBoth();
            shownBeyond = shownBeyond || ShownBeyond(kNewWidth);
        }
        EXPECT_EQ(g_screenSize.load().width, kNewWidth);
        EXPECT_FALSE(shownBeyond) << "a spark beyond the new screen was shown";
        ASSERT_TRUE(g_sparks.empty());
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kNewWidth; ++x) {
                ASSERT_EQ(platform.Screen().GetPixel(x, y), kBackground) << "left at (" << x << ", " << y << ")";
            }
        }
        engine_.ToggleAnimation();
        platform.SetFreeRunning(true);
        ASSERT_TRUE(WaitForWorkers(TestPlatform::kWaitBound));
        SetPlatform(platform_, platform_.Sinks());
    }
}

// While the settings window is open the input worker is stopped. A display that grows meanwhile
// still reaches the render worker's next frame: sparks that flew past the old edge show there.
TEST_F(WorkerTest, ADisplayChangeWhileTheInputWorkerIsStoppedReachesTheNextFrame)
{
    constexpr std::int32_t kOldWidth = 40;
    platform_.SetReportedScreenSize(kOldWidth, kHeight);
    platform_.SetCursor(kOldWidth - 4, kHeight / 2);
    engine_.ToggleAnimation();
    ASSERT_TRUE(platform_.AwaitSleepers(2));
    platform_.SetButtonSteady(0x8000);
    for (int tick = 0; tick < 2; ++tick) { // the click burst, then its first frame
        platform_.WakeSleepers();
        ASSERT_TRUE(platform_.AwaitSleepers(2));
    }
    engine_.PauseNewSparks();
    Tick(); // the render worker's; the input worker ends
    const auto bound = std::chrono::steady_clock::now() + TestPlatform::kWaitBound;
    while (IsInputWorkerAlive() && std::chrono::steady_clock::now() < bound) {
        std::this_thread::yield();
    }
    ASSERT_FALSE(IsInputWorkerAlive());
    ASSERT_FALSE(ShownBeyond(kOldWidth));
    ASSERT_TRUE(std::any_of(g_sparks.begin(), g_sparks.end(), [](const Spark& s) { return s.x >= kOldWidth + 4; }))
        << "no spark flies past the old edge";

    platform_.SetReportedScreenSize(kWidth, kHeight);
    ReportDisplayChange(engine_);
    Tick();
    EXPECT_EQ(g_screenSize.load().width, kWidth);
    EXPECT_TRUE(ShownBeyond(kOldWidth)) << "the frame after the change kept to the old width";
}

} // namespace

#include <algorithm>

#include "worker_fixture.h"

namespace {

// A smaller display while a burst flies by its right edge, on both ways of reaching the screen:
// once the input worker has read the new size, no spark beyond it is shown, and when the sparks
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
        engine_.DisplayChanged();
        tickBoth(); // the input worker reads the new size; this tick's frame may come first
        bool shownBeyond = false;
        for (int tick = 0; tick < 200 && !g_sparks.empty(); ++tick) {
            tickBoth();
            shownBeyond = shownBeyond || std::any_of(g_sparks.begin(), g_sparks.end(),
                                                     [](const Spark& s) { return !s.hidden && s.x >= kNewWidth; });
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

} // namespace

/*
 * Checks that the two ways of reaching the screen, pixel by pixel and in batched copies, give the
 * same result, and that ticks make no more screen calls than they need. RunScene plays a seeded
 * random scene and keeps the pixels and sparks of each frame; the main test plays every scene once
 * per way and compares the frames. While a scene runs, the recorded area calls of each frame go
 * through OneCopyAndOneWriteBack. The IdleTickTest cases call the workers' tick functions
 * directly, with no worker thread, and compare the platform's counts before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine_fixture.h"
#include "random_scene.h"
#include "screen_sink.h"
#include "worker_fixture.h"
#include "worker_ticks.h"

namespace {

struct Frame {
    std::vector<ColorRef> pixels;
    std::vector<Spark> sparks;
};

bool SameSparks(const std::vector<Spark>& a, const std::vector<Spark>& b)
{
    // With both ends given, lists of different length compare unequal instead of being read past
    // the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Spark& x, const Spark& y) { return AllFields(x) == AllFields(y); });
}

// One copy and one write-back: within a frame every area is copied in once, before anything is
// flipped, the areas copied are disjoint, and each write-back flips inside one area only, which no
// other write-back of the frame touches.
::testing::AssertionResult OneCopyAndOneWriteBack(const std::vector<LentScreens::AreaCall>& calls)
{
    using Kind = LentScreens::AreaCall::Kind;
    std::vector<PixelRect> read;
    std::vector<PixelRect> written;
    const PixelRect* writing = nullptr;
    for (const LentScreens::AreaCall& call : calls) {
        const PixelRect& a = call.area;
        if (call.kind == Kind::EndWrite) {
            writing = nullptr;
        } else if (call.kind == Kind::Read) {
            if (!written.empty()) {
                return ::testing::AssertionFailure() << "a copy after a write-back";
            }
            for (const PixelRect& b : read) {
                // The comparisons are strict, so areas that only share an edge, such as columns 0
                // to 10 and 10 to 20, count as disjoint.
                if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                    return ::testing::AssertionFailure() << "two copies overlap";
                }
            }
            read.push_back(a);
        } else {
            // The flip must lie wholly inside the area. The copies are disjoint by now, so the
            // first match is the only one.
            const auto area = std::find_if(read.begin(), read.end(),
                                           [&a](const PixelRect& r) { return Intersection(r, a) == a; });
            if (area == read.end()) {
                return ::testing::AssertionFailure() << "a flip outside every area copied in";
            }
            if (writing == nullptr) {
                if (std::find(written.begin(), written.end(), *area) != written.end()) {
                    return ::testing::AssertionFailure() << "an area put back twice";
                }
                written.push_back(*area);
                // The pointer into the vector stays valid while it is in use: written grows only
                // when writing is null.
                writing = &written.back();
            } else if (*writing != *area) {
                return ::testing::AssertionFailure() << "one write-back in two areas";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<Frame> RunScene(std::uint32_t seed, std::int32_t width, std::int32_t height, TestPlatform::Access access,
                            const CallCost& copyCost)
{
    TestPlatform platform(width, height);
    SetPlatform(platform, platform.Sinks());
    platform.SetScreenAccess(access, copyCost);
    platform.Screens().RecordAreaCalls(true);
    RandomScene scene(seed, platform);
    // Drops the calls made before the render part of the tick, such as the read of the colour
    // under the cursor, so that the check sees the calls of the frame alone.
    scene.beforeRender = [&platform] { platform.Screens().TakeAreaCalls(); };
    scene.Begin();
    // Frame 0 is the screen before the first tick; the test later compares the last frame with it.
    // In the loop, frames.size() is the index of the frame about to be added, so failure messages
    // use the same numbers as the caller's.
    std::vector<Frame> frames{{platform.Screen().Pixels(), g_sparks}};
    while (scene.Tick()) {
        EXPECT_TRUE(OneCopyAndOneWriteBack(platform.Screens().TakeAreaCalls())) << "frame " << frames.size();
        frames.push_back({platform.Screen().Pixels(), g_sparks});
    }
    EXPECT_EQ(platform.GetCounts().missteps, 0) << "calls that were not the step the write-back told";
    // The spark list is global and outlives the scene, so it is emptied for the next run.
    g_sparks.clear();
    return frames;
}

// Scenes on a small screen crowd sparks over each other and over the edges; on a wider one, with
// copies that cost little, their bursts lie apart in many copies of their own.
TEST(ScreenAccessTest, BatchedAndPixelByPixelScreensShowTheSameFramesAndKeepTheSameSparks)
{
    constexpr int kScenes = 400;
    // The fixed seed makes every run play the same scenes, and the trace below names the seed of
    // the one that failed.
    std::mt19937 master(0xBA7C4ED5u);
    for (int n = 0; n < kScenes; ++n) {
        const auto seed = static_cast<std::uint32_t>(master());
        const bool wide = n % 2 == 1;
        const std::int32_t width = wide ? 240 : 40;
        const std::int32_t height = wide ? 160 : 30;
        const CallCost copyCall = wide ? CallCost{64} : kScreenCopyCost;
        SCOPED_TRACE(testing::Message() << "scene " << n << ", seed " << seed << ", " << width << " x " << height);
        // Both runs differ in the access alone. The pixel by pixel one serves as the reference.
        const std::vector<Frame> expected = RunScene(seed, width, height, TestPlatform::Access::PerPixel, copyCall);
        const std::vector<Frame> batched = RunScene(seed, width, height, TestPlatform::Access::Batched, copyCall);
        // The checks in RunScene record a failure but do not stop, so this ends the test at the
        // first bad scene.
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_EQ(batched.size(), expected.size());
        for (std::size_t f = 0; f < expected.size(); ++f) {
            ASSERT_EQ(batched[f].pixels, expected[f].pixels) << "screen after frame " << f;
            ASSERT_TRUE(SameSparks(batched[f].sparks, expected[f].sparks)) << "sparks after frame " << f;
        }
        // Every spark is gone by the end, so each pixel must be back as it was. The batched frames
        // already equal these and need no check of their own.
        ASSERT_EQ(expected.back().pixels, expected.front().pixels) << "the scene left a trail";
    }
}

class IdleTickTest : public WorkerTest {};

// Nothing in the air and a still cursor: neither worker touches the screen.
TEST_F(IdleTickTest, AnIdleTickOfEitherWorkerMakesNoScreenCall)
{
    for (const auto access : {TestPlatform::Access::PerPixel, TestPlatform::Access::Batched}) {
        platform_.SetScreenAccess(access);
        // Taken before the worker states are made, so a screen call in their constructors would
        // count too.
        const TestPlatform::Counts before = platform_.GetCounts();
        InputWorkerState input(platform_, platform_.Sinks());
        RenderWorkerState render(platform_, platform_.Sinks());
        // Equal to the platform's cursor below, so the input tick sees no movement.
        g_cursor = {10, 10, 0};
        platform_.SetCursor(10, 10);
        for (int tick = 0; tick < 3; ++tick) {
            std::lock_guard lock(g_engineLock);
            InputTick(input);
            RenderTick(render);
        }
        const TestPlatform::Counts after = platform_.GetCounts();
        EXPECT_EQ(after.screenTakes, before.screenTakes);
        EXPECT_EQ(after.ScreenCalls(), before.ScreenCalls());
        EXPECT_TRUE(g_sparks.empty());
    }
}

// The colour under the cursor is read in the tick of a burst, before it, with one call.
TEST_F(IdleTickTest, TheColourUnderTheCursorIsReadOnceInTheTickOfABurst)
{
    struct Case {
        const char* name;
        TestPlatform::Access access;
        int reads;
        int copies;
    };
    const Case cases[] = {
        {"pixel by pixel", TestPlatform::Access::PerPixel, 1, 0},
        {"batched", TestPlatform::Access::Batched, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sparks.clear();
        platform_.SetScreenAccess(c.access);
        // Only the new cursor position has this colour; the old one, 20, 20, still shows the
        // background. A read at the wrong place would show in the sparks' underColor.
        platform_.Screen().SetPixel(30, 20, 0x00ABCDEF);
        // As the input worker reads it at its start.
        g_screenSize = {kWidth, kHeight};
        // Ten pixels left of the platform's cursor, which makes the movement for the first of the
        // two bursts.
        g_cursor = {20, 20, 0};
        platform_.SetCursor(30, 20);
        platform_.SetButtonSteady(0x8000); // a movement burst and a click burst in one tick
        const TestPlatform::Counts before = platform_.GetCounts();
        InputWorkerState input(platform_, platform_.Sinks());
        {
            std::lock_guard lock(g_engineLock);
            InputTick(input);
        }
        const TestPlatform::Counts after = platform_.GetCounts();
        // Two bursts share one read: a single pixel read in one case, a single copy in the other,
        // and none of the other kind.
        EXPECT_EQ(after.pixelReads - before.pixelReads, c.reads);
        EXPECT_EQ(after.copiesIn - before.copiesIn, c.copies);
        // The input tick only reads; drawing the new sparks is left to the render tick.
        EXPECT_EQ(after.pixelWrites + after.copiesOut, before.pixelWrites + before.copiesOut);
        ASSERT_FALSE(g_sparks.empty());
        for (const Spark& s : g_sparks) {
            EXPECT_EQ(s.underColor, 0x00ABCDEFu);
        }
        platform_.SetButtonSteady(0);
    }
}

} // namespace

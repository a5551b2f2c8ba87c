#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "random_scene.h"
#include "screen_sink.h"

namespace {

constexpr std::int32_t kSceneWidth = 40;
constexpr std::int32_t kSceneHeight = 30;
constexpr int kScenes = 2000;

// Between frames: a hidden spark holds nothing, a painted one a colour for each glow pixel
// painted.
::testing::AssertionResult SavedGlowsMatchTheirSparks()
{
    for (const Spark& s : g_sparks) {
        const std::size_t glow = s.radius > 0 ? 2 * static_cast<std::size_t>(s.radius) * (s.radius + 1) : 0;
        const std::size_t expected = s.hidden || s.extinguished ? 0 : glow;
        if (s.savedGlow.size() != expected) {
            return ::testing::AssertionFailure()
                   << "spark at (" << s.x << ", " << s.y << "), hidden " << s.hidden << ", dark " << s.extinguished
                   << ", radius " << s.radius << " holds " << s.savedGlow.size() << " saved glow colours";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SamePicture(const std::vector<ColorRef>& actual, const std::vector<ColorRef>& expected)
{
    int wrong = 0;
    std::size_t first = 0;
    for (std::size_t p = actual.size(); p-- > 0;) {
        if (actual[p] != expected[p]) {
            ++wrong;
            first = p;
        }
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " pixels differ; the first at (" << first % kSceneWidth << ", "
                                         << first / kSceneWidth << ")";
}

// Another program painting the screen between frames: rectangles anywhere, and single points and
// small rectangles right over the sparks on the screen, centres alone included. Every write is
// applied to `truth` too, which is what the screen must show once the sparks are gone.
void PaintOver(RandomScene::Rng& rng, MemorySurface& screen, std::vector<ColorRef>& truth)
{
    const auto paint = [&](int x, int y) {
        if (!screen.Contains(x, y)) {
            return;
        }
        ColorRef color = RandomScene::RandomColor(rng);
        while (color == screen.GetPixel(x, y) || color == g_settings.sparkColor) {
            color = RandomScene::RandomColor(rng);
        }
        screen.SetPixel(x, y, color);
        truth[static_cast<std::size_t>(y) * kSceneWidth + static_cast<std::size_t>(x)] = color;
    };
    const auto paintRect = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                paint(x, y);
            }
        }
    };
    if (RandomScene::OneIn(rng, 4)) {
        paintRect(RandomScene::Between(rng, -3, kSceneWidth), RandomScene::Between(rng, -3, kSceneHeight),
                  RandomScene::Between(rng, 1, 8), RandomScene::Between(rng, 1, 8));
    }
    for (const Spark& s : g_sparks) {
        if (s.hidden || !RandomScene::OneIn(rng, 5)) {
            continue;
        }
        switch (RandomScene::Between(rng, 0, 2)) {
        case 0:
            paint(s.x, s.y);
            break;
        case 1:
            paint(s.x + RandomScene::Between(rng, -3, 3), s.y + RandomScene::Between(rng, -3, 3));
            break;
        default:
            paintRect(s.x + RandomScene::Between(rng, -3, 1), s.y + RandomScene::Between(rng, -3, 1),
                      RandomScene::Between(rng, 1, 4), RandomScene::Between(rng, 1, 4));
            break;
        }
    }
}

// A window that animates under the sparks, like a video or a clock: it repaints the whole of its
// rectangle with a new picture before every frame.
void Animate(int tick, MemorySurface& screen, std::vector<ColorRef>& truth)
{
    for (int y = 6; y < 22; ++y) {
        for (int x = 10; x < 30; ++x) {
            ColorRef color = MakeColor(tick * 37 + x * 5, tick * 11 + y * 7, (x ^ y) * 13 + tick);
            if (color == g_settings.sparkColor) {
                color ^= 1;
            }
            screen.SetPixel(x, y, color);
            truth[static_cast<std::size_t>(y) * kSceneWidth + static_cast<std::size_t>(x)] = color;
        }
    }
}

// Another window painting in the moment between a frame's copy and its write-back: points of the
// area being put back, some of them where the frame wrote, in any colour. Every one keeps its new
// colour after the frame and ever after, those the frame wrote too included.
struct Race {
    int painted = 0;
    int aimed = 0; // at points the frame wrote
    int lost = 0;  // not showing their colour right after the frame
    std::vector<RepaintedPoint> thisFrame;
};

void PaintDuringWrite(RandomScene::Rng& rng, MemorySurface& screen, std::vector<ColorRef>& truth, const PixelRect& area,
                      std::span<const PixelRect> frameWrites, Race& race)
{
    std::vector<PixelRect> written;
    std::copy_if(frameWrites.begin(), frameWrites.end(), std::back_inserter(written),
                 [&area](const PixelRect& p) { return area.Contains(p.left, p.top); });
    const std::size_t first = race.thisFrame.size();
    const auto paint = [&](int x, int y) {
        // A point painted twice in one go might end in the colour the copy read, which no look
        // can tell from no paint at all.
        if (std::any_of(race.thisFrame.begin() + static_cast<std::ptrdiff_t>(first), race.thisFrame.end(),
                        [x, y](const RepaintedPoint& p) { return p.x == x && p.y == y; })) {
            return;
        }
        ++race.painted;
        // The spark colour too: a spark's centre repainted in it must not take the colour from
        // before the repaint back at the next undo.
        ColorRef color = RandomScene::OneIn(rng, 4) ? g_settings.sparkColor : RandomScene::RandomColor(rng);
        while (color == screen.GetPixel(x, y)) {
            color = RandomScene::RandomColor(rng);
        }
        screen.SetPixel(x, y, color);
        truth[static_cast<std::size_t>(y) * kSceneWidth + static_cast<std::size_t>(x)] = color;
        race.aimed += std::any_of(written.begin(), written.end(),
                                  [x, y](const PixelRect& p) { return p.Contains(x, y); });
        race.thisFrame.push_back({x, y, color});
    };
    const int points = RandomScene::Between(rng, 0, 6);
    for (int k = 0; k < points; ++k) {
        if (!written.empty() && RandomScene::OneIn(rng, 3)) {
            const PixelRect& p =
                written[static_cast<std::size_t>(RandomScene::Between(rng, 0, static_cast<int>(written.size()) - 1))];
            paint(p.left, p.top);
        } else {
            paint(RandomScene::Between(rng, area.left, area.right - 1),
                  RandomScene::Between(rng, area.top, area.bottom - 1));
        }
    }
}

// Right after the frame, each point painted during its write-backs shows its colour.
void CountLost(MemorySurface& screen, Race& race)
{
    race.lost += static_cast<int>(
        std::count_if(race.thisFrame.begin(), race.thisFrame.end(),
                      [&](const RepaintedPoint& p) { return screen.GetPixel(p.x, p.y) != p.color; }));
    race.thisFrame.clear();
}

// DuringWrite paints as each write-back is staged, before its looks; InLooksGap as each piece is
// written, after the look that decided it.
enum class Painter { None, BetweenFrames, Animating, DuringWrite, InLooksGap };

bool PaintsDuringWrite(Painter painter) { return painter == Painter::DuringWrite || painter == Painter::InLooksGap; }

// One scene from its seed, through the workers' own ticks; once every spark has run out the
// picture must be the original with the other painter's writes, bit for bit.
void RunScene(std::uint32_t seed, Painter painter, TestPlatform::Access access, Race& race)
{
    TestPlatform platform(kSceneWidth, kSceneHeight);
    SetPlatform(platform, platform.Sinks());
    platform.SetScreenAccess(access, {64});
    RandomScene scene(seed, platform);
    scene.Begin();
    std::vector<ColorRef> truth = platform.Screen().Pixels();
    if (PaintsDuringWrite(painter)) {
        platform.Screens().OnBeforeWrite(
            [&](const PixelRect& area, std::span<const PixelRect> written) {
                PaintDuringWrite(scene.Random(), platform.Screen(), truth, area, written, race);
            },
            painter == Painter::InLooksGap ? LentScreens::WriteMoment::BetweenLookAndWrite
                                           : LentScreens::WriteMoment::BeforeTheLooks);
    }
    while (true) {
        if (painter == Painter::Animating && scene.TickNumber() < RandomScene::kEmitTicks + 10) {
            Animate(scene.TickNumber(), platform.Screen(), truth);
        }
        if (!scene.Tick()) {
            break;
        }
        EXPECT_TRUE(SavedGlowsMatchTheirSparks()) << "after tick " << scene.TickNumber();
        if (PaintsDuringWrite(painter)) {
            const int lost = race.lost;
            CountLost(platform.Screen(), race);
            EXPECT_EQ(race.lost, lost) << "points painted during the write-backs of tick " << scene.TickNumber()
                                       << " were overwritten";
        }
        if (painter == Painter::BetweenFrames) {
            PaintOver(scene.Random(), platform.Screen(), truth);
        }
    }
    EXPECT_TRUE(g_sparks.empty()) << g_sparks.size() << " sparks still alive";
    EXPECT_TRUE(SamePicture(platform.Screen().Pixels(), truth));
}

// Half the scenes reach the screen pixel by pixel and half through the batched surface, whose
// small copy call splits them into many areas; a painter during the write-back needs one.
void RunScenes(Painter painter, std::uint32_t masterSeed)
{
    RandomScene::Rng master(masterSeed);
    Race race;
    for (int n = 0; n < kScenes; ++n) {
        const auto seed = static_cast<std::uint32_t>(master());
        const bool batched = PaintsDuringWrite(painter) || n % 2 == 1;
        SCOPED_TRACE(testing::Message() << "scene " << n << ": seed " << seed << (batched ? ", batched" : ""));
        RunScene(seed, painter, batched ? TestPlatform::Access::Batched : TestPlatform::Access::PerPixel, race);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    if (PaintsDuringWrite(painter)) {
        std::printf("%d points painted %s over %d scenes, %d of them at points the frame wrote; %d lost to the frame\n",
                    race.painted,
                    painter == Painter::InLooksGap ? "between a piece's look and its write" : "before the looks",
                    kScenes, race.aimed, race.lost);
    }
}

TEST(NoTrailTest, EverySceneEndsWithThePictureItStartedWith) { RunScenes(Painter::None, 0x5EED2024u); }

TEST(NoTrailTest, WithAnotherPainterEverySceneEndsWithItsPixelsOverTheOriginal)
{
    RunScenes(Painter::BetweenFrames, 0x0A1E2F3Bu);
}

TEST(NoTrailTest, AWindowAnimatingUnderTheSparksEndsWithItsLastPicture) { RunScenes(Painter::Animating, 0x0A417A7Eu); }

TEST(NoTrailTest, PixelsPaintedBetweenTheCopyAndTheWriteBackKeepTheirColourEvenWhereTheFrameWrote)
{
    RunScenes(Painter::DuringWrite, 0xD02140E5u);
}

TEST(NoTrailTest, PixelsPaintedBetweenAPiecesLookAndItsWriteKeepTheirColourEvenWhereTheFrameWrote)
{
    RunScenes(Painter::InLooksGap, 0x10065A9Eu);
}

// A scene on the batched screen that `prepare` sets up before its first tick; it must end with the
// picture it started with. Returns the points that showed sparks over its ticks.
template <typename Prepare>
std::int64_t RunBatchedScene(std::uint32_t seed, Prepare prepare)
{
    TestPlatform platform(kSceneWidth, kSceneHeight);
    SetPlatform(platform, platform.Sinks());
    platform.SetScreenAccess(TestPlatform::Access::Batched, {64});
    RandomScene scene(seed, platform);
    scene.Begin();
    prepare(platform, scene);
    const std::vector<ColorRef> truth = platform.Screen().Pixels();
    std::int64_t shown = 0;
    while (scene.Tick()) {
        const std::vector<ColorRef>& now = platform.Screen().Pixels();
        for (std::size_t i = 0; i < now.size(); ++i) {
            shown += now[i] != truth[i];
        }
    }
    EXPECT_TRUE(g_sparks.empty()) << g_sparks.size() << " sparks still alive";
    EXPECT_FALSE(scene.RenderScreen().Sink().Owes());
    EXPECT_TRUE(SamePicture(platform.Screen().Pixels(), truth));
    EXPECT_EQ(platform.GetCounts().missteps, 0) << "calls that were not the step the write-back told";
    return shown;
}

// A screen that fails at one step of the frame, for one frame or for a run of them, or at every
// step for a while, as under a secure desktop or in a remote session that went away: once it can
// be read again, every scene ends with the picture it started with.
TEST(NoTrailTest, AScreenThatFailsForAWhileLosesNoRestore)
{
    using Step = LentScreens::ScreenStep;
    struct Case {
        const char* name;
        std::optional<Step> step; // none: every step
    };
    const Case cases[] = {
        {"the copy in", Step::CopyIn},     {"the look before", Step::LookBefore}, {"the flip", Step::Flip},
        {"a look after", Step::LookAfter}, {"every call", std::nullopt},
    };
    RandomScene::Rng master(0xFA11FA11u);
    for (const Case& c : cases) {
        for (const int frames : {1, 30}) {
            for (int n = 0; n < 150; ++n) {
                const auto seed = static_cast<std::uint32_t>(master());
                SCOPED_TRACE(testing::Message()
                             << c.name << " failing for " << frames << " frames, scene " << n << ": seed " << seed);
                RunBatchedScene(seed, [&c, frames](TestPlatform& platform, RandomScene& scene) {
                    const int from = RandomScene::Between(scene.Random(), 1, RandomScene::kEmitTicks);
                    platform.Screens().FailScreenCalls([&c, &scene, from, frames](Step step) {
                        const int tick = scene.TickNumber();
                        return tick >= from && tick < from + frames && (!c.step || step == *c.step);
                    });
                });
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

// On a screen of 16 bits a point the glows do not read back as written: the sparks show, and
// every scene ends with the picture it started with.
TEST(NoTrailTest, OnAScreenOfSixteenBitsTheSparksShowAndLeaveNothing)
{
    RandomScene::Rng master(0x16B175u);
    for (const ScreenFormat format : {kHighColor565, kHighColor555}) {
        std::int64_t shown = 0;
        for (int n = 0; n < 300; ++n) {
            const auto seed = static_cast<std::uint32_t>(master());
            SCOPED_TRACE(testing::Message() << format.greenBits << " bits of green, scene " << n << ": seed " << seed);
            shown += RunBatchedScene(seed, [format](TestPlatform& platform, RandomScene&) {
                platform.Screens().SetScreenFormat(format);
                for (ColorRef& p : platform.Screen().Pixels()) {
                    p = format.Stored(p);
                }
            });
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
        EXPECT_GT(shown, 10000) << "points that showed sparks";
    }
}

// A window that paints itself once in a new colour, between one frame's copy and its
// write-back, then stays still, while a click's burst flies over it: once the sparks are gone
// every point of the window shows the new colour and every other point the desktop. The new
// colour is far from the old one, or one step from it. Painted during the first write-back of
// each frame in turn, before its looks or between its first piece's look and its write, with one
// copy for the whole burst and with many small ones.
TEST(NoTrailTest, AWindowThatPaintsOnceUnderABurstEndsInItsNewColourPointByPoint)
{
    static constexpr PixelRect kWindow{6, 4, 34, 26};
    constexpr ColorRef kDesktop = 0x00203040;
    constexpr ColorRef kOld = 0x00F0F0F0;
    using Moment = LentScreens::WriteMoment;
    for (const CallCost copyCall : {CallCost{64}, kScreenCopyCost}) {
        for (const Moment moment : {Moment::BeforeTheLooks, Moment::BetweenLookAndWrite}) {
            for (const ColorRef fresh : {ColorRef{0x00008000}, kOld + 1}) {
                for (int paintAt = 1; paintAt <= 12; ++paintAt) {
                    SCOPED_TRACE(testing::Message() << "copy call " << copyCall.callInPoints << ", new colour "
                                                    << std::hex << fresh << std::dec << ", painted in tick " << paintAt
                                                    << (moment == Moment::BetweenLookAndWrite ? " after a look" : ""));
                    TestPlatform platform(kSceneWidth, kSceneHeight, kDesktop);
                    SetPlatform(platform, platform.Sinks());
                    platform.SetScreenAccess(TestPlatform::Access::Batched, copyCall);
                    LoadDefaults();
                    g_sparks.clear();
                    g_screenSize = {kSceneWidth, kSceneHeight};
                    SeedRandom(static_cast<std::uint32_t>(paintAt));
                    const auto fill = [](std::vector<ColorRef>& picture, ColorRef color) {
                        for (int y = kWindow.top; y < kWindow.bottom; ++y) {
                            std::fill_n(picture.begin() + y * kSceneWidth + kWindow.left, kWindow.Width(), color);
                        }
                    };
                    std::vector<ColorRef> truth = platform.Screen().Pixels();
                    fill(truth, fresh);
                    fill(platform.Screen().Pixels(), kOld);
                    int tick = 0;
                    bool painted = false;
                    platform.Screens().OnBeforeWrite(
                        [&](const PixelRect&, std::span<const PixelRect>) {
                            if (tick == paintAt && !painted) {
                                fill(platform.Screen().Pixels(), fresh);
                                painted = true;
                            }
                        },
                        moment);
                    platform.SetCursor(20, 15);
                    g_cursor = {20, 15, 0};
                    g_prevCursor = g_cursor;
                    RenderWorkerState render(platform, platform.Sinks());
                    InputWorkerState input(platform, platform.Sinks());
                    for (; tick < 300 && (tick == 0 || !g_sparks.empty()); ++tick) {
                        platform.SetButtonSteady(tick == 0 ? 0x8000 : 0);
                        InputTick(input);
                        RenderTick(render);
                    }
                    ASSERT_TRUE(painted) << "no write-back in that tick";
                    EXPECT_TRUE(g_sparks.empty());
                    EXPECT_TRUE(SamePicture(platform.Screen().Pixels(), truth));
                }
            }
        }
    }
}

// The render worker's end in the middle of a busy scene: the picture is whole again at once, and a
// restart carries on with the same sparks and still leaves the picture whole.
TEST(NoTrailTest, AStopMidSceneLeavesTheOriginalAndARestartCarriesOnCleanly)
{
    RandomScene::Rng master(0x57095709u);
    for (int n = 0; n < 500; ++n) {
        const auto seed = static_cast<std::uint32_t>(master());
        SCOPED_TRACE(testing::Message() << "scene " << n << ": seed " << seed);
        TestPlatform platform(kSceneWidth, kSceneHeight);
        SetPlatform(platform, platform.Sinks());
        platform.SetScreenAccess(n % 2 == 1 ? TestPlatform::Access::Batched : TestPlatform::Access::PerPixel, {64});
        RandomScene scene(seed, platform);
        scene.Begin();
        const std::vector<ColorRef> original = platform.Screen().Pixels();
        const int stopAt = RandomScene::Between(scene.Random(), 1, RandomScene::kEmitTicks + 10);
        while (scene.TickNumber() < stopAt && scene.Tick()) {
        }
        const std::size_t sparks = g_sparks.size();
        {
            std::lock_guard lock(g_engineLock);
            TakeSparksOff(scene.RenderScreen());
        }
        ASSERT_TRUE(SamePicture(platform.Screen().Pixels(), original)) << "after the stop at tick " << stopAt;
        ASSERT_EQ(g_sparks.size(), sparks);
        while (scene.Tick()) {
        }
        ASSERT_TRUE(SamePicture(platform.Screen().Pixels(), original)) << "after the restart";
    }
}

} // namespace

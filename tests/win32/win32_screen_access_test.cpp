// The program's ways of reaching the screen, frame by frame, with other programs painting and with
// calls to the screen that fail.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "batched_surface.h"
#include "color.h"
#include "emitter.h"
#include "frame_sinks.h"
#include "lone_burst.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "told_step.h"
#include "win32_platform.h"
#include "win32_test_support.h"
#include "worker_ticks.h"

namespace {

// A default click burst on a patterned screen, frame by frame, through each way of reaching the
// screen: every frame must leave the same screen, and the last one the pattern.
TEST(Win32ScreenAccess, ABurstLeavesTheSameScreenPixelByPixelAndBatched)
{
    Win32Platform probe;
    const int width = probe.ScreenWidth();
    const int height = probe.ScreenHeight();
    std::vector<ColorRef> pattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pattern[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                MakeColor(x * 7 + y, (x ^ y) * 3, y * 5 - x);
        }
    }
    const PixelRect whole{0, 0, width, height};
    std::vector<std::vector<ColorRef>> frames[2];
    for (const ScreenAccess access : {ScreenAccess::PerPixel, ScreenAccess::Batched}) {
        PutOnScreen(*TakeScreenAreas(), whole, pattern.data());
        ASSERT_EQ(Capture(width, height), pattern) << "the pattern did not reach the screen";
        Win32Platform platform;
        PresentSinks sinks(platform, access);
        LoadDefaults();
        g_screenSize = {width, height};
        ThrowLoneBurst(width / 2, height / 2, pattern[static_cast<std::size_t>(height / 2) * width + width / 2], 4242);
        RenderWorkerState render(platform, sinks);
        while (!g_sparks.empty()) {
            RenderTick(render);
            frames[access == ScreenAccess::Batched ? 1 : 0].push_back(Capture(width, height));
        }
    }
    ASSERT_FALSE(frames[0].empty());
    ASSERT_EQ(frames[1].size(), frames[0].size());
    for (std::size_t f = 0; f < frames[0].size(); ++f) {
        ASSERT_EQ(frames[1][f], frames[0][f]) << "frame " << f;
    }
    EXPECT_EQ(frames[1].back(), pattern) << "the burst left a trail";
}

// The real screen with another program painting points the moment each piece of a write-back is
// flipped, after the look that decided it, or the moment a flip is first taken back, after the
// look that found it painted: the points in the piece then, the others as the write-back ends. The
// write-back tells it each step before its call.
class PaintingAtWrites final : public AreaScreen, public WriteSteps {
public:
    PaintingAtWrites() : inner_(TakeScreenAreas()), painter_(TakeScreenAreas()) {}

    // A point to paint, in place of any other paint of it still to come.
    void Paint(int x, int y, ColorRef color, bool atTakeBack)
    {
        std::erase_if(pending_, [x, y](const Pending& p) { return p.point.left == x && p.point.top == y; });
        pending_.push_back({{x, y, x + 1, y + 1}, color, atTakeBack});
    }

    ScreenFormat Format() override { return inner_->Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override { return inner_->Read(rect, pixels); }
    bool Flip(const PixelRect& rect, const ColorRef* change) override { return inner_->Flip(rect, change); }
    void EndWrite() override { inner_->EndWrite(); }
    WriteSteps* TellStepsTo() override { return this; }
    void Next(WriteStep step, const PixelRect& rect) override
    {
        if (step == WriteStep::Flip) {
            paintedAtFlips += PaintWithin(rect, false);
        } else if (step == WriteStep::TakeBack) {
            paintedAtTakeBacks += PaintWithin(rect, true);
        } else if (step == WriteStep::End) {
            PaintWithin(kEverywhere, false);
            PaintWithin(kEverywhere, true);
        }
    }

    // The points painted just before a flip, and just before a take-back.
    int paintedAtFlips = 0;
    int paintedAtTakeBacks = 0;

private:
    static constexpr PixelRect kEverywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

    struct Pending {
        PixelRect point;
        ColorRef color;
        bool atTakeBack;
    };

    // Paints the points due in the rectangle; how many.
    int PaintWithin(const PixelRect& rect, bool atTakeBack)
    {
        const auto due = [&rect, atTakeBack](const Pending& p) {
            return p.atTakeBack == atTakeBack && rect.Contains(p.point.left, p.point.top);
        };
        for (const Pending& p : pending_) {
            if (due(p)) {
                PutOnScreen(*painter_, p.point, &p.color);
            }
        }
        return static_cast<int>(std::erase_if(pending_, due));
    }

    std::unique_ptr<AreaScreen> inner_;
    std::unique_ptr<AreaScreen> painter_;
    std::vector<Pending> pending_;
};

// The write-back's flips: on a patterned screen, exactly the pixels a frame wrote change, however
// they are scattered, except those another painter changed after the copy, written by the frame
// or not: they keep the painter's colour, whether painted before the write-back's looks, between
// a piece's look and its write, or again before a take-back.
TEST(Win32ScreenAccess, TheWriteBackChangesExactlyTheWrittenPixelsNobodyRepainted)
{
    Win32Platform probe;
    const int width = probe.ScreenWidth();
    const int height = probe.ScreenHeight();
    std::vector<ColorRef> expected(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            expected[static_cast<std::size_t>(y) * width + x] = MakeColor(x * 3 + y, (x ^ y) * 7, y * 5 + x);
        }
    }
    const PixelRect whole{0, 0, width, height};
    PutOnScreen(*TakeScreenAreas(), whole, expected.data());
    ASSERT_EQ(Capture(width, height), expected) << "the pattern did not reach the screen";

    SeededNumbers next(99);
    for (const bool inLooksGap : {false, true}) {
        SCOPED_TRACE(inLooksGap ? "painted between a look and its write" : "painted before the looks");
        auto screen = std::make_unique<PaintingAtWrites>();
        PaintingAtWrites& painting = *screen;
        BatchedSurface surface(std::move(screen), kScreenCopyCost);
        const std::unique_ptr<AreaScreen> painter = TakeScreenAreas();
        for (int round = 0; round < 4; ++round) {
            const PixelRect areas[] = {{100, 100, 300, 260}, {600, 40, 640, 90}};
            surface.Prepare(areas, {0, 0, width, height});
            for (int k = 0; k < 600; ++k) {
                const PixelRect& area = areas[k % 2];
                const int x = area.left + next(static_cast<int>(area.Width()));
                const int y = area.top + next(static_cast<int>(area.Height()));
                const ColorRef color = MakeColor(next(256), next(256), next(256));
                surface.SetPixel(x, y, color);
                expected[static_cast<std::size_t>(y) * width + x] = color;
            }
            for (int k = 0; k < 200; ++k) {
                const PixelRect& area = areas[k % 2];
                const int x = area.left + next(static_cast<int>(area.Width()));
                const int y = area.top + next(static_cast<int>(area.Height()));
                ColorRef& shown = expected[static_cast<std::size_t>(y) * width + x];
                shown = MakeColor(next(256), next(256), next(256));
                const PixelRect point{x, y, x + 1, y + 1};
                if (inLooksGap) {
                    painting.Paint(x, y, shown, k % 4 == 0);
                } else {
                    PutOnScreen(*painter, point, &shown);
                }
            }
            surface.Flush();
            ASSERT_EQ(Capture(width, height), expected) << "round " << round;
        }
        if (inLooksGap) {
            EXPECT_GT(painting.paintedAtFlips, 0) << "no point painted just before a flip";
            EXPECT_GT(painting.paintedAtTakeBacks, 0) << "no point painted just before a take-back";
        }
    }
}

// Which calls to the screen fail, as they do while the secure desktop shows, a remote session is
// away or the display driver restarts.
struct ScreenFailures {
    bool copies = false;      // the frame's copies in
    bool looksBefore = false; // each piece's look before its flip
    bool flips = false;
    bool looksAfter = false; // the looks at a piece after its flip
};

// The real screen with the calls that `failures` names failing, each known by the step its
// write-back told for it: a read told for none is a copy in. The calls that were not the step told
// for them add up in `amiss`.
class FailingAreas final : public AreaScreen, public WriteSteps {
public:
    FailingAreas(const ScreenFailures& failures, int& amiss)
        : failures_(failures), amiss_(amiss), inner_(TakeScreenAreas())
    {
    }
    ~FailingAreas() override { amiss_ += told_.Amiss(); }
    FailingAreas(const FailingAreas&) = delete;
    FailingAreas& operator=(const FailingAreas&) = delete;

    ScreenFormat Format() override { return inner_->Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        const std::optional<WriteStep> step = told_.Take(ToldStep::Call::Read, rect);
        const bool fails = !step                          ? failures_.copies
                           : step == WriteStep::LookAfter ? failures_.looksAfter
                                                          : failures_.looksBefore;
        return !fails && inner_->Read(rect, pixels);
    }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        told_.Take(ToldStep::Call::Flip, rect);
        return !failures_.flips && inner_->Flip(rect, change);
    }
    void EndWrite() override
    {
        told_.Take(ToldStep::Call::EndWrite);
        inner_->EndWrite();
    }
    WriteSteps* TellStepsTo() override { return this; }
    void Next(WriteStep step, const PixelRect& rect) override { told_.Tell(step, rect); }

private:
    const ScreenFailures& failures_;
    int& amiss_;
    std::unique_ptr<AreaScreen> inner_;
    ToldStep told_;
};

// A click burst on a patterned screen whose calls fail for one frame or a run of frames while
// another program paints: once the screen can be read again, it ends as the pattern with that
// program's paint, every restore that failed made, and nothing of the sparks left.
TEST(Win32ScreenAccess, AScreenThatFailsForAWhileEndsAsItWouldHaveWithoutTheSparks)
{
    struct Case {
        const char* name;
        ScreenFailures failures;
        int frames;
    };
    const Case cases[] = {
        {"the looks and flips of one frame", {false, true, true, true}, 1},
        {"every call, for a run of frames", {true, true, true, true}, 6},
        {"the flips, for a run of frames", {false, false, true, false}, 6},
        {"the looks after the flips, for a run of frames", {false, false, false, true}, 6},
    };
    Win32Platform real;
    const int width = real.ScreenWidth();
    const int height = real.ScreenHeight();
    std::vector<ColorRef> pattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pattern[static_cast<std::size_t>(y) * width + x] = MakeColor(x * 5 + y, (x ^ y) * 3, y * 7 - x);
        }
    }
    const PixelRect whole{0, 0, width, height};
    const std::unique_ptr<AreaScreen> painter = TakeScreenAreas();
    SeededNumbers next(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnScreen(*painter, whole, pattern.data());
        // As the screen stores the pattern.
        std::vector<ColorRef> expected = Capture(width, height);
        ScreenFailures failures;
        PlayedMouse platform(real);
        int amiss = 0;
        ScreensFrom sinks([&failures, &amiss] {
            return std::make_unique<BatchedSurface>(std::make_unique<FailingAreas>(failures, amiss), kScreenCopyCost);
        });
        LoadDefaults();
        g_screenSize = {width, height};
        ThrowLoneBurst(width / 2, height / 2, expected[static_cast<std::size_t>(height / 2) * width + width / 2], 4242);
        RenderWorkerState render(platform, sinks);
        constexpr int kFirstFailing = 4;
        bool owed = false;
        for (int frame = 0; frame < 1000 && (!g_sparks.empty() || render.Sink().Owes()); ++frame) {
            const bool failing = frame >= kFirstFailing && frame < kFirstFailing + c.frames;
            failures = failing ? c.failures : ScreenFailures{};
            if (failing) {
                ASSERT_FALSE(g_sparks.empty()) << "the burst died before the screen failed";
                // Another program paints near the sparks while the screen cannot be seen.
                for (int k = 0; k < 40; ++k) {
                    const int x = width / 2 - 150 + next(300);
                    const int y = height / 2 - 150 + next(300);
                    const ColorRef color = MakeColor(next(256), next(256), next(256));
                    PutOnScreen(*painter, {x, y, x + 1, y + 1}, &color);
                    painter->Read({x, y, x + 1, y + 1}, &expected[static_cast<std::size_t>(y) * width + x]);
                }
            }
            RenderTick(render);
            owed = owed || (failing && render.Sink().Owes());
        }
        EXPECT_TRUE(owed) << "no restore was ever owed: the failures did nothing";
        EXPECT_FALSE(render.Sink().Owes()) << "restores still owed at the end";
        const std::vector<ColorRef> shown = Capture(width, height);
        std::size_t left = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            left += shown[i] != expected[i] ? 1 : 0;
        }
        EXPECT_EQ(left, 0u) << "points left changed";
        render.Sink().Release();
        EXPECT_EQ(amiss, 0) << "calls that were not the step the write-back told";
    }
}

} // namespace

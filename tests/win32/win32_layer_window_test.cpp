// The layer: what a composited screen shows of it over another window, where clicks on it go, and
// that the workers on it never take the screen.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "color.h"
#include "counting_gdi_objects.h"
#include "emitter.h"
#include "frame.h"
#include "frame_sinks.h"
#include "layer_counter.h"
#include "layer_sink.h"
#include "lone_burst.h"
#include "memory_surface.h"
#include "motion.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "surface_sink.h"
#include "win32_layer.h"
#include "win32_platform.h"
#include "win32_test_support.h"
#include "worker_ticks.h"

namespace {

// The layer over a window of a pattern, on a composited screen (tools/wine_session.sh
// --composite): what the screen shows is what the sparks painted onto that window would be, and
// clicks go through to the window.
class Win32LayerWindow : public ::testing::Test {
protected:
    static constexpr PixelRect kWindow{32, 32, 992, 736};

    static ColorRef PatternAt(int x, int y) { return MakeColor(x * 7 + y, (x ^ y) * 3, y * 5 - x); }

    static LRESULT CALLBACK PatternProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_LBUTTONDOWN) {
            ++clicks;
            return 0;
        }
        if (message != WM_PAINT) {
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        const int w = static_cast<int>(kWindow.Width());
        const int h = static_cast<int>(kWindow.Height());
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const ColorRef c = PatternAt(kWindow.left + x, kWindow.top + y);
                bits[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>(RedOf(c) << 16 |
                                                                                       GreenOf(c) << 8 | BlueOf(c));
            }
        }
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        ::SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits.data(), &info, DIB_RGB_COLORS);
        ::EndPaint(window, &paint);
        return 0;
    }

    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = PatternProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EmberwispTestPattern";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"pattern", WS_POPUP | WS_VISIBLE, kWindow.left,
                                    kWindow.top, static_cast<int>(kWindow.Width()), static_cast<int>(kWindow.Height()),
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return Shows(PatternInside(kWindow)); })) << "the pattern window is not shown";
        layer_ = ::Win32Layer::Create();
        ASSERT_NE(layer_, nullptr);
    }

    void TearDown() override
    {
        layer_.reset();
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
        }
    }

    // Pumps the test's window while it waits for something the display does.
    template <typename Done>
    static bool PumpUntil(Done done)
    {
        return PollUntil([&done] {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&message);
            }
            return done();
        });
    }

    static std::vector<ColorRef> PatternInside(const PixelRect& area)
    {
        std::vector<ColorRef> pixels;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                pixels.push_back(PatternAt(x, y));
            }
        }
        return pixels;
    }

    static std::vector<ColorRef> Read(const PixelRect& area)
    {
        std::vector<ColorRef> pixels(static_cast<std::size_t>(area.Size()));
        EXPECT_TRUE(TakeScreenAreas()->Read(area, pixels.data()));
        return pixels;
    }

    static bool Shows(const std::vector<ColorRef>& expected) { return Read(kWindow) == expected; }

    static int Gap(ColorRef a, ColorRef b)
    {
        return std::max(
            {std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
    }

    static inline int clicks = 0;
    HWND window_ = nullptr;
    std::unique_ptr<::Win32Layer> layer_;
};

TEST_F(Win32LayerWindow, ShowsWhatTheSparksPaintedOnTheWindowWouldBeAndClicksGoThrough)
{
    FrameScratch frame;
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    LoadDefaults();
    g_screenSize = {width, height};
    ThrowLoneBurst(512, 384, PatternAt(512, 384), 5150);

    // The same sparks painted onto the pattern, as the screen drawing would, at the first frame
    // in which no spark falls on a point already showing the spark colour: the screen leaves such
    // a spark out, the layer shows it.
    MemorySurface painted(width, height);
    FramePlan plan;
    bool ownColour = true;
    for (int step = 0; step < 30 && ownColour; ++step) {
        StepSparks();
        for (int y = kWindow.top; y < kWindow.bottom; ++y) {
            for (int x = kWindow.left; x < kWindow.right; ++x) {
                painted.SetPixel(x, y, PatternAt(x, y));
            }
        }
        std::vector<Spark> fresh = g_sparks;
        std::swap(g_sparks, fresh);
        PlanFrame(plan, true);
        DrawSparks(painted, frame);
        std::swap(g_sparks, fresh);
        const auto shown = std::count_if(fresh.begin(), fresh.end(), [](const Spark& s) { return !s.hidden; });
        ownColour = static_cast<std::size_t>(shown) < plan.footprint.painted.size();
    }
    ASSERT_FALSE(ownColour);
    ASSERT_FALSE(plan.footprint.painted.empty());
    // Composed by a layer's sink of small tiles, so that several windows make up the picture.
    struct KeptPicture final : LayerWindows {
        void Show(const LayerImage& shown) override { image = shown; }
        void Hide() override { image = {}; }
        LayerImage image;
    } kept;
    LayerSink sink(kept, {256, JoinBy::HeldPoints});
    ShowFrame(sink, frame);
    const LayerImage& image = kept.image;
    ASSERT_GT(image.tiles.size(), 1u);
    for (const LayerTile& tile : image.tiles) {
        ASSERT_EQ(Intersection(tile.bounds, kWindow), tile.bounds) << "the burst leaves the window";
    }

    layer_->Show(image);
    const GlowDiamond& first = plan.footprint.painted.front();
    const PixelRect centre{first.x, first.y, first.x + 1, first.y + 1};
    ASSERT_TRUE(PumpUntil([&] { return Read(centre)[0] == g_settings.sparkColor; })) << "the layer is not shown";

    // Every point of the window, so that a tile shown in the wrong place shows too; the windows
    // of the tiles reach the screen one after the other.
    std::vector<ColorRef> shown;
    const auto gaps = [&](int& widest, int& changed) {
        widest = changed = 0;
        std::size_t k = 0;
        for (int y = kWindow.top; y < kWindow.bottom; ++y) {
            for (int x = kWindow.left; x < kWindow.right; ++x, ++k) {
                const int gap = Gap(shown[k], painted.GetPixel(x, y));
                widest = std::max(widest, gap);
                changed += painted.GetPixel(x, y) != PatternAt(x, y) ? 1 : 0;
            }
        }
    };
    int widest = 0;
    int changed = 0;
    PumpUntil([&] {
        shown = Read(kWindow);
        gaps(widest, changed);
        return widest <= 2;
    });
    std::size_t k = 0;
    for (int y = kWindow.top; y < kWindow.bottom; ++y) {
        for (int x = kWindow.left; x < kWindow.right; ++x, ++k) {
            EXPECT_LE(Gap(shown[k], painted.GetPixel(x, y)), 2)
                << "at (" << x << ", " << y << ") shown " << std::hex << shown[k] << " painted "
                << painted.GetPixel(x, y) << " under " << PatternAt(x, y);
        }
    }
    std::printf("layer of %zu tiles: %d points painted, widest gap %d\n", image.tiles.size(), changed, widest);
    EXPECT_GT(changed, 50);

    clicks = 0;
    RunXdotool("mousemove " + std::to_string(first.x) + " " + std::to_string(first.y) + " click 1");
    EXPECT_TRUE(PumpUntil([] { return clicks > 0; })) << "the click did not reach the window under the layer";

    layer_->Hide();
    EXPECT_TRUE(PumpUntil([] { return Shows(PatternInside(kWindow)); })) << "the hidden layer left something";
}

// The program's platform with the layer: a drag with clicks through both workers' ticks makes no
// screen device context at all, so no pixel of the screen is read or written, and a stop hides
// the windows with sparks in the air, at once.
TEST_F(Win32LayerWindow, TheWorkersOnTheLayerNeverTakeTheScreen)
{
    CountingGdiObjects objects;
    LayerCounter counter;
    Win32Platform platform(SparkDisplay::Layer, objects);
    PresentSinks sinks(platform, kDefaultScreenAccess);
    ASSERT_NE(platform.Layer(), nullptr);
    ::Win32Layer& layer = *platform.Layer();
    layer.Observe(&counter);
    LoadDefaults();
    g_screenSize = {platform.ScreenWidth(), platform.ScreenHeight()};
    g_sparks.clear();
    SeedRandom(77);
    RenderWorkerState render(platform, sinks);
    InputWorkerState input(platform, sinks);
    for (int tick = 0; tick < 90; ++tick) {
        g_cursor = {200 + 6 * tick, 300 + (tick % 15) * 4, 0};
        SpawnSparks(tick % 10 == 0 ? "MouseClick" : "MouseMove");
        InputTick(input);
        RenderTick(render);
    }
    EXPECT_TRUE(PumpUntil([&layer] { return layer.ShownWindows() > 0; })) << "the sparks are not shown";
    // A picture counts as shown once its showing has ended.
    EXPECT_TRUE(PumpUntil([&counter] { return counter.Counts().picturesShown > 0; })) << "no picture was shown";
    const LayerCounts counts = counter.Counts();
    EXPECT_EQ(counts.picturesHanded, 90);
    const std::int64_t calls = std::max<std::int64_t>(1, counts.calls);
    std::printf("90 pictures, %lld shown in %lld tile updates, %lld points and %.2f ms each on average\n",
                static_cast<long long>(counts.picturesShown), static_cast<long long>(counts.calls),
                static_cast<long long>(counts.points / calls),
                static_cast<double>(counts.microseconds) / 1000.0 / static_cast<double>(calls));
    ASSERT_FALSE(g_sparks.empty());
    TakeSparksOff(render);
    EXPECT_EQ(layer.ShownWindows(), 0) << "a stop left the sparks shown";
    EXPECT_EQ(objects.Counts().made, 0) << "the screen was taken";
    EXPECT_TRUE(PumpUntil([] { return Shows(PatternInside(kWindow)); })) << "the hidden layer left something";
    g_sparks.clear();
}

} // namespace

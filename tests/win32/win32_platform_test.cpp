// The Windows platform against a real screen and mouse: Wine's virtual desktop on an Xvfb
// screen, made by tools/wine_session.sh. Mouse input comes from the X side through xdotool, so
// it takes the same road as a user's mouse.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batched_surface.h"
#include "command_line.h"
#include "memory_surface.h"
#include "motion.h"
#include "color.h"
#include "emitter.h"
#include "settings.h"
#include "spark.h"
#include "renderer.h"
#include "win32_gdi_objects.h"
#include "win32_platform.h"
#include "win32_tick_timer.h"
#include "win32_wine.h"
#include "workers.h"

namespace {

// Waits for something another process does: up to 1000 polls 10 ms apart.
template <typename Done>
bool PollUntil(Done done)
{
    for (int poll = 0; poll < 1000; ++poll) {
        if (done()) {
            return true;
        }
        ::Sleep(10);
    }
    return done();
}

// Runs xdotool (its Linux path in EMBERWISP_XDOTOOL) with the given arguments. Wine starts a
// Linux program from CreateProcess but hands back no process handle to wait on, so callers wait
// for the effect instead.
void RunXdotool(const std::string& arguments)
{
    const char* unixPath = std::getenv("EMBERWISP_XDOTOOL");
    ASSERT_NE(unixPath, nullptr) << "EMBERWISP_XDOTOOL is not set";
    ASSERT_TRUE(RunningUnderWine()) << "xdotool is a Linux program: run the tests under Wine";
    using ToDosName = WCHAR*(CDECL*)(const char*);
    const auto toDosName = reinterpret_cast<ToDosName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    ASSERT_NE(toDosName, nullptr) << "this Wine cannot name a Linux file for Windows";
    WCHAR* dosPath = toDosName(unixPath);
    ASSERT_NE(dosPath, nullptr);
    std::wstring commandLine = L"\"" + std::wstring(dosPath) + L"\" " +
                               std::wstring(arguments.begin(), arguments.end());
    ::HeapFree(::GetProcessHeap(), 0, dosPath);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &startup, &process))
        << "xdotool " << arguments << ": error " << ::GetLastError();
    if (process.hProcess != nullptr) {
        ::CloseHandle(process.hProcess);
    }
    if (process.hThread != nullptr) {
        ::CloseHandle(process.hThread);
    }
}

struct Point {
    int x;
    int y;
};

// Every screen test runs pixel by pixel and frame-batched.
class Win32Screen : public ::testing::TestWithParam<ScreenAccess> {
protected:
    Win32Platform platform{GetParam()};
    const int width = platform.ScreenWidth();
    const int height = platform.ScreenHeight();
};

INSTANTIATE_TEST_SUITE_P(Access, Win32Screen, ::testing::Values(ScreenAccess::PerPixel, ScreenAccess::Batched),
                         [](const auto& param) {
                             return param.param == ScreenAccess::PerPixel ? "PerPixel" : "Batched";
                         });

TEST_P(Win32Screen, SizeIsTheDesktopSize)
{
    const char* expected = std::getenv("WINE_SESSION_SIZE");
    ASSERT_NE(expected, nullptr) << "run the tests under tools/wine_session.sh";
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), expected);
}

// Each point gets two different colours, so a write that does nothing cannot pass by chance,
// and each read comes through a freshly taken screen, so the pixels are on the screen and not in
// one device context.
TEST_P(Win32Screen, WrittenPixelsReadBackAndRestore)
{
    struct Case {
        Point at;
        ColorRef first;
        ColorRef second;
    };
    const std::vector<Case> cases = {
        {{0, 0}, MakeColor(255, 0, 0), MakeColor(255, 255, 255)},
        {{width - 1, 0}, MakeColor(0, 255, 0), MakeColor(0, 0, 0)},
        {{0, height - 1}, MakeColor(0, 0, 255), MakeColor(254, 1, 128)},
        {{width - 1, height - 1}, MakeColor(255, 203, 99), MakeColor(17, 34, 51)},
        {{width / 2, height / 2}, MakeColor(1, 2, 3), MakeColor(0, 128, 255)},
    };

    std::vector<ColorRef> original;
    {
        auto screen = platform.TakeScreen();
        for (const Case& c : cases) {
            original.push_back(screen->GetPixel(c.at.x, c.at.y));
            ASSERT_NE(original.back(), CLR_INVALID) << c.at.x << "," << c.at.y;
        }
    }
    for (const ColorRef Case::*color : {&Case::first, &Case::second}) {
        {
            auto screen = platform.TakeScreen();
            for (const Case& c : cases) {
                screen->SetPixel(c.at.x, c.at.y, c.*color);
            }
        }
        auto screen = platform.TakeScreen();
        for (const Case& c : cases) {
            EXPECT_EQ(screen->GetPixel(c.at.x, c.at.y), c.*color) << c.at.x << "," << c.at.y;
        }
    }
    auto screen = platform.TakeScreen();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        screen->SetPixel(cases[i].at.x, cases[i].at.y, original[i]);
        EXPECT_EQ(screen->GetPixel(cases[i].at.x, cases[i].at.y), original[i]);
    }
}

// Each point just outside the screen, and the screen pixel next to it, which a write outside
// must leave alone.
TEST_P(Win32Screen, OutsideReadsInvalidAndWritesChangeNothing)
{
    const std::vector<std::pair<Point, Point>> cases = {
        {{-1, -1}, {0, 0}},
        {{width, height}, {width - 1, height - 1}},
        {{-1, 0}, {0, 0}},
        {{0, -1}, {0, 0}},
        {{width, 0}, {width - 1, 0}},
        {{0, height}, {0, height - 1}},
    };
    auto screen = platform.TakeScreen();
    for (const auto& [outside, inside] : cases) {
        SCOPED_TRACE(std::to_string(outside.x) + "," + std::to_string(outside.y));
        const ColorRef before = screen->GetPixel(inside.x, inside.y);
        EXPECT_EQ(screen->GetPixel(outside.x, outside.y), CLR_INVALID);
        screen->SetPixel(outside.x, outside.y, before ^ 0xFFFFFF);
        EXPECT_EQ(screen->GetPixel(outside.x, outside.y), CLR_INVALID);
        EXPECT_EQ(screen->GetPixel(inside.x, inside.y), before);
    }
}

// Puts the pixels on the screen over whatever it shows, as another program painting would.
void PutOnScreen(AreaScreen& screen, const PixelRect& area, const ColorRef* pixels)
{
    std::vector<ColorRef> change(static_cast<std::size_t>(area.Size()));
    ASSERT_TRUE(screen.Read(area, change.data()));
    for (std::size_t i = 0; i < change.size(); ++i) {
        change[i] ^= pixels[i];
    }
    EXPECT_TRUE(screen.Flip(area, change.data()));
    screen.EndWrite();
}

// The whole screen, read in one copy.
std::vector<ColorRef> Capture(int width, int height)
{
    std::vector<ColorRef> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    EXPECT_TRUE(TakeScreenAreas()->Read({0, 0, width, height}, pixels.data()));
    return pixels;
}

// The screen's format keeps no bit that the screen does not: every colour written reads back as
// the same colour in it, or a point the program wrote would look painted by another program. On
// the usual screen of 24 bits it is true colour.
TEST(Win32ScreenFormat, KeepsNoBitTheScreenDoesNotAndIsTrueColourAt24Bits)
{
    const char* depth = std::getenv("WINE_SESSION_DEPTH");
    ASSERT_NE(depth, nullptr) << "run the tests under tools/wine_session.sh";
    const std::unique_ptr<AreaScreen> screen = TakeScreenAreas();
    const ScreenFormat format = screen->Format();
    SCOPED_TRACE("depth " + std::string(depth) + ", format " + std::to_string(format.redBits) + "-" +
                 std::to_string(format.greenBits) + "-" + std::to_string(format.blueBits));
    ASSERT_TRUE(format.Known());
    if (std::string(depth) == "24") {
        EXPECT_EQ(format, kTrueColor);
    }
    const PixelRect area{40, 40, 56, 56};
    std::vector<ColorRef> original(static_cast<std::size_t>(area.Size()));
    ASSERT_TRUE(screen->Read(area, original.data()));
    std::vector<ColorRef> written;
    for (int i = 0; i < area.Size(); ++i) {
        written.push_back(MakeColor(i * 37 + 1, i * 91 + 2, i * 53 + 3));
    }
    PutOnScreen(*screen, area, written.data());
    std::vector<ColorRef> shown(written.size());
    ASSERT_TRUE(screen->Read(area, shown.data()));
    PutOnScreen(*screen, area, original.data());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(format.Same(written[i], shown[i])) << std::hex << "0x" << written[i] << " reads 0x" << shown[i];
    }
}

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
        Win32Platform platform(access);
        LoadDefaults();
        g_screenWidth = width;
        g_screenHeight = height;
        g_sparks.clear();
        SeedRandom(4242);
        g_cursor = {width / 2, height / 2, pattern[static_cast<std::size_t>(height / 2) * width + width / 2]};
        g_prevCursor = g_cursor;
        SpawnSparks("MouseClick");
        WorkerDisplay render(platform);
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
// look that found it painted: the points in the piece then, the others as the write-back ends. A
// take-back flips again the rectangle flipped last.
class PaintingAtWrites final : public AreaScreen {
public:
    PaintingAtWrites() : inner_(TakeScreenAreas()), painter_(TakeScreenAreas()) {}

    // A point to paint, in place of any other paint of it still to come.
    void Paint(int x, int y, ColorRef color, bool atTakeBack)
    {
        std::erase_if(pending_, [x, y](const Pending& p) { return p.point.left == x && p.point.top == y; });
        pending_.push_back({{x, y, x + 1, y + 1}, color, atTakeBack});
    }

    PixelRect Bounds() override { return inner_->Bounds(); }
    ScreenFormat Format() override { return inner_->Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override { return inner_->Read(rect, pixels); }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        PaintWithin(rect, flipped_ && rect == lastFlip_);
        flipped_ = true;
        lastFlip_ = rect;
        return inner_->Flip(rect, change);
    }
    void EndWrite() override
    {
        inner_->EndWrite();
        flipped_ = false;
        PaintWithin(inner_->Bounds(), false);
        PaintWithin(inner_->Bounds(), true);
    }

private:
    struct Pending {
        PixelRect point;
        ColorRef color;
        bool atTakeBack;
    };

    void PaintWithin(const PixelRect& rect, bool atTakeBack)
    {
        const auto due = [&rect, atTakeBack](const Pending& p) {
            return p.atTakeBack == atTakeBack && rect.Contains(p.point.left, p.point.top);
        };
        for (const Pending& p : pending_) {
            if (due(p)) {
                PutOnScreen(*painter_, p.point, &p.color);
            }
        }
        std::erase_if(pending_, due);
    }

    std::unique_ptr<AreaScreen> inner_;
    std::unique_ptr<AreaScreen> painter_;
    std::vector<Pending> pending_;
    bool flipped_ = false;
    PixelRect lastFlip_;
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

    std::uint32_t seed = 99;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    for (const bool inLooksGap : {false, true}) {
        SCOPED_TRACE(inLooksGap ? "painted between a look and its write" : "painted before the looks");
        auto screen = std::make_unique<PaintingAtWrites>();
        PaintingAtWrites& painting = *screen;
        BatchedSurface surface(std::move(screen), kScreenCopyCost);
        const std::unique_ptr<AreaScreen> painter = TakeScreenAreas();
        for (int round = 0; round < 4; ++round) {
            const PixelRect areas[] = {{100, 100, 300, 260}, {600, 40, 640, 90}};
            surface.Prepare(areas);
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
    }
}

// The real platform with the mouse played by the test: the cursor and the left button read what
// it sets; everything else is the real platform's.
class PlayedMouse final : public Platform {
public:
    explicit PlayedMouse(Win32Platform& real) : real_(real) {}

    std::unique_ptr<PixelSurface> TakeScreen() override { return screens ? screens() : real_.TakeScreen(); }
    SparkLayer* Layer() override { return real_.Layer(); }
    std::int32_t ScreenWidth() override { return real_.ScreenWidth(); }
    std::int32_t ScreenHeight() override { return real_.ScreenHeight(); }
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }
    std::uint16_t GetLeftButtonState() override { return button; }
    bool FullscreenProgramInFront() override { return real_.FullscreenProgramInFront(); }
    void ShowErrorBox(std::string_view caption, std::string_view text) override { real_.ShowErrorBox(caption, text); }
    TickTime Now() override { return real_.Now(); }
    void WaitUntil(TickTime deadline) override { real_.WaitUntil(deadline); }
    std::uint32_t CurrentTime() override { return real_.CurrentTime(); }

    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::uint16_t button = 0;
    // Where the screens come from, when not from the real platform.
    std::function<std::unique_ptr<PixelSurface>()> screens;

private:
    Win32Platform& real_;
};

// Which calls to the screen fail, as they do while the secure desktop shows, a remote session is
// away or the display driver restarts.
struct ScreenFailures {
    bool copies = false;      // the frame's copies in
    bool looksBefore = false; // each piece's look before its flip
    bool flips = false;
    bool looksAfter = false; // the looks at a piece after its flip
};

// The real screen, batched as the program has it, with the calls to the screen that `failures`
// names failing. A read in a write-back is a look; one at the rectangle flipped last, a look
// after.
class FailingScreen final : public PixelSurface {
public:
    explicit FailingScreen(const ScreenFailures& failures)
    {
        auto areas = std::make_unique<Areas>(failures);
        areas_ = areas.get();
        inner_.emplace(std::move(areas), kScreenCopyCost);
    }

    ColorRef GetPixel(int x, int y) override { return inner_->GetPixel(x, y); }
    void SetPixel(int x, int y, ColorRef color) override { inner_->SetPixel(x, y, color); }
    void Prepare(std::span<const PixelRect> areas) override { inner_->Prepare(areas); }
    std::span<const RepaintedPoint> Flush() override
    {
        areas_->writingBack = true;
        const std::span<const RepaintedPoint> repainted = inner_->Flush();
        areas_->writingBack = false;
        return repainted;
    }
    bool Owes() const override { return inner_->Owes(); }

private:
    class Areas final : public AreaScreen {
    public:
        explicit Areas(const ScreenFailures& failures) : failures_(failures), inner_(TakeScreenAreas()) {}

        PixelRect Bounds() override { return inner_->Bounds(); }
        ScreenFormat Format() override { return inner_->Format(); }
        bool Read(const PixelRect& rect, ColorRef* pixels) override
        {
            const bool lookAfter = flipped_ && rect == lastFlip_;
            const bool fails = !writingBack ? failures_.copies
                                            : (lookAfter ? failures_.looksAfter : failures_.looksBefore);
            return !fails && inner_->Read(rect, pixels);
        }
        bool Flip(const PixelRect& rect, const ColorRef* change) override
        {
            flipped_ = true;
            lastFlip_ = rect;
            return !failures_.flips && inner_->Flip(rect, change);
        }
        void EndWrite() override
        {
            inner_->EndWrite();
            flipped_ = false;
        }

        bool writingBack = false;

    private:
        const ScreenFailures& failures_;
        std::unique_ptr<AreaScreen> inner_;
        bool flipped_ = false;
        PixelRect lastFlip_;
    };

    Areas* areas_ = nullptr;
    std::optional<BatchedSurface> inner_;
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
    std::uint32_t seed = 7;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnScreen(*painter, whole, pattern.data());
        // As the screen stores the pattern.
        std::vector<ColorRef> expected = Capture(width, height);
        ScreenFailures failures;
        PlayedMouse platform(real);
        platform.screens = [&failures] { return std::make_unique<FailingScreen>(failures); };
        LoadDefaults();
        g_screenWidth = width;
        g_screenHeight = height;
        SeedRandom(4242);
        g_cursor = {width / 2, height / 2, expected[static_cast<std::size_t>(height / 2) * width + width / 2]};
        g_prevCursor = g_cursor;
        g_sparks.clear();
        SpawnSparks("MouseClick");
        WorkerDisplay render(platform);
        constexpr int kFirstFailing = 4;
        bool owed = false;
        for (int frame = 0; frame < 1000 && (!g_sparks.empty() || render.Owes()); ++frame) {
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
            owed = owed || (failing && render.Owes());
        }
        EXPECT_TRUE(owed) << "no restore was ever owed: the failures did nothing";
        EXPECT_FALSE(render.Owes()) << "restores still owed at the end";
        const std::vector<ColorRef> shown = Capture(width, height);
        std::size_t left = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            left += shown[i] != expected[i] ? 1 : 0;
        }
        EXPECT_EQ(left, 0u) << "points left changed";
    }
}

// The area screens keep their objects: over a long drag with clicks, played twice the same way,
// the second time makes no device context or DIB, and all are freed once the workers' screens
// are given back.
TEST(Win32ScreenObjects, ASteadyDragWithClicksMakesNoGdiObjectAndAllAreFreedAtTheEnd)
{
    CountingGdiObjects objects;
    Win32Platform real(kDefaultScreenAccess, SparkDisplay::Screen, objects);
    PlayedMouse platform(real);
    LoadDefaults();
    g_screenWidth = platform.ScreenWidth();
    g_screenHeight = platform.ScreenHeight();
    GdiObjectCounts afterFirst;
    {
        WorkerDisplay input(platform);
        WorkerDisplay render(platform);
        bool buttonHeld = false;
        for (int pass = 0; pass < 2; ++pass) {
            g_sparks.clear();
            g_cursor = {};
            SeedRandom(2026);
            for (int tick = 0; tick < 240 || !g_sparks.empty(); ++tick) {
                if (tick < 240) {
                    platform.cursorX = 40 + tick * 4;
                    platform.cursorY = 300 + static_cast<int>(120 * std::sin(tick * 0.05));
                    platform.button = tick % 30 == 0 ? 0x8000 : 0;
                    InputTick(input, buttonHeld);
                }
                RenderTick(render);
            }
            if (pass == 0) {
                afterFirst = objects.Counts();
                EXPECT_GT(afterFirst.made, 0) << "the screens were never used";
            }
        }
        EXPECT_EQ(objects.Counts().made, afterFirst.made) << "the second pass made GDI objects";
    }
    EXPECT_EQ(objects.Counts().freed, objects.Counts().made) << "objects were not freed with the screens";
}

class Win32Mouse : public ::testing::Test {
protected:
    void MoveCursorTo(int x, int y)
    {
        RunXdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
        std::int32_t cx = -1;
        std::int32_t cy = -1;
        EXPECT_TRUE(PollUntil([&] { return platform.GetCursorPos(cx, cy) && cx == x && cy == y; }))
            << "wanted " << x << "," << y << ", cursor at " << cx << "," << cy;
    }

    Win32Platform platform;
};

TEST_F(Win32Mouse, CursorPositionFollowsThePointer)
{
    const int width = platform.ScreenWidth();
    const int height = platform.ScreenHeight();
    for (const Point& p :
         {Point{100, 200}, Point{0, 0}, Point{width - 1, height - 1}, Point{666, 666}}) {
        MoveCursorTo(p.x, p.y);
    }
}

// The press lands on the virtual desktop's window (it covers the X screen); a press on a window
// that is not Wine's would never reach the button state.
TEST_F(Win32Mouse, LeftButtonBitsFollowPressAndRelease)
{
    MoveCursorTo(platform.ScreenWidth() / 2, platform.ScreenHeight() / 2);
    platform.GetLeftButtonState();
    ASSERT_EQ(platform.GetLeftButtonState(), 0);

    // Never leave the X button held for the tests that come after, whatever fails here.
    struct Release {
        bool pressed = false;
        ~Release()
        {
            if (pressed) {
                RunXdotool("mouseup 1");
            }
        }
    } release;

    release.pressed = true;
    RunXdotool("mousedown 1");
    std::uint16_t state = 0;
    ASSERT_TRUE(PollUntil([&] { return (state = platform.GetLeftButtonState()) != 0; }));
    EXPECT_EQ(state, 0x8001);
    EXPECT_EQ(platform.GetLeftButtonState(), 0x8000);
    EXPECT_EQ(platform.GetLeftButtonState(), 0x8000);

    release.pressed = false;
    RunXdotool("mouseup 1");
    ASSERT_TRUE(PollUntil([&] { return (state = platform.GetLeftButtonState()) != 0x8000; }));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(platform.GetLeftButtonState(), 0);
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

struct SeenBox {
    HWND window = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;
};

// The box is a dialog of the thread that shows it; it is complete once it is visible.
BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM found)
{
    WCHAR className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770" && ::IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(WindowText(child));
    return TRUE;
}

SeenBox WaitForDialogOf(DWORD threadId)
{
    SeenBox box;
    PollUntil([&] {
        ::EnumThreadWindows(threadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&box.window));
        return box.window != nullptr;
    });
    if (box.window != nullptr) {
        box.caption = WindowText(box.window);
        ::EnumChildWindows(box.window, CollectText, reinterpret_cast<LPARAM>(&box.texts));
    }
    return box;
}

TEST(Win32ErrorBox, ShowsUtf8TextsAsUnicodeAndReturnsWhenClosed)
{
    Win32Platform platform;
    SeenBox box;
    const DWORD threadId = ::GetCurrentThreadId();
    std::thread closer([&] {
        box = WaitForDialogOf(threadId);
        if (box.window != nullptr) {
            ::PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        }
    });
    platform.ShowErrorBox("Критическая ошибка!", "\"Ждём\"\r\n\t\t\tМракослов\r\n\r\nЁ ё €");
    closer.join();

    ASSERT_NE(box.window, nullptr);
    EXPECT_EQ(box.caption, L"Критическая ошибка!");
    const std::wstring text = L"\"Ждём\"\r\n\t\t\tМракослов\r\n\r\nЁ ё €";
    EXPECT_NE(std::find(box.texts.begin(), box.texts.end(), text), box.texts.end());
}

}  // namespace

// The workers' waits: a timer of the high-resolution kind where the system has it (Wine 8 has), a
// due time that has passed returns at once, and no wait ends before its due time.
TEST(Win32Timer, WaitsAreHighResolutionAndEndAtTheirDueTimeNeverBefore)
{
    WaitTimer timer;
    EXPECT_TRUE(timer.HighResolution());

    const TickTime before = PerformanceCounterNow();
    timer.WaitUntil(before - std::chrono::seconds(1));
    EXPECT_LT(PerformanceCounterNow() - before, std::chrono::milliseconds(100)) << "a past due time was waited for";

    for (const TickTime wait : {TickTime{std::chrono::microseconds(300)}, TickTime{std::chrono::milliseconds(17)}}) {
        const TickTime due = PerformanceCounterNow() + wait;
        timer.WaitUntil(due);
        EXPECT_GE(PerformanceCounterNow(), due);
    }

    WaitTimer plain(false);
    EXPECT_FALSE(plain.HighResolution());
    const TickTime due = PerformanceCounterNow() + std::chrono::milliseconds(5);
    plain.WaitUntil(due);
    EXPECT_GE(PerformanceCounterNow(), due);
}

// Where waits are not high-resolution, the system timer is made finer while the render worker
// holds it, and every begin is matched by an end, at a release or when the hold goes.
TEST(Win32Timer, TheFineTimerIsAskedForOnceAHoldAndAlwaysGivenBack)
{
    static int begins = 0;
    static int ends = 0;
    static unsigned granted = 0;
    begins = ends = 0;
    const TimerPeriodCalls calls{[](unsigned ms) {
                                     ++begins;
                                     EXPECT_EQ(ms, 1u);
                                     return granted;
                                 },
                                 [](unsigned ms) {
                                     ++ends;
                                     EXPECT_EQ(ms, 1u);
                                     return 0u;
                                 }};
    {
        FineTimerHold hold(calls);
        hold.Hold(false);
        EXPECT_EQ(begins + ends, 0) << "released what was never held";
        hold.Hold(true);
        hold.Hold(true);
        EXPECT_TRUE(hold.Held());
        EXPECT_EQ(begins, 1);
        hold.Hold(false);
        hold.Hold(false);
        EXPECT_EQ(ends, 1);
        hold.Hold(true);
    }
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2) << "a hold left behind";

    granted = 97; // TIMERR_NOCANDO
    begins = ends = 0;
    {
        FineTimerHold refused(calls);
        refused.Hold(true);
        EXPECT_FALSE(refused.Held());
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 0) << "gave back what was refused";
    granted = 0;

    FineTimerHold winmm; // the system's own, from System32
    winmm.Hold(true);
    EXPECT_TRUE(winmm.Held());
    winmm.Hold(false);
    EXPECT_FALSE(winmm.Held());
}

TEST(Win32Display, TheCommandLineChoosesAndTheDesktopDecidesOtherwise)
{
    struct Case {
        const wchar_t* commandLine;
        bool composited;
        SparkDisplay display;
    };
    const Case cases[] = {
        {L"emberwisp.exe", true, SparkDisplay::Layer},
        {L"emberwisp.exe", false, SparkDisplay::Screen},
        {L"emberwisp.exe /screen", true, SparkDisplay::Screen},
        {L"emberwisp.exe /overlay", false, SparkDisplay::Layer},
        {L"\"C:\\Program Files\\emberwisp.exe\" /OVERLAY", false, SparkDisplay::Layer},
        {L"emberwisp.exe /overlay /screen", true, SparkDisplay::Screen},
        {L"emberwisp.exe /overlayx -screen screen", false, SparkDisplay::Screen},
        {L"/overlay", false, SparkDisplay::Screen}, // the program's own name, not an argument
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSparkDisplay(c.commandLine, c.composited), c.display)
            << std::string(c.commandLine, c.commandLine + std::wcslen(c.commandLine)) << " " << c.composited;
    }
}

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
                bits[static_cast<std::size_t>(y) * w + x] =
                    static_cast<std::uint32_t>(RedOf(c) << 16 | GreenOf(c) << 8 | BlueOf(c));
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
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"pattern", WS_POPUP | WS_VISIBLE,
                                    kWindow.left, kWindow.top, static_cast<int>(kWindow.Width()),
                                    static_cast<int>(kWindow.Height()), nullptr, nullptr, windowClass.hInstance,
                                    nullptr);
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
        return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                         std::abs(BlueOf(a) - BlueOf(b))});
    }

    static inline int clicks = 0;
    HWND window_ = nullptr;
    std::unique_ptr<::Win32Layer> layer_;
};

TEST_F(Win32LayerWindow, ShowsWhatTheSparksPaintedOnTheWindowWouldBeAndClicksGoThrough)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    LoadDefaults();
    g_screenWidth = width;
    g_screenHeight = height;
    g_sparks.clear();
    SeedRandom(5150);
    g_cursor = {512, 384, PatternAt(512, 384)};
    g_prevCursor = g_cursor;
    SpawnSparks("MouseClick");

    // The same sparks painted onto the pattern, as the screen drawing would, at the first frame
    // in which no spark falls on a point already showing the spark colour: the screen leaves such
    // a spark out, the layer shows it.
    MemorySurface painted(width, height);
    FrameFootprint footprint;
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
        PlanFrame(footprint, true);
        DrawSparks(painted);
        std::swap(g_sparks, fresh);
        const auto shown = std::count_if(fresh.begin(), fresh.end(), [](const Spark& s) { return !s.hidden; });
        ownColour = static_cast<std::size_t>(shown) < footprint.painted.size();
    }
    ASSERT_FALSE(ownColour);
    ASSERT_FALSE(footprint.painted.empty());
    // Small tiles, so that several windows make up the picture.
    LayerImage image;
    TilesAtCost tiles({256, JoinBy::HeldPoints});
    ComposeSparks(image, tiles);
    ASSERT_GT(image.tiles.size(), 1u);
    for (const LayerTile& tile : image.tiles) {
        ASSERT_EQ(Intersection(tile.bounds, kWindow), tile.bounds) << "the burst leaves the window";
    }

    layer_->Show(image);
    const GlowDiamond& first = footprint.painted.front();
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
    Win32Platform platform(kDefaultScreenAccess, SparkDisplay::Layer, objects);
    ASSERT_NE(platform.Layer(), nullptr);
    const auto& layer = *static_cast<::Win32Layer*>(platform.Layer());
    LoadDefaults();
    g_screenWidth = platform.ScreenWidth();
    g_screenHeight = platform.ScreenHeight();
    g_sparks.clear();
    SeedRandom(77);
    const LayerUpdateCounts updates = LayerUpdates();
    WorkerDisplay render(platform);
    WorkerDisplay input(platform);
    bool buttonHeld = false;
    for (int tick = 0; tick < 90; ++tick) {
        g_cursor = {200 + 6 * tick, 300 + (tick % 15) * 4, 0};
        SpawnSparks(tick % 10 == 0 ? "MouseClick" : "MouseMove");
        InputTick(input, buttonHeld);
        RenderTick(render);
    }
    EXPECT_TRUE(PumpUntil([&layer] { return layer.ShownWindows() > 0; })) << "the sparks are not shown";
    const LayerUpdateCounts after = LayerUpdates();
    EXPECT_EQ(after.picturesHanded - updates.picturesHanded, 90);
    EXPECT_GT(after.picturesShown, updates.picturesShown);
    std::printf("90 pictures, %lld shown in %lld tile updates, %lld points and %.2f ms each on average\n",
                static_cast<long long>(after.picturesShown - updates.picturesShown),
                static_cast<long long>(after.calls - updates.calls),
                static_cast<long long>((after.points - updates.points) / std::max<std::int64_t>(1, after.calls - updates.calls)),
                static_cast<double>(after.microseconds - updates.microseconds) / 1000.0 /
                    static_cast<double>(std::max<std::int64_t>(1, after.calls - updates.calls)));
    ASSERT_FALSE(g_sparks.empty());
    TakeSparksOff(render);
    EXPECT_EQ(layer.ShownWindows(), 0) << "a stop left the sparks shown";
    EXPECT_EQ(objects.Counts().made, 0) << "the screen was taken";
    EXPECT_FALSE(render.Taken());
    EXPECT_FALSE(input.Taken());
    EXPECT_TRUE(PumpUntil([] { return Shows(PatternInside(kWindow)); })) << "the hidden layer left something";
    g_sparks.clear();
}

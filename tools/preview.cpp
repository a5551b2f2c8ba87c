// Runs the spark engine with its default settings over a desktop picture in memory, along a
// scripted cursor path with two clicks, and writes what the screen shows as an animated GIF and
// a PNG sheet of chosen frames. At the end the picture must equal the one before the first spark,
// bit for bit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "emitter.h"
#include "memory_surface.h"
#include "preview_desktop.h"
#include "preview_export.h"
#include "preview_image.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "spark_engine.h"
#include "test_platform.h"
#include "worker_ticks.h"

namespace {

constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 320;
constexpr std::uint32_t kSeed = 0x5EED;
constexpr int kFrameDelay = 2;        // centiseconds, close to the 16 ms tick
constexpr int kFinalFrameDelay = 150; // a pause on the restored picture before the loop starts over

// The cursor travels for kPathTicks ticks and then rests at the end of the path. The button is
// held down for kClickTicks ticks from each of the two click ticks.
constexpr std::int32_t kPathTicks = 150;
constexpr std::int32_t kFirstClick = 55;
constexpr std::int32_t kSecondClick = 100;
constexpr std::int32_t kClickTicks = 6;
// More than the longest life a default spark can have, after the cursor has stopped.
constexpr std::int32_t kTickLimit = kPathTicks + 200;

// Ticks shown on the sheet, besides the last one.
const std::set<std::int32_t> kSheetTicks = {0,
                                            30,
                                            kFirstClick + 1,
                                            kFirstClick + 4,
                                            kFirstClick + 10,
                                            80,
                                            kSecondClick + 1,
                                            kSecondClick + 4,
                                            kSecondClick + 12,
                                            kPathTicks,
                                            kPathTicks + 15};
constexpr std::int32_t kSheetColumns = 4;

struct InputSample {
    std::int32_t x;
    std::int32_t y;
    bool buttonDown;
};

// A cubic Bezier curve over the windows, eased so that the cursor starts and stops gently.
InputSample ScriptAt(std::int32_t tick)
{
    const double u = static_cast<double>(std::min(tick, kPathTicks)) / kPathTicks;
    const double s = u * u * (3.0 - 2.0 * u);
    const double a = (1 - s) * (1 - s) * (1 - s);
    const double b = 3 * (1 - s) * (1 - s) * s;
    const double c = 3 * (1 - s) * s * s;
    const double d = s * s * s;
    const double x = a * 60 + b * 140 + c * 380 + d * 410;
    const double y = a * 250 + b * 10 + c * 330 + d * 80;
    const bool down = (tick >= kFirstClick && tick < kFirstClick + kClickTicks) ||
                      (tick >= kSecondClick && tick < kSecondClick + kClickTicks);
    return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)), down};
}

// The button as Windows reports it: the first query after a press also says "pressed since the
// last query" (0x8001), later ones only "down" (0x8000).
void ScriptButton(TestPlatform& platform, bool down, bool wasDown)
{
    if (down && !wasDown) {
        platform.Input().QueueButtonReadings({0x8001});
    }
    platform.SetButtonSteady(down ? 0x8000 : 0x0000);
}

std::vector<ColorRef> DistinctColors(const std::vector<ColorRef>& pixels)
{
    std::vector<ColorRef> colors = pixels;
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "emberwisp_preview: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: emberwisp_preview [OUTDIR]\n");
        return 2;
    }
    const std::filesystem::path outDir = argc == 2 ? argv[1] : "build/preview";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        return Fail("cannot create " + outDir.string() + ": " + ec.message());
    }
    const std::string gifPath = (outDir / "preview.gif").string();
    const std::string sheetPath = (outDir / "preview_sheet.png").string();

    // The engine's own worker ticks, driven one by one on a scripted platform whose screen is the
    // desktop picture.
    CSparkEngine engine; // loads the default settings
    TestPlatform platform(kWidth, kHeight);
    MemorySurface& screen = platform.Screen();
    g_screenSize = {platform.ScreenWidth(), platform.ScreenHeight()};
    PaintDesktop(screen);
    const std::vector<ColorRef> original = screen.Pixels();

    std::string error;
    std::vector<ColorRef> exactColors = DistinctColors(original);
    exactColors.push_back(g_settings.sparkColor);
    exactColors.push_back(MakeColor(0, 0, 0));
    exactColors.push_back(MakeColor(255, 255, 255));
    GifWriter gif;
    if (!gif.Open(gifPath, kWidth, kHeight, exactColors, error)) {
        return Fail(error);
    }

    std::vector<SheetTile> tiles;
    std::size_t peakSparks = 0;
    InputWorkerState inputScreen(platform, platform.Sinks());
    RenderWorkerState renderScreen(platform, platform.Sinks());
    std::int32_t tick = 0;
    {
        std::lock_guard lock(g_engineLock);
        SeedRandom(kSeed);
        // The cursor rests at the start of the path before the run.
        const InputSample start = ScriptAt(0);
        g_cursor = {start.x, start.y, screen.GetPixel(start.x, start.y)};
    }
    bool wasDown = false;
    while (true) {
        const InputSample input = ScriptAt(tick);
        bool done = false;
        if (tick > 0) {
            platform.SetCursor(input.x, input.y);
            ScriptButton(platform, input.buttonDown, wasDown);
            wasDown = input.buttonDown;
            std::lock_guard lock(g_engineLock);
            InputTick(inputScreen);
            peakSparks = std::max(peakSparks, g_sparks.size());
            RenderTick(renderScreen);
            done = tick >= kPathTicks && g_sparks.empty();
        }

        // The pointer is drawn on a copy only: the engine's screen must never see it.
        Picture frame{kWidth, kHeight, screen.Pixels()};
        DrawCursorArrow(frame, input.x, input.y);
        if (!gif.AddFrame(frame, done ? kFinalFrameDelay : kFrameDelay, error)) {
            return Fail(error);
        }
        if (done || kSheetTicks.contains(tick)) {
            tiles.push_back({tick, std::move(frame)});
        }
        if (done) {
            break;
        }
        if (++tick > kTickLimit) {
            return Fail("sparks were still alive after " + std::to_string(kTickLimit) + " ticks");
        }
    }
    if (!gif.Close(error) || !WritePng(sheetPath, MakeSheet(tiles, kSheetColumns), error)) {
        return Fail(error);
    }
    std::printf("wrote %s (%d frames)\n", gifPath.c_str(), tick + 1);
    std::printf("wrote %s (%zu frames)\n", sheetPath.c_str(), tiles.size());
    std::printf("peak sparks alive: %zu\n", peakSparks);

    const std::vector<ColorRef>& restored = screen.Pixels();
    const auto differing = std::inner_product(restored.begin(), restored.end(), original.begin(), std::size_t{0},
                                              std::plus<>(), std::not_equal_to<>());
    if (differing != 0) {
        std::printf("final picture differs from the original in %zu pixels\n", differing);
        return 1;
    }
    std::printf("final picture equals the original bit for bit\n");
    return 0;
}

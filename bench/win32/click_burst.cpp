#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "batched_surface.h"
#include "frame_figures.h"
#include "metered_platform.h"
#include "renderer.h"
#include "scenarios.h"
#include "settings.h"
#include "spark.h"
#include "win32_platform.h"
#include "worker_ticks.h"

using namespace bench;

namespace {

// The time of every frame of one burst life, each a whole render tick.
std::vector<double> RunLife(RenderWorkerState& screen)
{
    std::lock_guard lock(g_engineLock);
    StartBurst(screen);
    std::vector<double> frames;
    while (!g_sparks.empty()) {
        const auto start = Clock::now();
        RenderTick(screen);
        frames.push_back(Ms(Clock::now() - start));
    }
    return frames;
}

// The screen calls of a frame, through a screen kept as the program keeps it, with nothing
// computed between: one copy in of each area, then each write-back piece looked at, flipped and
// looked at again. What a frame that copies those areas and keeps other windows' paints cannot go
// below. What goes out is a change of nothing, which costs what any other does.
double CopyInAndOut(AreaScreen& screen, const FrameRecord& frame, std::vector<ColorRef>& pixels,
                    const std::vector<ColorRef>& unchanged)
{
    const auto start = Clock::now();
    for (const PixelRect& area : frame.areas) {
        screen.Read(area, pixels.data());
    }
    for (const PixelRect& piece : frame.looked) {
        screen.Read(piece, pixels.data());
        screen.Flip(piece, unchanged.data());
        screen.Read(piece, pixels.data());
    }
    screen.EndWrite();
    return Ms(Clock::now() - start);
}

// Median and worst frame of each life.
struct LifeFigures {
    std::vector<double> medians;
    std::vector<double> worsts;
    std::size_t frames = 0;

    void Add(const std::vector<double>& life)
    {
        medians.push_back(Median(life));
        worsts.push_back(Worst(life));
        frames = life.size();
    }
    double MedianFrame() const { return Median(medians); }
    double WorstFrame() const { return Median(worsts); }

    void AddTo(Table& table) const
    {
        table.Add("median frame", Format("%.3f ms", MedianFrame()));
        table.Add("worst frame (each life's worst: their median)",
                  Format("%.3f ms (a life's %.3f to %.3f)", WorstFrame(),
                         *std::min_element(worsts.begin(), worsts.end()), Worst(worsts)));
    }
};

} // namespace

void RunClickBurst(Table& table)
{
    std::printf("click burst...\n");
    std::fflush(stdout);
    Win32Platform real;
    g_screenSize = {real.ScreenWidth(), real.ScreenHeight()};

    std::vector<std::unique_ptr<MeteredPlatform>> platforms;
    std::vector<std::unique_ptr<RenderWorkerState>> screens;
    for (const Surface& surface : kSurfaces) {
        platforms.push_back(std::make_unique<MeteredPlatform>(real, surface.access));
        screens.push_back(std::make_unique<RenderWorkerState>(*platforms.back(), *platforms.back()));
    }
    // The areas each batched frame copies, from one life that is not timed: every life of the same
    // seed on the same screen makes the same frames.
    MeteredPlatform& batched = *platforms.back();
    std::size_t sparks = 0;
    {
        RenderWorkerState recorder(batched, batched);
        std::lock_guard lock(g_engineLock);
        StartBurst(recorder);
        sparks = g_sparks.size();
        batched.TakeFrames();
        while (!g_sparks.empty()) {
            RenderTick(recorder);
        }
    }
    const std::vector<FrameRecord> recorded = batched.TakeFrames();
    std::int64_t largest = 0;
    for (const FrameRecord& frame : recorded) {
        for (const PixelRect& area : frame.areas) {
            largest = std::max(largest, area.Size());
        }
    }
    std::vector<ColorRef> pixels(static_cast<std::size_t>(largest));
    const std::vector<ColorRef> unchanged(pixels.size(), 0);
    const std::unique_ptr<AreaScreen> floorScreen = TakeScreenAreas();

    std::vector<LifeFigures> figures(std::size(kSurfaces));
    LifeFigures floor;
    std::vector<FrameRecord> batchedFrames;
    for (int life = 0; life < kBurstLives; ++life) {
        for (std::size_t i = 0; i < std::size(kSurfaces); ++i) {
            figures[i].Add(RunLife(*screens[i]));
        }
        std::vector<FrameRecord> frames = batched.TakeFrames();
        batchedFrames.insert(batchedFrames.end(), frames.begin(), frames.end());
        std::vector<double> copies;
        for (const FrameRecord& frame : recorded) {
            copies.push_back(CopyInAndOut(*floorScreen, frame, pixels, unchanged));
        }
        floor.Add(copies);
    }

    table.Section("burst");
    table.Add("thrown at, on the screen",
              Format("(%d, %d) of %dx%d", g_screenSize.load().width / 2, g_screenSize.load().height / 2,
                     g_screenSize.load().width, g_screenSize.load().height));
    table.Add("lives, each figure their median", Format("%d", kBurstLives));
    table.Add("sparks", Format("%zu", sparks));
    table.Add("frames a life", Format("%zu", figures.front().frames));
    // Pixel by pixel, and the floor of the screen calls alone of each batched frame: what the
    // batched frames are measured against.
    const LifeFigures& perPixel = figures.front();
    const LifeFigures& batchedLife = figures.back();
    table.Section("burst, per-pixel", true);
    perPixel.AddTo(table);
    table.Section("burst, floor (the batched frames' screen calls alone)", true);
    floor.AddTo(table);
    table.Section("burst, batched");
    batchedLife.AddTo(table);
    const double speedUp = perPixel.WorstFrame() / batchedLife.WorstFrame();
    const double overFloor = batchedLife.WorstFrame() / floor.WorstFrame();
    table.Add("worst frame, per-pixel / batched", Format("%.1fx", speedUp), "at least 20x",
              "the batched copies are worth their code", speedUp >= 20);
    table.Add("worst frame, batched / floor", Format("%.2fx", overFloor), "at most 1.5x",
              "the frame costs little beyond its screen calls", overFloor <= 1.5);
    table.Add("frames over all lives", Format("%zu", batchedFrames.size()));
    AddFrameFigures(table, batchedFrames);
}

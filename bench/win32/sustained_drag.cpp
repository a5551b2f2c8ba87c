/*
 * Runs the workers through the scripted drag once for each way of reaching the screen and turns
 * what was recorded into rows of the table. The scripted platform gathers frames, lock waits and
 * tick times while the workers run; they are read here after the workers have stopped. Frame times
 * and waits are judged against half a tick and a whole one, and the batched surface gets further
 * rows about its calls and points.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "frame_figures.h"
#include "metered_platform.h"
#include "scenarios.h"
#include "win32_platform.h"

using namespace bench;

namespace {

bool RunOnce(Table& table, const Surface& surface)
{
    Win32Platform real;
    // Declared after the real platform, which it refers to, and so destroyed before it.
    ScriptedPlatform scripted(real, surface.access, real.ScreenWidth(), real.ScreenHeight());
    // A failed run leaves before its section is opened, so the table gets no rows from it.
    if (!RunWorkersScripted(scripted, surface.name)) {
        return false;
    }
    const std::vector<FrameRecord> frames = scripted.TakeFrames();
    const auto times = Column(frames, [](const FrameRecord& f) { return f.frameMs; });
    const double p99 = Percentile(times, 99);
    const auto overTick = std::count_if(times.begin(), times.end(), [](double ms) { return ms > kTickMs; });
    const std::vector<double> waits = scripted.LockWaits();
    // Pixel by pixel is the baseline the batched frames are measured against; it is meant to miss.
    table.Section(Format("drag, %s", surface.name), surface.access == ScreenAccess::PerPixel);
    table.Add("frames (one DrawSparks each)", Format("%zu", frames.size()));
    table.Add("frame", Format("p50 %.3f, p99 %.3f ms", Percentile(times, 50), p99), "p99 under 8 ms",
              "half the tick, room for the compositor", p99 < 8);
    table.Add("worst frame", Format("%.3f ms", Worst(times)));
    table.Add("frames over 16 ms", Format("%lld", static_cast<long long>(overTick)), "none",
              "a frame over the tick is a frame lost", overTick == 0);
    table.Add(Format("input worker's wait for the lock, %zu ticks", waits.size()),
              Format("p99 %.3f, longest %.3f ms", Percentile(waits, 99), Worst(waits)), "p99 under 8 ms",
              "the cursor is read on time", Percentile(waits, 99) < 8);
    // The rates are counts divided by this length, which fits because recording was on for the
    // sustained time only.
    scripted.Ticks().AddTo(table, kSustained);
    if (surface.access == ScreenAccess::Batched) {
        AddFrameFigures(table, frames);
    }
    return true;
}

} // namespace

bool RunSustainedDrag(Table& table)
{
    std::printf("drag, %lld s per surface: the cursor sweeps the whole screen, a click every %lld ms...\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSustained).count()),
                static_cast<long long>(kClickPeriod.count()));
    // The runs take over twenty seconds, so the line is pushed out before they begin.
    std::fflush(stdout);
    bool ran = true;
    for (const Surface& surface : kSurfaces) {
        // RunOnce stands left of the && so that the second surface is still measured when the
        // first has failed.
        ran = RunOnce(table, surface) && ran;
    }
    return ran;
}

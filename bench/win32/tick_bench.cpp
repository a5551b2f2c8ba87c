#include "tick_bench.h"

#include <cmath>

#include "clock_run.h"
#include "settings.h"

using namespace bench;
using namespace std::chrono_literals;

void TickLog::Reading(Clock::time_point at)
{
    std::lock_guard lock(mutex_);
    readings_.push_back(at);
    // The count of frames begun so far is the index of the next one to begin. With 3 begun, the
    // reading is paired with index 3, the fourth; a frame already under way is passed over, since
    // it began before this reading.
    frameAfter_.push_back(frameBegins_.size());
}

void TickLog::FrameBegan(Clock::time_point at)
{
    std::lock_guard lock(mutex_);
    frameBegins_.push_back(at);
}

void TickLog::FrameEnded(Clock::time_point at)
{
    std::lock_guard lock(mutex_);
    // An end is kept only while a begun frame lacks one, so a wait that follows no new frame adds
    // nothing and the ends never outnumber the begins.
    if (frameEnds_.size() < frameBegins_.size()) {
        frameEnds_.push_back(at);
    }
}

// The lists are emptied together, because the indexes kept with the readings would point at the
// wrong frames if only some were cleared.
void TickLog::Clear()
{
    std::lock_guard lock(mutex_);
    readings_.clear();
    frameAfter_.clear();
    frameBegins_.clear();
    frameEnds_.clear();
}

// The length has to be the time the log was recording, and not zero, since both rates divide by
// it.
void TickLog::AddTo(Table& table, Clock::duration length, double shownAfterMs) const
{
    std::lock_guard lock(mutex_);
    const double seconds = std::chrono::duration<double>(length).count();
    std::vector<double> gaps;
    // Starting at 1 gives one gap fewer than there are frames, and none for an empty log.
    for (std::size_t k = 1; k < frameBegins_.size(); ++k) {
        gaps.push_back(Ms(frameBegins_[k] - frameBegins_[k - 1]));
    }
    std::vector<double> latencies;
    for (std::size_t k = 0; k < readings_.size(); ++k) {
        // A reading near the end may have no finished frame after it; it is left out of the
        // latencies but still counts in the input rate.
        if (frameAfter_[k] < frameEnds_.size()) {
            latencies.push_back(Ms(frameEnds_[frameAfter_[k]] - readings_[k]) + shownAfterMs);
        }
    }
    const double frameRate = static_cast<double>(frameBegins_.size()) / seconds;
    const double inputRate = static_cast<double>(readings_.size()) / seconds;
    const double period = 1000.0 / 60;
    table.Add("frames a second", Format("%.1f", frameRate), "60 +- 0.5", "a frame each display period",
              std::abs(frameRate - 60) <= 0.5);
    table.Add("input ticks a second", Format("%.1f", inputRate), "60 +- 0.5", "the cursor read each period",
              std::abs(inputRate - 60) <= 0.5);
    table.Add("between frames", Format("p50 %.2f, p99 %.2f ms", Median(gaps), Percentile(gaps, 99)),
              "p99 at most 20 ms", "no late frame a user sees as a stutter", Percentile(gaps, 99) <= 20);
    table.Add("between frames, most", Format("%.2f ms", Worst(gaps)));
    table.Add(shownAfterMs > 0 ? "cursor reading to its frame shown" : "cursor reading to its frame",
              Format("p50 %.2f, p99 %.2f ms", Median(latencies), Percentile(latencies, 99)),
              Format("p99 at most a period, %.2f ms", period), "the sparks keep up with the cursor",
              Percentile(latencies, 99) <= period);
}

namespace {

double TicksASecond(const std::vector<TickTime>& starts, TickTime length)
{
    return static_cast<double>(starts.size()) / std::chrono::duration<double>(length).count();
}

} // namespace

void AddWindowsTickModel(Table& table)
{
    constexpr TickTime kInterrupt = 15'625'000ns;
    constexpr TickTime kLength = 10s;
    table.Section("Windows' timer model (virtual clock, 10 s)");
    for (const TickTime interrupt : {kInterrupt, TickTime{1ms}}) {
        const auto ends = InterruptGrid(interrupt);
        // A sleep of 1000 / 60 ms after each tick, with a tick's work of 0 and of 5 ms.
        for (const TickTime work : {TickTime{}, TickTime{5ms}}) {
            std::vector<TickTime> starts;
            for (TickTime t{}; t < kLength; t = ends(t + work + 16ms, t + work)) {
                starts.push_back(t);
            }
            table.Add(Format("interrupt %.3f ms, work %.0f ms, a sleep of 16 ms after it: ticks a second",
                             std::chrono::duration<double, std::milli>(interrupt).count(),
                             std::chrono::duration<double, std::milli>(work).count()),
                      Format("%.1f", TicksASecond(starts, kLength)));
        }
        TestPlatform platform(64, 48);
        platform.Clock().SetWaitModel(ends);
        const SparkSettings settings = g_settings;
        const ClockRun run = RunWorkersOnClock(platform, kLength);
        g_settings = settings;
        const double interruptMs = std::chrono::duration<double, std::milli>(interrupt).count();
        const char* unfinished = run.ran ? "" : " (the run did not finish)";
        table.Add(Format("interrupt %.3f ms, the workers' deadlines: frames a second%s", interruptMs, unfinished),
                  Format("%.1f", TicksASecond(run.render, kLength)));
        table.Add(Format("interrupt %.3f ms, the workers' deadlines: input ticks a second%s", interruptMs, unfinished),
                  Format("%.1f", TicksASecond(run.input, kLength)));
    }
}

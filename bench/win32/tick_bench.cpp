#include "tick_bench.h"

#include <cstdio>

#include "clock_run.h"
#include "settings.h"

using namespace bench;
using namespace std::chrono_literals;

void TickLog::Reading(Clock::time_point at)
{
    std::lock_guard lock(mutex_);
    readings_.push_back(at);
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
    if (frameEnds_.size() < frameBegins_.size()) {
        frameEnds_.push_back(at);
    }
}

void TickLog::Clear()
{
    std::lock_guard lock(mutex_);
    readings_.clear();
    frameAfter_.clear();
    frameBegins_.clear();
    frameEnds_.clear();
}

void TickLog::Print(const char* name, Clock::duration length, double shownAfterMs) const
{
    std::lock_guard lock(mutex_);
    const double seconds = std::chrono::duration<double>(length).count();
    std::vector<double> gaps;
    for (std::size_t k = 1; k < frameBegins_.size(); ++k) {
        gaps.push_back(Ms(frameBegins_[k] - frameBegins_[k - 1]));
    }
    std::vector<double> latencies;
    for (std::size_t k = 0; k < readings_.size(); ++k) {
        if (frameAfter_[k] < frameEnds_.size()) {
            latencies.push_back(Ms(frameEnds_[frameAfter_[k]] - readings_[k]) + shownAfterMs);
        }
    }
    const double frameRate = static_cast<double>(frameBegins_.size()) / seconds;
    const double inputRate = static_cast<double>(readings_.size()) / seconds;
    const double period = 1000.0 / 60;
    std::printf("  %-10s frames %.1f/s, input ticks %.1f/s (target 60 +- 0.5: %s, %s)\n", name, frameRate, inputRate,
                Mark(std::abs(frameRate - 60) <= 0.5), Mark(std::abs(inputRate - 60) <= 0.5));
    std::printf("  %-10s between frames p50 %.2f ms, p99 %.2f ms (target at most 20: %s), most %.2f ms\n", "",
                Median(gaps), Percentile(gaps, 99), Mark(Percentile(gaps, 99) <= 20), Worst(gaps));
    std::printf("  %-10s cursor reading to its frame%s: p50 %.2f ms, p99 %.2f ms (target at most a period, %.2f: %s)\n",
                "", shownAfterMs > 0 ? " shown" : "", Median(latencies), Percentile(latencies, 99), period,
                Mark(Percentile(latencies, 99) <= period));
}

namespace {

double TicksASecond(const std::vector<TickTime>& starts, TickTime length)
{
    return static_cast<double>(starts.size()) / std::chrono::duration<double>(length).count();
}

} // namespace

void PrintWindowsTickModel()
{
    constexpr TickTime kInterrupt = 15'625'000ns;
    constexpr TickTime kLength = 10s;
    std::printf("Windows' timer model, virtual clock, 10 s, waits ending on the interrupt:\n");
    for (const TickTime interrupt : {kInterrupt, TickTime{1ms}}) {
        const auto ends = InterruptGrid(interrupt);
        // A sleep of 1000 / 60 ms after each tick, with a tick's work of 0 and of 5 ms.
        for (const TickTime work : {TickTime{}, TickTime{5ms}}) {
            std::vector<TickTime> starts;
            for (TickTime t{}; t < kLength; t = ends(t + work + 16ms, t + work)) {
                starts.push_back(t);
            }
            std::printf("  interrupt %6.3f ms, work %.0f ms: a sleep of 16 ms after each tick %5.1f ticks/s\n",
                        std::chrono::duration<double, std::milli>(interrupt).count(),
                        std::chrono::duration<double, std::milli>(work).count(), TicksASecond(starts, kLength));
        }
        TestPlatform platform(64, 48);
        platform.SetWaitModel(ends);
        const SparkSettings settings = g_settings;
        const ClockRun run = RunWorkersOnClock(platform, kLength);
        g_settings = settings;
        std::printf("  interrupt %6.3f ms: the workers' deadlines: %5.1f frames/s, %5.1f input ticks/s%s\n",
                    std::chrono::duration<double, std::milli>(interrupt).count(), TicksASecond(run.render, kLength),
                    TicksASecond(run.input, kLength), run.ran ? "" : " (the run did not finish)");
    }
    std::fflush(stdout);
}

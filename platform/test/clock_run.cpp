/*
 * Runs both workers on the test clock and gathers when their ticks, cursor readings and frames
 * fell. The cursor and render hooks fill the run while the workers go; once both were told to
 * stop, the lists are cut to the asked length. The two wait models decide when a wait on that
 * clock ends.
 */
#include "clock_run.h"

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

#include "settings.h"
#include "spark.h"
#include "spark_engine.h"
#include "workers.h"

TestClock::WaitModel InterruptGrid(TickTime interval)
{
    return [interval](TickTime deadline, TickTime now) {
        if (deadline <= now) {
            return now;
        }
        // Rounds up to a multiple of the interval: with 10, a deadline of 21 gives (21 + 9) / 10 *
        // 10 = 30, and one of 30 stays 30.
        return (deadline + interval - TickTime{1}) / interval * interval;
    };
}

TestClock::WaitModel LateAtRandom(TickTime most, std::uint32_t seed)
{
    // Called under the platform's lock, one wait at a time.
    auto random = std::make_shared<std::mt19937>(seed);
    return [most, random](TickTime deadline, TickTime now) {
        std::uniform_int_distribution<TickTime::rep> late(0, most.count());
        // A deadline long past can lie before now even with the lateness added, and a wait cannot
        // end in the past.
        return std::max(deadline + TickTime{late(*random)}, now);
    };
}

TickTime ClockRun::LongestWaitForAFrame(TickTime skipFrom, TickTime skipTo) const
{
    TickTime longest{};
    for (std::size_t k = 0; k < readings.size(); ++k) {
        // A reading that no frame followed holds an index equal to the frame count or above, and
        // is skipped.
        if (frameAfter[k] < frames.size() && (readings[k] < skipFrom || readings[k] >= skipTo)) {
            longest = std::max(longest, frames[frameAfter[k]] - readings[k]);
        }
    }
    return longest;
}

ClockRun RunWorkersOnClock(TestPlatform& platform, TickTime length, std::function<void()> onInputTick,
                           std::function<void()> onRenderTick)
{
    {
        std::lock_guard lock(g_engineLock);
        g_sparks.clear();
        g_cursor = {};
        g_prevCursor = {};
    }
    SetPlatform(platform, platform.Sinks());
    ClockRun run;
    std::int32_t step = 0;
    platform.OnCursorQuery([&platform, &run, &step, onInputTick = std::move(onInputTick)] {
        if (onInputTick) {
            onInputTick();
        }
        run.readings.push_back(platform.Now());
        // The count of frames so far is the index of the next: after 3 frames, frames[3] is the
        // first to follow this reading.
        run.frameAfter.push_back(run.frames.size());
        // x runs through 24, 28 and on to 48, then 20 again, so two queries in a row differ.
        step = (step + 1) % 8;
        platform.SetCursor(20 + step * 4, 20);
    });
    platform.Input().OnRenderWork([&platform, &run, onRenderTick = std::move(onRenderTick)] {
        if (onRenderTick) {
            onRenderTick();
        }
        run.frames.push_back(platform.Now());
    });
    // As in the program, the render worker waits for the first spark instead of ticking.
    platform.SetIdleWaits(true);
    CSparkEngine engine;
    const TickTime begin = platform.Now();
    const auto pastTheEnd = [end = begin + length](TickTime t) { return t >= end; };
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    run.ran = engine.StartRenderWorker() && engine.StartInputWorker() &&
              platform.Clock().RunClockUntil(2, begin + length);
    platform.SetFreeRunning(true);
    // StopWorkers stands first in the condition so that it is called after a failed run too.
    run.ran = StopWorkers(TestPlatform::kWaitBound) && run.ran;
    platform.OnCursorQuery({});
    platform.Input().OnRenderWork({});
    // What came after the end, once the workers ran free to stop, is left out; each worker's first
    // tick comes at once, at the start.
    const auto within = [begin, &pastTheEnd](std::vector<TickTime> starts) {
        std::erase_if(starts, pastTheEnd);
        starts.insert(starts.begin(), begin);
        return starts;
    };
    const auto late = std::find_if(run.readings.begin(), run.readings.end(), pastTheEnd);
    // Cut before the erase below, which invalidates late.
    run.frameAfter.resize(static_cast<std::size_t>(late - run.readings.begin()));
    run.readings.erase(late, run.readings.end());
    std::erase_if(run.frames, pastTheEnd);
    run.render = within(platform.Clock().TickStarts(Worker::Render));
    run.input = within(platform.Clock().TickStarts(Worker::Input));
    return run;
}

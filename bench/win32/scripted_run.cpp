// The real workers run on the scripted platform, and the click burst the scenarios start from.

#include "metered_platform.h"

#include <cstdio>
#include <thread>

#include "emitter.h"
#include "lone_burst.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "spark_engine.h"
#include "workers.h"

using namespace bench;
using namespace std::chrono_literals;

namespace {

// Waits for the spark list to empty, at most the given time.
bool WaitForNoSparks(Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(g_engineLock);
            if (g_sparks.empty()) {
                return true;
            }
        }
        // The sleep is outside the lock's scope, so between two looks at the list the render
        // worker can take the lock and draw the sparks out.
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

} // namespace

void StartBurst(WorkerState& screen)
{
    const std::int32_t x = g_screenSize.load().width / 2;
    const std::int32_t y = g_screenSize.load().height / 2;
    ThrowLoneBurst(x, y, screen.Sink().ColorAt(x, y, ScreenBounds()).value_or(0), kBurstSeed);
}

bool RunWorkersScripted(ScriptedPlatform& scripted, const char* name)
{
    {
        std::lock_guard lock(g_engineLock);
        g_sparks.clear();
    }
    // The one object is both the platform and the sinks, and is in place before a worker starts.
    SetPlatform(scripted, scripted);
    CSparkEngine engine;
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_RUNNING;
    // If the render worker fails, the input worker is not started; StopWorkers then ends whichever
    // did start.
    if (!engine.StartRenderWorker() || !engine.StartInputWorker()) {
        std::printf("  %s: the workers could not start\n", name);
        StopWorkers(2s);
        return false;
    }
    std::this_thread::sleep_for(kSustained);
    // Recording stops before the input does, so the frames of the dying sparks stay out of the
    // figures.
    scripted.SetRecording(false);
    // The input worker goes first, because its clicks would keep refilling the list that the next
    // line waits on.
    g_inputState = STATE_STOPPED;
    const bool drained = WaitForNoSparks(5s);
    if (!StopWorkers(2s)) {
        std::printf("  %s: the workers did not stop\n", name);
        return false;
    }
    // This is only reported: the figures were complete before the wait.
    if (!drained) {
        std::printf("  %s: sparks were still in the air when the workers were stopped\n", name);
    }
    return true;
}

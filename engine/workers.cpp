#include "workers.h"

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>

#include "emitter.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "thread_start.h"
#include "tick_schedule.h"
#include "worker_ticks.h"

namespace {

// Whether a worker of one kind is alive. A worker decides to end under the slot's mutex, and a
// start looks at `alive` under it too, so a start is never lost between a worker's last test and
// its end, and never makes a second worker.
struct WorkerSlot {
    std::mutex mutex;
    std::condition_variable ended;
    bool alive = false;
    bool restart = false;
};

// The input worker's slot also says when its next tick is due, unset while none ticks. The render
// worker's ticks follow it, so that a frame comes right after the input tick whose sparks it
// shows. Guarded by g_engineLock.
struct InputWorkerSlot : WorkerSlot {
    std::optional<TickTime> due;
};

// Never destroyed: a worker may still be leaving the slot's mutex while the process exits.
WorkerSlot& RenderSlot()
{
    static auto* slot = new WorkerSlot;
    return *slot;
}

InputWorkerSlot& InputSlot()
{
    static auto* slot = new InputWorkerSlot;
    return *slot;
}

bool StartWorker(WorkerSlot& slot, void (*procedure)(), void (*wake)())
{
    std::lock_guard lock(slot.mutex);
    if (slot.alive) {
        slot.restart = true;
        wake();
        return true;
    }
    if (!BeginThread(procedure)) {
        return false;
    }
    slot.alive = true;
    slot.restart = false;
    return true;
}

// A worker's test of its run state. Starts that came while it was alive are taken over first. A
// worker that is to end does its last work (`onEnd`) before it is marked ended, so that whoever
// waits for the end waits for that too; it runs outside the slot's mutex, so a start meanwhile
// never blocks, and is taken over afterwards. Returns false after marking the worker ended; the
// caller then returns at once.
template <typename MayRun, typename OnStart, typename OnEnd>
bool KeepRunning(WorkerSlot& slot, MayRun mayRun, OnStart onStart, OnEnd onEnd)
{
    std::unique_lock lock(slot.mutex);
    for (;;) {
        while (slot.restart) {
            slot.restart = false;
            lock.unlock();
            onStart();
            lock.lock();
        }
        if (mayRun()) {
            return true;
        }
        lock.unlock();
        onEnd();
        lock.lock();
        if (!slot.restart) {
            break;
        }
    }
    slot.alive = false;
    slot.ended.notify_all();
    return false;
}

bool IsAlive(WorkerSlot& slot)
{
    std::lock_guard lock(slot.mutex);
    return slot.alive;
}

} // namespace

namespace {

// How long after an input tick a frame is due: time enough for the input tick to be done, or to
// be about to be done, which a frame that comes first would wait for the lock.
TickTime FrameLag(TickTime period) { return period / 8; }

// Read at each start of the input worker and where a change is reported, on different threads:
// one read and its store at a time, so that an older size is never stored over a newer one.
void ReadScreenSize(Platform& platform)
{
    static auto* mutex = new std::mutex; // never destroyed, as the slots
    std::lock_guard lock(*mutex);
    g_screenSize = {platform.ScreenWidth(), platform.ScreenHeight()};
}

} // namespace

void RenderWorker()
{
    Platform& platform = CurrentPlatform();
    platform.WorkerStarts(Worker::Render);
    RenderWorkerState worker(platform, CurrentFrameSinks());
    const auto start = [&platform, &worker] {
        std::lock_guard lock(g_engineLock);
        SeedRandom(platform.CurrentTime());
        worker.schedule.Restart(platform.Now());
    };
    const auto holdFineTimer = [&platform, &worker](bool hold) {
        if (hold != worker.fineTimerHeld) {
            worker.fineTimerHeld = hold;
            platform.HoldFineTimer(hold);
        }
    };
    const auto mayRun = [] { return g_renderState == STATE_RUNNING; };
    // A stopped animation leaves nothing on the screen; the list stays for a restart.
    const auto end = [&worker, &holdFineTimer] {
        {
            std::lock_guard lock(g_engineLock);
            TakeSparksOff(worker);
        }
        worker.Sink().Release();
        holdFineTimer(false);
    };

    start();
    while (KeepRunning(RenderSlot(), mayRun, start, end)) {
        TickTime due{};
        bool idle = false;
        {
            std::lock_guard lock(g_engineLock);
            const TickTime began = platform.Now();
            RenderTick(worker);
            idle = g_sparks.empty() && !worker.Sink().Owes();
            const TickTime now = platform.Now();
            const TickTime period = TickPeriod();
            const std::optional<TickTime> inputDue = InputSlot().due;
            due = inputDue ? worker.schedule.Follow(began, now, period, *inputDue, FrameLag(period))
                           : worker.schedule.Advance(began, now, period);
        }
        holdFineTimer(!idle);
        // With nothing in the air the worker need not wake at all: the input worker wakes it when
        // it adds a spark, and so does every stop and start. The tick after it comes at once.
        if (idle && platform.IdleWaits()) {
            worker.Sink().Release();
            platform.WaitForWake(Worker::Render, TickTime::max());
            worker.schedule.Restart(platform.Now());
        } else {
            platform.WaitUntil(due);
        }
    }
}

void InputWorker()
{
    Platform& platform = CurrentPlatform();
    platform.WorkerStarts(Worker::Input);
    InputWorkerState worker(platform, CurrentFrameSinks());
    // A press reported before the start was made while the worker did not run: with the settings
    // window open or the animation off.
    const auto start = [&worker, &platform] {
        worker.buttonHeld = false;
        worker.restTicks = 0;
        ReadScreenSize(platform);
        platform.TakePrimaryPresses();
        worker.schedule.Restart(platform.Now());
    };
    // The input state is tested after each wait and the render state at the top of each tick;
    // with nothing between the two tests, one test of both serves.
    const auto mayRun = [] { return g_inputState == STATE_RUNNING && g_renderState == STATE_RUNNING; };
    const auto end = [&worker] {
        {
            std::lock_guard lock(g_engineLock);
            InputSlot().due.reset();
        }
        worker.Sink().Release();
    };

    start();
    while (KeepRunning(InputSlot(), mayRun, start, end)) {
        TickTime due{};
        bool idle = false;
        {
            std::lock_guard lock(g_engineLock);
            const TickTime began = platform.Now();
            const InputTickReport tick = InputTick(worker);
            if (tick.sparksAdded || tick.stopped) {
                WakeRenderWorker();
            }
            const bool atRest = tick.atRest && g_sparks.empty();
            worker.restTicks = atRest ? worker.restTicks + 1 : 0;
            idle = worker.restTicks >= kRestTicksBeforeIdle && platform.IdleWaits();
            due = worker.schedule.Advance(began, platform.Now(), TickPeriod());
            if (idle) {
                InputSlot().due.reset();
            } else {
                InputSlot().due = due;
            }
        }
        if (!idle) {
            platform.WaitUntil(due);
            continue;
        }
        // At rest the mouse itself wakes the worker, and its tick comes at once. The system may
        // report a movement a little before the cursor shows it: after a wake the worker ticks
        // on for a while. The slow poll sees a cursor moved without a report.
        worker.Sink().Release();
        if (platform.WaitForWake(Worker::Input, platform.Now() + kIdlePollInterval)) {
            worker.restTicks = 0;
        }
        worker.schedule.Restart(platform.Now());
    }
}

void WakeRenderWorker()
{
    if (Platform* platform = InstalledPlatform()) {
        platform->Wake(Worker::Render);
    }
}

void WakeInputWorker()
{
    if (Platform* platform = InstalledPlatform()) {
        platform->Wake(Worker::Input);
    }
}

bool IsRenderWorkerAlive() { return IsAlive(RenderSlot()); }
bool IsInputWorkerAlive() { return IsAlive(InputSlot()); }

bool WaitForWorkers(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool allEnded = true;
    for (WorkerSlot* slot : std::initializer_list<WorkerSlot*>{&InputSlot(), &RenderSlot()}) {
        std::unique_lock lock(slot->mutex);
        allEnded = slot->ended.wait_until(lock, deadline, [slot] { return !slot->alive; }) && allEnded;
    }
    return allEnded;
}

bool StopWorkers(std::chrono::milliseconds timeout)
{
    g_inputState = STATE_STOPPED;
    g_renderState = STATE_STOPPED;
    WakeRenderWorker();
    WakeInputWorker();
    return WaitForWorkers(timeout);
}

bool StartRenderWorker() { return StartWorker(RenderSlot(), RenderWorker, WakeRenderWorker); }
bool StartInputWorker() { return StartWorker(InputSlot(), InputWorker, WakeInputWorker); }

void DisplayChanged()
{
    if (Platform* platform = InstalledPlatform()) {
        ReadScreenSize(*platform);
    }
}

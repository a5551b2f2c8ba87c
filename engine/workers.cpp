#include "workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "emitter.h"
#include "motion.h"
#include "platform.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "thread_start.h"
#include "tick_schedule.h"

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

// Never destroyed: a worker may still be leaving the slot's mutex while the process exits.
WorkerSlot& RenderSlot()
{
    static auto* slot = new WorkerSlot;
    return *slot;
}

WorkerSlot& InputSlot()
{
    static auto* slot = new WorkerSlot;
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

// A frame's order, whichever way the sparks are shown: move every spark, show them, drop the
// expired.
template <typename Show>
void Frame(Show show)
{
    StepSparks();
    show();
    RemoveExpiredSparks();
}

} // namespace

void RenderFrame(PixelSurface& screen)
{
    Frame([&screen] { DrawSparks(screen); });
}

void TakeSparksOff(WorkerDisplay& screen)
{
    if (SparkLayer* layer = screen.Layer()) {
        layer->Hide();
        return;
    }
    if (screen.Owes() || std::any_of(g_sparks.begin(), g_sparks.end(), [](const Spark& s) { return !s.hidden; })) {
        HideSparks(screen.Get());
    }
}

// With nothing in the air there is nothing to step, draw or remove: an idle tick leaves the
// screen alone. While a fullscreen program is in front the animation pauses: its sparks are taken
// off the screen and the list waits, unchanged, until the program has gone. In the tick it comes
// to the front it is still painting itself over the sparks, and the pixels put back in that
// moment could land on its picture; so the sparks come off one tick later, over what it painted.
// A layer puts nothing back and is hidden at once.
void RenderTick(WorkerDisplay& screen)
{
    if (g_sparks.empty()) {
        // Restores the screen refused are made as soon as it takes them.
        if (screen.Owes()) {
            HideSparks(screen.Get());
        }
        return;
    }
    SparkLayer* layer = screen.Layer();
    if (screen.OfPlatform().FullscreenProgramInFront()) {
        if (++screen.fullscreenTicks > 1 || layer != nullptr) {
            TakeSparksOff(screen);
        }
        return;
    }
    screen.fullscreenTicks = 0;
    if (layer == nullptr) {
        RenderFrame(screen.Get());
        return;
    }
    Frame([&screen, layer] {
        ComposeSparks(screen.Picture(), *layer);
        layer->Show(screen.Picture());
    });
}

namespace {

// No burst is thrown over a fullscreen program.
void SpawnAtCursor(WorkerDisplay& screen, std::string_view kind)
{
    if (screen.OfPlatform().FullscreenProgramInFront()) {
        return;
    }
    if (!screen.cursorColorRead && screen.Layer() == nullptr) {
        g_cursor.color = screen.Get().GetPixel(g_cursor.x, g_cursor.y);
        screen.cursorColorRead = true;
    }
    const std::size_t before = g_sparks.size();
    SpawnSparks(kind);
    if (g_sparks.size() != before) {
        WakeRenderWorker();
    }
}

} // namespace

bool InputTick(WorkerDisplay& screen, bool& buttonHeld)
{
    Platform& platform = screen.OfPlatform();
    const SparkSettings& s = g_settings;
    bool atRest = true;
    if (s.moveEnabled) {
        g_prevCursor = g_cursor;
        std::int32_t x = g_cursor.x;
        std::int32_t y = g_cursor.y;
        if (platform.GetCursorPos(x, y)) {
            atRest = x == g_prevCursor.x && y == g_prevCursor.y;
            g_cursor.x = x;
            g_cursor.y = y;
            if (x == 666 && y == 666) {
                // The box holds the lock for as long as it is open, and the program may end
                // while it is: nothing of the animation stays on the screen meanwhile.
                TakeSparksOff(screen);
                platform.ShowErrorBox(kErrorBoxCaption, kErrorBoxText);
                g_renderState = STATE_STOPPED;
                g_inputState = STATE_STOPPED;
                WakeRenderWorker();
            }
            screen.cursorColorRead = false;
            const std::int64_t dx = std::llabs(std::int64_t{g_prevCursor.x} - g_cursor.x);
            const std::int64_t dy = std::llabs(std::int64_t{g_prevCursor.y} - g_cursor.y);
            if (dx >= s.cursorSensitivity || dy >= s.cursorSensitivity) {
                SpawnAtCursor(screen, "MouseMove");
            }
        }
    }
    if (s.clickEnabled) {
        const std::uint16_t state = platform.GetLeftButtonState();
        atRest = atRest && state == 0;
        if (state == 0x8000 && !buttonHeld) {
            buttonHeld = true;
            SpawnAtCursor(screen, "MouseClick");
        } else if (state == 0x0001 && !buttonHeld) {
            // A tap: pressed and released again since the last query, within one tick. The button
            // is up, so nothing is held.
            SpawnAtCursor(screen, "MouseClick");
        } else if (platform.GetLeftButtonState() == 0) {
            buttonHeld = false;
        }
    }
    return atRest;
}

namespace {

// Set when the display's size changed, until the input worker has read it again.
std::atomic<bool> g_displayChanged{false};

// When the input worker's next tick is due, unset while none ticks. The render worker's ticks
// follow it, so that a frame comes right after the input tick whose sparks it shows. Guarded by
// g_engineLock.
std::optional<TickTime> g_inputDue;

// How long after an input tick a frame is due: time enough for the input tick to be done, or to
// be about to be done, which a frame that comes first would wait for the lock.
TickTime FrameLag(TickTime period) { return period / 8; }

} // namespace

void RenderWorker()
{
    Platform& platform = CurrentPlatform();
    TickSchedule schedule;
    const auto start = [&platform, &schedule] {
        std::lock_guard lock(g_engineLock);
        SeedRandom(platform.CurrentTime());
        schedule.Restart(platform.Now());
    };
    // Held while sparks are in the air, and only then.
    bool fineTimer = false;
    const auto holdFineTimer = [&platform, &fineTimer](bool hold) {
        if (hold != fineTimer) {
            fineTimer = hold;
            platform.HoldFineTimer(hold);
        }
    };
    WorkerDisplay screen(platform);
    const auto mayRun = [] { return g_renderState == STATE_RUNNING; };
    // A stopped animation leaves nothing on the screen; the list stays for a restart.
    const auto end = [&screen, &holdFineTimer] {
        {
            std::lock_guard lock(g_engineLock);
            TakeSparksOff(screen);
        }
        screen.Release();
        holdFineTimer(false);
    };

    start();
    while (KeepRunning(RenderSlot(), mayRun, start, end)) {
        TickTime due{};
        bool idle = false;
        {
            std::lock_guard lock(g_engineLock);
            const TickTime began = platform.Now();
            RenderTick(screen);
            idle = g_sparks.empty() && !screen.Owes();
            const TickTime now = platform.Now();
            const TickTime period = TickPeriod();
            due = g_inputDue ? schedule.Follow(began, now, period, *g_inputDue, FrameLag(period))
                             : schedule.Advance(began, now, period);
        }
        holdFineTimer(!idle);
        // With nothing in the air the worker need not wake at all: the input worker wakes it when
        // it adds a spark, and so does every stop and start. The tick after it comes at once.
        if (idle && platform.IdleWaits()) {
            screen.Release();
            platform.WaitForWake(Worker::Render, TickTime::max());
            schedule.Restart(platform.Now());
        } else {
            platform.WaitUntil(due);
        }
    }
}

void InputWorker()
{
    Platform& platform = CurrentPlatform();
    WorkerDisplay screen(platform);
    TickSchedule schedule;
    bool buttonHeld = false;
    // Ticks in a row that found the mouse at rest and nothing in the air.
    int restTicks = 0;
    const auto readScreenSize = [&platform] {
        g_displayChanged = false;
        g_screenSize = {platform.ScreenWidth(), platform.ScreenHeight()};
    };
    const auto start = [&buttonHeld, &restTicks, &schedule, &platform, &readScreenSize] {
        buttonHeld = false;
        restTicks = 0;
        readScreenSize();
        schedule.Restart(platform.Now());
    };
    // The input state is tested after each wait and the render state at the top of each tick;
    // with nothing between the two tests, one test of both serves.
    const auto mayRun = [] { return g_inputState == STATE_RUNNING && g_renderState == STATE_RUNNING; };
    const auto end = [&screen] {
        {
            std::lock_guard lock(g_engineLock);
            g_inputDue.reset();
        }
        screen.Release();
    };

    start();
    while (KeepRunning(InputSlot(), mayRun, start, end)) {
        if (g_displayChanged) {
            readScreenSize();
        }
        TickTime due{};
        bool idle = false;
        {
            std::lock_guard lock(g_engineLock);
            const TickTime began = platform.Now();
            const bool atRest = InputTick(screen, buttonHeld) && g_sparks.empty();
            restTicks = atRest ? restTicks + 1 : 0;
            idle = restTicks >= kRestTicksBeforeIdle && platform.IdleWaits();
            due = schedule.Advance(began, platform.Now(), TickPeriod());
            if (idle) {
                g_inputDue.reset();
            } else {
                g_inputDue = due;
            }
        }
        if (!idle) {
            platform.WaitUntil(due);
            continue;
        }
        // At rest the mouse itself wakes the worker, and its tick comes at once. The system may
        // report a movement a little before the cursor shows it: after a wake the worker ticks
        // on for a while. The slow poll sees a cursor moved without a report.
        screen.Release();
        if (platform.WaitForWake(Worker::Input, platform.Now() + kIdlePollInterval)) {
            restTicks = 0;
        }
        schedule.Restart(platform.Now());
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
    for (WorkerSlot* slot : {&InputSlot(), &RenderSlot()}) {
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
    g_displayChanged = true;
    WakeInputWorker();
}

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "frame_sink.h"
#include "platform.h"
#include "renderer.h"

// The thread procedures; CSparkEngine starts them. At most one worker of each kind is alive: a
// start while one lives makes that one start over in place (reseed, or reset its button state and
// reread the screen size) when it next tests its run state.
void RenderWorker();
void InputWorker();

// A worker's own state between its ticks, guarded by g_engineLock: its sink, which takes the
// screen at the first tick that touches it and keeps it, with everything built behind it, until
// the worker ends or, for the render worker, goes idle (a steady tick makes nothing anew, and an
// idle program holds no frame's memory); what its frames work in; and what its ticks remember.
class WorkerState {
public:
    WorkerState(Platform& platform, FrameSinks& sinks) : platform_(platform), sink_(sinks.Make()) {}
    WorkerState(const WorkerState&) = delete;
    WorkerState& operator=(const WorkerState&) = delete;

    Platform& OfPlatform() { return platform_; }
    FrameSink& Sink() { return *sink_; }

    // The render worker's: ticks in a row that found a fullscreen program in front. The input
    // worker's: whether g_cursor's colour was read at its position; the colour only becomes the
    // underColor of the sparks a burst starts there, so it is read in the tick of a burst, before
    // the burst, and not in every tick.
    int fullscreenTicks = 0;
    bool cursorColorRead = true;
    // What its frames work in.
    FrameScratch frame;

private:
    Platform& platform_;
    std::unique_ptr<FrameSink> sink_;
};

// One tick of each worker's work, as its loop runs it; the caller holds g_engineLock. The input
// tick throws a click burst for each press the platform reports, or where it reports none, for
// each press the key state shows; `buttonHeld` belongs to one input worker and serves the key
// state alone: set when its click burst is thrown, cleared once the button reads fully released.
void RenderTick(WorkerState& worker);
// Takes the shown sparks off; the caller holds g_engineLock.
void TakeSparksOff(WorkerState& worker);
// True when the tick found the mouse at rest: the cursor where the last tick found it (or not
// read), and the button up with no press since the last query or report (or not read).
bool InputTick(WorkerState& worker, bool& buttonHeld);

// Ends a worker's idle wait, or the next one to begin: there is work, or a run state changed.
void WakeRenderWorker();
void WakeInputWorker();

// Input ticks in a row that find the mouse at rest with nothing in the air, after which the input
// worker waits for the mouse instead of ticking; and how long it then waits at most, for a cursor
// moved by something that reports no movement (a program, a pen, a remote session).
inline constexpr int kRestTicksBeforeIdle = 8;
inline constexpr std::chrono::milliseconds kIdlePollInterval{250};

// Start a worker, or make the living one start over; each caller first writes STATE_RUNNING into
// the worker's run state. False only when no thread could be started.
bool StartRenderWorker();
bool StartInputWorker();
// The display's size changed: the input worker reads it again before its next tick.
void DisplayChanged();

bool IsRenderWorkerAlive();
bool IsInputWorkerAlive();

// Waits at most the given time for both workers to end; false when one is still alive.
bool WaitForWorkers(std::chrono::milliseconds timeout);

// Asks both workers to stop and waits for them. False when one is still alive: the input worker
// may be waiting in its message box, holding the engine lock, and must then be left to the end of
// the process with the engine's state intact.
bool StopWorkers(std::chrono::milliseconds timeout);

// The message box shown when the cursor stands exactly on (666, 666).
inline constexpr std::string_view kErrorBoxCaption = "Критическая ошибка!";
inline constexpr std::string_view kErrorBoxText =
    "\"...Lasciate ogne speranza, voi ch'intrate...\"\r\n\t\t\tМракослов\r\n\r\n"
    "Немедленно перезагрузите компьютер!";

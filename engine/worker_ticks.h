#pragma once

#include <memory>
#include <string_view>

#include "frame_sink.h"
#include "platform.h"
#include "renderer.h"
#include "tick_schedule.h"

// What each worker keeps between its ticks, guarded by g_engineLock: its sink, which takes the
// screen at the first tick that touches it and keeps it, with everything built behind it, until
// the worker ends or goes idle (a steady tick makes nothing anew, and an idle program holds no
// frame's memory); what its frames work in; and when its ticks are due.
class WorkerState {
public:
    WorkerState(const WorkerState&) = delete;
    WorkerState& operator=(const WorkerState&) = delete;

    Platform& OfPlatform() { return platform_; }
    FrameSink& Sink() { return *sink_; }

    // What its frames work in.
    FrameScratch frame;
    TickSchedule schedule;

protected:
    WorkerState(Platform& platform, FrameSinks& sinks) : platform_(platform), sink_(sinks.Make()) {}
    ~WorkerState() = default;

private:
    Platform& platform_;
    std::unique_ptr<FrameSink> sink_;
};

class RenderWorkerState : public WorkerState {
public:
    RenderWorkerState(Platform& platform, FrameSinks& sinks) : WorkerState(platform, sinks) {}

    // Ticks in a row that found a fullscreen program in front.
    int fullscreenTicks = 0;
    // Whether the worker holds the platform's fine timer: while sparks are in the air, and only then.
    bool fineTimerHeld = false;
};

class InputWorkerState : public WorkerState {
public:
    InputWorkerState(Platform& platform, FrameSinks& sinks) : WorkerState(platform, sinks) {}

    // Whether g_cursor's colour was read at its position; the colour only becomes the underColor
    // of the sparks a burst starts there, so it is read in the tick of a burst, before the burst,
    // and not in every tick.
    bool cursorColorRead = true;
    // Serves the key state alone, where the platform reports no presses: set when its click burst
    // is thrown, cleared once the button reads fully released.
    bool buttonHeld = false;
    // Ticks in a row that found the mouse at rest and nothing in the air.
    int restTicks = 0;
};

// One tick of each worker's work, as its loop runs it; the caller holds g_engineLock. Neither
// wakes a worker: the input tick reports what it did, and its loop wakes the render worker.
void RenderTick(RenderWorkerState& worker);
// Takes the shown sparks off; the caller holds g_engineLock.
void TakeSparksOff(WorkerState& worker);

struct InputTickReport {
    // The mouse at rest: the cursor where the last tick found it (or not read), and the button up
    // with no press since the last query or report (or not read).
    bool atRest = true;
    // Sparks were added: the render worker has work.
    bool sparksAdded = false;
    // The error box was shown and closed, and both run states were set to stop.
    bool stopped = false;
};

// Throws a click burst for each press the platform reports, or where it reports none, for each
// press the key state shows.
InputTickReport InputTick(InputWorkerState& worker);

// The message box shown when the cursor stands exactly on (666, 666).
inline constexpr std::string_view kErrorBoxCaption = "Критическая ошибка!";
inline constexpr std::string_view kErrorBoxText =
    "\"...Lasciate ogne speranza, voi ch'intrate...\"\r\n\t\t\tМракослов\r\n\r\n"
    "Немедленно перезагрузите компьютер!";

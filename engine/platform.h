#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "frame_sink.h"
#include "tick_schedule.h"

enum class Worker { Render, Input };

// Everything the workers need of the operating system but the screen: where the frames go is
// the workers' sinks (frame_sink.h). The Windows program and the tests each install one
// implementation with the sinks made from its screen and layer before any worker starts.
class Platform {
public:
    virtual ~Platform() = default;

    // A worker says which it is, first thing on its thread, before any other call of its; a
    // platform that tells the workers' calls apart goes by it.
    virtual void WorkerStarts(Worker worker) { static_cast<void>(worker); }
    virtual std::int32_t ScreenWidth() = 0;
    virtual std::int32_t ScreenHeight() = 0;
    // False when the position cannot be read; x and y are then left as they were.
    virtual bool GetCursorPos(std::int32_t& x, std::int32_t& y) = 0;
    // The key state of the primary button, the one that clicks: the right one where the user
    // swapped the buttons. Bit 15: the button is down; bit 0: it was pressed since the previous
    // query of any program, which takes the bit when it asks first.
    virtual std::uint16_t GetPrimaryButtonState() = 0;
    // The presses of the primary button that the system reported since the previous call, each
    // one press however the key state showed it; nullopt where the system reports none, so that
    // only the key state shows a press.
    virtual std::optional<int> TakePrimaryPresses() = 0;
    // Whether a program of another process is running fullscreen in front (a game, a film, a slide
    // show), over which nothing is drawn. Cheap enough for every tick: no pixel is read.
    virtual bool FullscreenProgramInFront() = 0;
    // A modal error box without owner; returns when the user closes it. Texts are UTF-8.
    virtual void ShowErrorBox(std::string_view caption, std::string_view text) = 0;
    // The time on a steady clock.
    virtual TickTime Now() = 0;
    // Returns once Now() has reached the deadline, or at once when it has passed already.
    virtual void WaitUntil(TickTime deadline) = 0;
    // True while the render worker animates sparks at the tick rate, false once it goes idle or
    // ends. Where the system's timer is coarse the platform may make it finer meanwhile: a fine
    // timer costs power, so it is held only then.
    virtual void HoldFineTimer(bool hold) { static_cast<void>(hold); }
    // Whether a worker with nothing to do waits for a wake (WaitForWake) instead of ticking;
    // false: every worker ticks as ever.
    virtual bool IdleWaits() { return false; }
    // A worker's wait for its wake: a Wake for it (a spark added, a run state changed), and for
    // the input worker also any movement or press of the mouse that the system reports. A wake
    // that comes before the wait is kept for it. Ends at `deadline` on Now()'s clock at the latest
    // (TickTime::max(): never); true when a wake ended it.
    virtual bool WaitForWake(Worker worker, TickTime deadline) = 0;
    virtual void Wake(Worker worker) = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::uint32_t CurrentTime() = 0;
};

// Installs the platform and the sinks made from its screen and layer.
void SetPlatform(Platform& platform, FrameSinks& sinks);
Platform& CurrentPlatform();
FrameSinks& CurrentFrameSinks();
// nullptr before SetPlatform.
Platform* InstalledPlatform();

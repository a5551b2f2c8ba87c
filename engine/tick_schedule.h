#pragma once

#include <chrono>
#include <cstdint>

// A point on the platform's steady clock.
using TickTime = std::chrono::nanoseconds;

// When a worker's ticks are due: tick n at t0 + n * period, so that neither the tick's own work
// nor a wait that ends late slows the rate. Two things start the grid again instead of being made
// up for with a burst of ticks: a tick whose own work takes a period or more, after which the next
// tick comes at once; and a tick that could begin only after the next one was due (it waited for
// the engine lock), after which the next one is due a period later.
class TickSchedule {
public:
    // The next tick is due at `now`.
    void Restart(TickTime now) { due_ = now; }

    // After a tick that began at `start` and whose work ended at `now`: when the next one is due.
    TickTime Advance(TickTime start, TickTime now, TickTime period);

    // The same for a worker that follows another: its ticks are due `offset` after the other's,
    // on the grid of the other's tick due at `leadDue`; after its own work overran, `offset` after
    // `now`.
    TickTime Follow(TickTime start, TickTime now, TickTime period, TickTime leadDue, TickTime offset);

private:
    TickTime due_{};
};

// A system's one-shot timer, as a wait for a deadline hands it over. Due times are in units of
// 100 ns, as Windows takes them: negative, that long from now on the timer's own steady clock;
// positive, a point on the wall clock, which the user, the time service and a resume from sleep
// step back and forth.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual TickTime SteadyNow() = 0;
    // False when the timer cannot be set: the wait is then a plain one.
    virtual bool Arm(std::int64_t due) = 0;
    // Until the timer fires, or until `bound` has passed on the steady clock, whichever is first.
    virtual void AwaitFired(TickTime bound) = 0;
};

// Returns once timer.SteadyNow() has reached the deadline, never before. Each wait is the time
// left, handed over as a relative due time and bounded a little past it, so that no step of the
// wall clock lengthens or shortens it, and a timer that fires late or never costs only the bound.
void WaitForDeadline(OneShotTimer& timer, TickTime deadline);

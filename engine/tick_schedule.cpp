#include "tick_schedule.h"

namespace {

// The first point of the grid through `anchor` at or after `earliest`, on either side of it.
TickTime FirstFrom(TickTime anchor, TickTime period, TickTime earliest)
{
    const TickTime::rep away = (earliest - anchor).count();
    const TickTime::rep step = period.count();
    // Division truncates toward zero, which rounds up only below the anchor.
    TickTime::rep steps = away / step;
    if (steps * step < away) {
        ++steps;
    }
    return anchor + TickTime{steps * step};
}

} // namespace

TickTime TickSchedule::Advance(TickTime start, TickTime now, TickTime period)
{
    if (now - start >= period) {
        due_ = now;
    } else if (start > due_ + period) {
        due_ = start + period;
    } else {
        due_ += period;
    }
    if (due_ < now) {
        due_ = now;
    }
    return due_;
}

TickTime TickSchedule::Follow(TickTime start, TickTime now, TickTime period, TickTime leadDue, TickTime offset)
{
    if (period <= TickTime::zero()) {
        return Advance(start, now, period);
    }
    // After a tick whose work overran, the next comes as soon as the other worker, which has
    // waited for the lock meanwhile, has had its tick: at once would take the lock again first.
    if (now - start >= period) {
        due_ = now + offset;
        return due_;
    }
    const TickTime anchor = leadDue + offset;
    due_ = FirstFrom(anchor, period, (start > due_ + period ? start : due_) + period / 2);
    if (due_ < now) {
        due_ = now;
    }
    return due_;
}

namespace {

// How far past the time left a wait is bounded: a timer that fires on time ends it first, also
// where the bound ends on a coarse interrupt.
constexpr TickTime kBoundPastDue = std::chrono::milliseconds(2);
constexpr TickTime::rep kTimerUnit = 100; // nanoseconds

} // namespace

void WaitForDeadline(OneShotTimer& timer, TickTime deadline)
{
    for (TickTime left = deadline - timer.SteadyNow(); left > TickTime::zero(); left = deadline - timer.SteadyNow()) {
        // Rounded up, so that no wait ends before its due time.
        const TickTime::rep units = (left.count() + kTimerUnit - 1) / kTimerUnit;
        timer.AwaitFired(timer.Arm(-units) ? left + kBoundPastDue : left);
    }
}

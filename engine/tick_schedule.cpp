#include "tick_schedule.h"

namespace {

// The point of the grid through `anchor` that lies nearest to `target`.
TickTime Nearest(TickTime anchor, TickTime period, TickTime target)
{
    const TickTime::rep away = (target - anchor).count();
    const TickTime::rep step = period.count();
    const TickTime::rep steps = (away >= 0 ? away + step / 2 : away - step / 2) / step;
    return anchor + TickTime{steps * step};
}

// The first point of the grid through `anchor` at or after `earliest`.
TickTime FirstFrom(TickTime anchor, TickTime period, TickTime earliest)
{
    TickTime point = Nearest(anchor, period, earliest);
    return point < earliest ? point + period : point;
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

/*
 * Matches each screen call against the one step told before it, and adds both kinds of mismatch to
 * a single tally.
 */
#include "told_step.h"

#include <utility>

void ToldStep::Tell(WriteStep step, const PixelRect& rect)
{
    amiss_ += step_ ? 1 : 0;
    step_ = step;
    rect_ = rect;
}

std::optional<WriteStep> ToldStep::Take(Call call, const PixelRect& rect)
{
    // Taken out before the check, so a call that does not fit still uses the step up.
    const std::optional<WriteStep> step = std::exchange(step_, std::nullopt);
    if (!step) {
        amiss_ += call == Call::Read ? 0 : 1;
        return step;
    }
    bool fits = false;
    switch (*step) {
    case WriteStep::LookBefore:
    case WriteStep::LookAfter:
        fits = call == Call::Read && rect == rect_;
        break;
    case WriteStep::Flip:
    case WriteStep::TakeBack:
        fits = call == Call::Flip && rect == rect_;
        break;
    case WriteStep::End:
        fits = call == Call::EndWrite;
        break;
    }
    amiss_ += fits ? 0 : 1;
    return fits ? step : std::nullopt;
}

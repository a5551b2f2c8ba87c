#pragma once

#include <optional>

#include "write_steps.h"

// The step a write-back told last (write_steps.h), held for the call made for it, which is the
// next call to the screen: how a test's or a benchmark's screen knows the step of each call. A call
// that is not the step told for it, and a step told with no call after it, are amiss.
class ToldStep {
public:
    enum class Call { Read, Flip, EndWrite };

    void Tell(WriteStep step, const PixelRect& rect);
    // The step told for this call, taken; none for a read that no write-back told, a copy. The
    // rectangle of an EndWrite is not asked.
    std::optional<WriteStep> Take(Call call, const PixelRect& rect = {});
    // The step told for the next call, left for it.
    std::optional<WriteStep> Peek() const { return step_; }
    int Amiss() const { return amiss_; }

private:
    std::optional<WriteStep> step_;
    PixelRect rect_;
    int amiss_ = 0;
};

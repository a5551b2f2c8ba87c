#pragma once

#include <memory>
#include <optional>

#include "color.h"

struct FrameScratch;

// Where a worker's frames go: drawn onto the screen, or shown as a picture on a layer over it.
// Each worker has one of its own, which only that worker calls: every call but Release is made
// while it holds g_engineLock; Release, which reads no spark, is made without it, as the worker
// goes idle or ends.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Shows the sparks as this frame has them, between the motion step and the removal of the
    // expired.
    virtual void Show(FrameScratch& frame) = 0;
    // Takes every shown spark off and leaves the list as if none had been shown.
    virtual void TakeOff(FrameScratch& frame) = 0;
    // Whether restores the screen refused wait to be made: a frame with no sparks makes them.
    virtual bool Owes() const = 0;
    // What the screen shows at a point, for the sparks a burst starts there; nothing where the
    // sink never reads the screen.
    virtual std::optional<ColorRef> ColorAt(int x, int y) = 0;
    // Whether the sparks come off in the tick a fullscreen program comes to the front, rather than
    // one tick later over what it painted: true where nothing is put back onto the screen.
    virtual bool TakesOffAtOnce() const = 0;
    // Gives back what the sink took for its frames (the screen, a picture's memory); the next
    // frame takes it anew.
    virtual void Release() = 0;
};

// Makes each worker's sink; installed with the platform (SetPlatform).
class FrameSinks {
public:
    virtual ~FrameSinks() = default;
    virtual std::unique_ptr<FrameSink> Make() = 0;
};

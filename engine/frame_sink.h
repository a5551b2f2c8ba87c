#pragma once

#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "color.h"
#include "frame_plan.h"
#include "layer_image.h"
#include "pixel_areas.h"
#include "pixel_surface.h"

// What a frame is drawn on: the screen's areas copied into memory, the screen reached pixel by
// pixel, or a picture for a layer over the screen, its tiles laid out; nothing where the frame has
// nothing to do.
using FrameTarget = std::variant<std::monostate, PixelAreas*, PixelSurface*, LayerImage*>;

// Where a worker's frames go: drawn onto the screen, or shown as a picture on a layer over it.
// Each worker has one of its own, which only that worker calls: every call but Release is made
// while it holds g_engineLock; Release, which reads no spark, is made without it, as the worker
// goes idle or ends.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Begins the frame `plan` plans, between the motion step and the removal of the expired, and
    // gives what it is drawn on, valid until End: the screen or the layer, taken at the first
    // frame that needs it. A frame that only takes the sparks off takes nothing where nothing is
    // shown and nothing owed.
    virtual FrameTarget Begin(const FramePlan& plan) = 0;
    // Writes out the frame begun: puts back what it wrote onto the screen, or shows the picture,
    // or hides the layer for a frame that takes the sparks off. Gives the points it left as
    // another program painted them meanwhile, valid until the next call.
    virtual std::span<const RepaintedPoint> End() = 0;
    // Whether restores the screen refused wait to be made: a frame with no sparks makes them.
    virtual bool Owes() const = 0;
    // What the screen shows at a point, for the sparks a burst starts there, on a screen of the
    // bounds given; nothing where the sink never reads the screen.
    virtual std::optional<ColorRef> ColorAt(int x, int y, const PixelRect& bounds) = 0;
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

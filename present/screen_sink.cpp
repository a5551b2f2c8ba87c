/*
 * Takes the screen's surface when first needed, offers a frame its prepared areas or the surface
 * itself, and flushes at End only if Begin prepared it.
 */
#include "screen_sink.h"

PixelSurface& ScreenSink::Screen()
{
    if (!screen_) {
        screen_ = take_();
    }
    return *screen_;
}

FrameTarget ScreenSink::Begin(const FramePlan& plan)
{
    if (!plan.painting && plan.areas.empty() && !Owes()) {
        return {};
    }
    PixelSurface& screen = Screen();
    prepared_ = true;
    if (PixelAreas* const areas = screen.Prepare(plan.areas, plan.bounds)) {
        return areas;
    }
    return &screen;
}

std::span<const RepaintedPoint> ScreenSink::End()
{
    if (!prepared_) {
        return {};
    }
    prepared_ = false;
    return screen_->Flush();
}

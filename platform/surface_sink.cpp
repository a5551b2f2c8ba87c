/*
 * Draws or takes off one frame on a lent surface, through a sink that lives for that call.
 */
#include "surface_sink.h"

#include "frame.h"

FrameTarget SurfaceSink::Begin(const FramePlan& plan)
{
    // Null means drawing pixel by pixel.
    if (PixelAreas* const areas = screen_.Prepare(plan.areas, plan.bounds)) {
        return areas;
    }
    return &screen_;
}

void DrawSparks(PixelSurface& screen, FrameScratch& frame)
{
    SurfaceSink sink(screen);
    ShowFrame(sink, frame);
}

void HideSparks(PixelSurface& screen, FrameScratch& frame)
{
    SurfaceSink sink(screen);
    TakeFrameOff(sink, frame);
}

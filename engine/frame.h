#pragma once

#include "frame_scratch.h"
#include "frame_sink.h"
#include "pixel_surface.h"

// One frame through a sink: planned once into `frame`, drawn or composed onto the target the
// sink hands for the plan, and written out by the sink. The caller holds g_engineLock.

// Shows the sparks as this frame has them, between the motion step and the removal of the
// expired.
void ShowFrame(FrameSink& sink, FrameScratch& frame);
// Takes every shown spark off and leaves the list as if none had been shown.
void TakeFrameOff(FrameSink& sink, FrameScratch& frame);

// The sink of a screen that the caller lends: each frame is drawn onto the surface, through the
// areas it hands back if it batches its access.
class SurfaceSink final : public FrameSink {
public:
    explicit SurfaceSink(PixelSurface& screen) : screen_(screen) {}

    FrameTarget Begin(const FramePlan& plan) override;
    std::span<const RepaintedPoint> End() override { return screen_.Flush(); }
    bool Owes() const override { return screen_.Owes(); }
    std::optional<ColorRef> ColorAt(int x, int y, const PixelRect& bounds) override
    {
        return screen_.ColorAt(x, y, bounds);
    }
    bool TakesOffAtOnce() const override { return false; }
    void Release() override {}

private:
    PixelSurface& screen_;
};

// A frame, or a take-off, straight onto a lent surface, as its sink would draw it.
void DrawSparks(PixelSurface& screen, FrameScratch& frame);
void HideSparks(PixelSurface& screen, FrameScratch& frame);

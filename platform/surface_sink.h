#pragma once

#include <optional>
#include <span>

#include "frame_scratch.h"
#include "frame_sink.h"
#include "pixel_surface.h"

// The sink of a screen that a test or a benchmark lends: each frame is drawn onto the surface as
// the screen's sink draws it, through the areas the surface hands back if it batches its access.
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

// One frame of the sparks as they are, or their take-off, straight onto a lent surface, through
// its sink. The caller holds g_engineLock.
void DrawSparks(PixelSurface& screen, FrameScratch& frame);
void HideSparks(PixelSurface& screen, FrameScratch& frame);

/*
 * Picks the sink a worker's frames go to and how that sink reaches the screen. Settings are read
 * and written under one lock and copied into each sink as it is made; the screen is taken only
 * when the sink calls the function it was given.
 */
#include "frame_sinks.h"

#include "batched_surface.h"
#include "layer_sink.h"
#include "screen_sink.h"

std::unique_ptr<PixelSurface> TakeScreenSurface(DisplayPrimitives& display, ScreenAccess access,
                                                const CallCost& copyCost)
{
    if (access == ScreenAccess::PerPixel) {
        return display.TakeScreenPixels();
    }
    return std::make_unique<BatchedSurface>(display.TakeScreenAreas(), copyCost);
}

void PresentSinks::SetScreenAccess(ScreenAccess access, std::optional<CallCost> copyCost)
{
    std::lock_guard lock(mutex_);
    access_ = access;
    copyCost_ = copyCost;
}

void PresentSinks::SetLayerTileCost(const CallCost& tileCost)
{
    std::lock_guard lock(mutex_);
    tileCost_ = tileCost;
}

std::unique_ptr<FrameSink> PresentSinks::Make()
{
    std::lock_guard lock(mutex_);
    if (LayerWindows* const layer = display_.Layer()) {
        return std::make_unique<LayerSink>(*layer, tileCost_);
    }
    const CallCost copyCost = copyCost_.value_or(ScreenCopyCost(display_.DesktopComposited()));
    // The access and the cost are captured by value, so the function runs without the lock.
    return std::make_unique<ScreenSink>(
        [&display = display_, access = access_, copyCost] { return TakeScreenSurface(display, access, copyCost); });
}

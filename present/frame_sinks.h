#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "area_plan.h"
#include "area_screen.h"
#include "frame_sink.h"
#include "layer_tiles.h"
#include "layer_windows.h"
#include "pixel_surface.h"

// How a tick reaches the screen: one pixel per call, or through a BatchedSurface, with one copy in
// and one write-back of the written pixels per group of nearby sparks.
enum class ScreenAccess { PerPixel, Batched };

// What a platform hands the sinks: the screen as rectangles and as pixels, each for one worker and
// given back when destroyed, and the layer's windows. None of them keeps any state of a frame.
class DisplayPrimitives {
public:
    virtual ~DisplayPrimitives() = default;
    virtual std::unique_ptr<AreaScreen> TakeScreenAreas() = 0;
    virtual std::unique_ptr<PixelSurface> TakeScreenPixels() = 0;
    // Whether the desktop is composited, where every read of the screen is a read-back of the
    // composed desktop.
    virtual bool DesktopComposited() { return false; }
    // The layer the sparks are shown on, which then never read or write the screen; nullptr: they
    // are drawn onto the screen. The same for the life of the platform.
    virtual LayerWindows* Layer() { return nullptr; }
};

// The whole screen reached the given way, for one worker; destroying it puts back what the frame
// wrote and gives the screen back.
std::unique_ptr<PixelSurface> TakeScreenSurface(DisplayPrimitives& display, ScreenAccess access,
                                                const CallCost& copyCost);

// Each worker's sink, built from a platform's primitives: the layer's when it has one, else the
// screen's, reached the chosen way at the copy cost the desktop gives.
class PresentSinks final : public FrameSinks {
public:
    PresentSinks(DisplayPrimitives& display, ScreenAccess access) : display_(display), access_(access) {}

    // For the sinks made from now on. A copy or a tile worth fewer points cuts a small screen's
    // scenes into many; unset, the copy cost is the desktop's.
    void SetScreenAccess(ScreenAccess access, std::optional<CallCost> copyCost = std::nullopt);
    void SetLayerTileCost(const CallCost& tileCost);

    std::unique_ptr<FrameSink> Make() override;

private:
    DisplayPrimitives& display_;
    std::mutex mutex_;
    ScreenAccess access_;
    std::optional<CallCost> copyCost_;
    CallCost tileCost_ = kLayerTileCost;
};

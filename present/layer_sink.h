#pragma once

#include <optional>

#include "area_plan.h"
#include "frame_sink.h"
#include "layer_image.h"
#include "layer_tiles.h"
#include "layer_windows.h"

// The sparks shown on a layer over the screen: each frame composes a picture in tiles planned at
// what a tile costs the windows, and hands it to them. Nothing is read from the screen or put back
// onto it, so the sparks come off at once and nothing is ever owed.
class LayerSink final : public FrameSink {
public:
    explicit LayerSink(LayerWindows& windows, const CallCost& tileCost = kLayerTileCost)
        : windows_(windows), tiles_(tileCost)
    {
    }

    // The picture, its tiles laid out around the plan's painted areas; nothing for a take-off.
    FrameTarget Begin(const FramePlan& plan) override;
    // Shows the picture, or hides the layer after a take-off.
    std::span<const RepaintedPoint> End() override;
    bool Owes() const override { return false; }
    std::optional<ColorRef> ColorAt(int /*x*/, int /*y*/, const PixelRect& /*bounds*/) override { return std::nullopt; }
    bool TakesOffAtOnce() const override { return true; }
    // The picture's memory.
    void Release() override { picture_ = {}; }

private:
    LayerWindows& windows_;
    TilesAtCost tiles_;
    LayerImage picture_;
    bool showing_ = false;
};

#include "layer_sink.h"

FrameTarget LayerSink::Begin(const FramePlan& plan)
{
    showing_ = plan.painting;
    if (!showing_) {
        return {};
    }
    // A tile costs a window's update; a drag's line of sparks is cut into tiles near it.
    const std::span<const PixelRect> tiles = tiles_.PlanTiles(plan.PaintedAreas(), plan.bounds);
    picture_.tiles.resize(tiles.size());
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        picture_.tiles[k].bounds = tiles[k];
    }
    return &picture_;
}

std::span<const RepaintedPoint> LayerSink::End()
{
    if (showing_) {
        windows_.Show(picture_);
    } else {
        windows_.Hide();
    }
    return {};
}

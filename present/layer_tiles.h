#pragma once

#include <span>

#include "area_plan.h"
#include "layer_image.h"

// What a tile of the layer costs, measured with `emberwisp_screen_bench layer` (a straight line
// through the times of squares from 1 to 512 points wide): under Wine on a composited X screen
// 0.64 to 0.95 ms a call and 15 to 19 ns a point, some 41,000 to 52,000 points. Windows publishes
// no figure; there the composition is the compositor's, on the graphics card, and the same value
// is used.
inline constexpr CallCost kLayerTileCost{49152, JoinBy::HeldPoints};

// A layer's tiles planned at what one costs it: the layer's sink owns one, kept between frames.
class TilesAtCost final : public TilePlanner {
public:
    explicit TilesAtCost(const CallCost& tileCost) : tileCost_(tileCost) {}

    std::span<const PixelRect> PlanTiles(std::span<const PixelRect> boxes, const PixelRect& screen) override
    {
        return planner_.Plan(boxes, screen, tileCost_);
    }

private:
    CallCost tileCost_;
    AreaPlanner planner_;
};

#pragma once

#include <span>

#include "area_plan.h"
#include "layer_image.h"

// What a tile of the layer costs, in points whose cost adds up to one call, as measured with
// `emberwisp_screen_bench layer` (docs/MEASUREMENTS.md); Windows, which composes on the graphics
// card, is given the same value.
inline constexpr CallCost kLayerTileCost{49152, JoinBy::HeldPoints};

// A layer's tiles planned at what one costs it: disjoint tiles inside the screen that cover every
// point of the boxes, valid until the next plan. The layer's sink owns one, kept between frames.
class TilesAtCost final {
public:
    explicit TilesAtCost(const CallCost& tileCost) : tileCost_(tileCost) {}

    std::span<const PixelRect> PlanTiles(std::span<const PixelRect> boxes, const PixelRect& screen)
    {
        return planner_.Plan(boxes, screen, tileCost_);
    }

private:
    CallCost tileCost_;
    AreaPlanner planner_;
};

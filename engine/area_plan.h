#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pixel_surface.h"

// Groups the rectangles a frame may touch into disjoint areas inside `bounds` that cover every
// point of them the bounds hold, trading the points the areas take in against their number: two
// areas become one when the points between them cost less than a second call would.
// `callInPoints` is what one call costs, in points whose cost adds up to it.
std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds, std::int64_t callInPoints);

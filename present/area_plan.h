#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pixel_surface.h"

// What two areas are joined against: the points their rectangles cover, which keeps the calls
// few and grows an area along a row of boxes for as long as each step is cheaper than a call; or
// the points of the boxes they hold, which cuts a long row into pieces near it.
enum class JoinBy { Areas, HeldPoints };

// What a sink's calls cost, the one model the planner has of it: what one call costs, in points
// whose cost adds up to it, and how its areas join.
struct CallCost {
    std::int64_t callInPoints = 0;
    JoinBy joinBy = JoinBy::Areas;
};

// Groups the rectangles a frame may touch into disjoint areas inside `bounds` that cover every
// point of them the bounds hold, trading the points the areas take in against their number: two
// areas become one when the points the union adds cost less than a second call would. The owner
// keeps the planner between frames: its buffers only grow, so a steady frame plans without
// allocating.
class AreaPlanner {
public:
    // The areas stay valid until the next Plan.
    std::span<const PixelRect> Plan(std::span<const PixelRect> boxes, const PixelRect& bounds, const CallCost& cost);

private:
    // An area being planned, and the points of the boxes it holds: what it must take in anyway.
    struct Planned {
        PixelRect rect;
        std::int64_t held = 0;
    };
    static bool WorthJoining(const Planned& a, const Planned& b, const CallCost& cost);
    static Planned Joined(const Planned& a, const Planned& b);

    std::vector<Planned> planned_;
    std::vector<PixelRect> areas_;
};

#include "area_plan.h"

#include <algorithm>
#include <limits>

namespace {

// An area being planned, and the points of the boxes it holds: what it must take in anyway.
struct Planned {
    PixelRect rect;
    std::int64_t held = 0;
};

bool Overlap(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).Empty(); }

// One call over both costs no more than a call of each: the points the union takes in beyond
// what the two cover, or hold, cost less than the call it saves.
bool WorthJoining(const Planned& a, const Planned& b, std::int64_t callInPoints, JoinBy joinBy)
{
    const std::int64_t own = joinBy == JoinBy::Areas ? a.rect.Size() + b.rect.Size() : a.held + b.held;
    return Union(a.rect, b.rect).Size() <= own + callInPoints;
}

Planned Joined(const Planned& a, const Planned& b)
{
    const PixelRect rect = Union(a.rect, b.rect);
    return {rect, std::min(a.held + b.held, rect.Size())};
}

} // namespace

std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds, const CallCost& cost)
{
    const std::int64_t callInPoints = cost.callInPoints;
    const JoinBy joinBy = cost.joinBy;
    std::vector<Planned> planned;
    for (const PixelRect& box : boxes) {
        const PixelRect inside = Intersection(box, bounds);
        if (inside.Empty()) {
            continue;
        }
        const Planned own{inside, inside.Size()};
        // The box joins the area it makes grow least, if that is cheaper than a call of its own.
        std::size_t best = planned.size();
        std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < planned.size(); ++i) {
            const std::int64_t growth = Union(planned[i].rect, inside).Size() - planned[i].rect.Size();
            if (growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        if (best < planned.size() &&
            (Overlap(planned[best].rect, inside) || WorthJoining(planned[best], own, callInPoints, joinBy))) {
            planned[best] = Joined(planned[best], own);
        } else {
            planned.push_back(own);
        }
    }
    // Grown areas may now overlap, or lie close enough to share a call; every point must belong
    // to one area only.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < planned.size(); ++i) {
            for (std::size_t j = i + 1; j < planned.size();) {
                if (Overlap(planned[i].rect, planned[j].rect) ||
                    WorthJoining(planned[i], planned[j], callInPoints, joinBy)) {
                    planned[i] = Joined(planned[i], planned[j]);
                    planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    std::vector<PixelRect> areas;
    areas.reserve(planned.size());
    for (const Planned& p : planned) {
        areas.push_back(p.rect);
    }
    return areas;
}

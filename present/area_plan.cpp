#include "area_plan.h"

#include <algorithm>
#include <limits>

namespace {

bool Overlap(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).Empty(); }

} // namespace

// One call over both costs no more than a call of each: the points the union takes in beyond
// what the two cover, or hold, cost less than the call it saves.
bool AreaPlanner::WorthJoining(const Planned& a, const Planned& b, const CallCost& cost)
{
    const std::int64_t own = cost.joinBy == JoinBy::Areas ? a.rect.Size() + b.rect.Size() : a.held + b.held;
    return Union(a.rect, b.rect).Size() <= own + cost.callInPoints;
}

AreaPlanner::Planned AreaPlanner::Joined(const Planned& a, const Planned& b)
{
    const PixelRect rect = Union(a.rect, b.rect);
    return {rect, std::min(a.held + b.held, rect.Size())};
}

std::span<const PixelRect> AreaPlanner::Plan(std::span<const PixelRect> boxes, const PixelRect& bounds,
                                             const CallCost& cost)
{
    std::vector<Planned>& planned = planned_;
    planned.clear();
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
        if (best < planned.size() && (Overlap(planned[best].rect, inside) || WorthJoining(planned[best], own, cost))) {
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
                if (Overlap(planned[i].rect, planned[j].rect) || WorthJoining(planned[i], planned[j], cost)) {
                    planned[i] = Joined(planned[i], planned[j]);
                    planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    areas_.clear();
    for (const Planned& p : planned) {
        areas_.push_back(p.rect);
    }
    return areas_;
}

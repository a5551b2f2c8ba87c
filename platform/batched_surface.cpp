#include "batched_surface.h"

#include <algorithm>
#include <limits>

namespace {

PixelRect Union(const PixelRect& a, const PixelRect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Overlap(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).Empty(); }

std::int64_t Size(const PixelRect& r) { return r.Width() * r.Height(); }

// One copy of both costs no more than two copies of their own.
bool WorthJoining(const PixelRect& a, const PixelRect& b)
{
    return Size(Union(a, b)) <= Size(a) + Size(b) + kCopyCallInPixels;
}

} // namespace

std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds)
{
    std::vector<PixelRect> areas;
    for (const PixelRect& box : boxes) {
        const PixelRect inside = Intersection(box, bounds);
        if (inside.Empty()) {
            continue;
        }
        // The box joins the area it makes grow least, if that is cheaper than a copy of its own.
        std::size_t best = areas.size();
        std::int64_t bestGrowth = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const std::int64_t growth = Size(Union(areas[i], inside)) - Size(areas[i]);
            if (growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        if (best < areas.size() && WorthJoining(areas[best], inside)) {
            areas[best] = Union(areas[best], inside);
        } else {
            areas.push_back(inside);
        }
    }
    // Grown areas may now overlap, or lie close enough to share a copy; every point must belong
    // to one area only.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size();) {
                if (Overlap(areas[i], areas[j]) || WorthJoining(areas[i], areas[j])) {
                    areas[i] = Union(areas[i], areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                } else {
                    ++j;
                }
            }
        }
    }
    return areas;
}

BatchedSurface::BatchedSurface(std::unique_ptr<AreaScreen> screen, const PixelRect& bounds)
    : screen_(std::move(screen)), bounds_(bounds)
{
}

BatchedSurface::~BatchedSurface() { Flush(); }

void BatchedSurface::Prepare(std::span<const PixelRect> areas)
{
    Flush();
    for (const PixelRect& rect : PlanAreas(areas, bounds_)) {
        CopyIn(rect);
    }
}

void BatchedSurface::CopyIn(const PixelRect& rect)
{
    Area& area = areas_.emplace_back();
    area.rect = rect;
    const auto size = static_cast<std::size_t>(Size(rect));
    area.pixels.resize(size);
    area.written.assign(size, 0);
    // An area that cannot be read is neither read nor written: nothing is put back that was not
    // read first.
    area.readable = screen_->ReadArea(rect, area.pixels.data());
}

std::size_t BatchedSurface::IndexIn(const Area& area, int x, int y)
{
    return static_cast<std::size_t>(y - area.rect.top) * static_cast<std::size_t>(area.rect.Width()) +
           static_cast<std::size_t>(x - area.rect.left);
}

BatchedSurface::Area* BatchedSurface::AreaAt(int x, int y)
{
    if (!bounds_.Contains(x, y)) {
        return nullptr;
    }
    if (lastHit_ < areas_.size() && areas_[lastHit_].rect.Contains(x, y)) {
        return &areas_[lastHit_];
    }
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        if (areas_[i].rect.Contains(x, y)) {
            lastHit_ = i;
            return &areas_[i];
        }
    }
    CopyIn({x, y, x + 1, y + 1});
    lastHit_ = areas_.size() - 1;
    return &areas_.back();
}

ColorRef BatchedSurface::GetPixel(int x, int y)
{
    const Area* area = AreaAt(x, y);
    return area != nullptr && area->readable ? area->pixels[IndexIn(*area, x, y)] : CLR_INVALID;
}

void BatchedSurface::SetPixel(int x, int y, ColorRef color)
{
    Area* area = AreaAt(x, y);
    if (area == nullptr || !area->readable) {
        return;
    }
    const std::size_t index = IndexIn(*area, x, y);
    area->pixels[index] = color;
    area->written[index] = 1;
    const PixelRect point{x, y, x + 1, y + 1};
    area->dirty = area->dirty.Empty() ? point : Union(area->dirty, point);
}

void BatchedSurface::Flush()
{
    for (const Area& area : areas_) {
        if (area.dirty.Empty()) {
            continue;
        }
        // The written pixels as rectangles: runs along each row, a run that continues one of the
        // row above with the same ends growing that one downwards.
        runs_.clear();
        std::vector<std::size_t> above;
        std::vector<std::size_t> current;
        for (std::int32_t y = area.dirty.top; y < area.dirty.bottom; ++y) {
            current.clear();
            std::size_t next = 0;
            for (std::int32_t x = area.dirty.left; x < area.dirty.right;) {
                if (area.written[IndexIn(area, x, y)] == 0) {
                    ++x;
                    continue;
                }
                const std::int32_t start = x;
                while (x < area.dirty.right && area.written[IndexIn(area, x, y)] != 0) {
                    ++x;
                }
                while (next < above.size() && runs_[above[next]].left < start) {
                    ++next;
                }
                if (next < above.size() && runs_[above[next]].left == start && runs_[above[next]].right == x) {
                    runs_[above[next]].bottom = y + 1;
                    current.push_back(above[next]);
                } else {
                    current.push_back(runs_.size());
                    runs_.push_back({start, y, x, y + 1});
                }
            }
            std::swap(above, current);
        }
        screen_->WriteArea(area.rect, area.pixels.data(), runs_);
    }
    areas_.clear();
    lastHit_ = 0;
}

#include "batched_surface.h"

#include <algorithm>
#include <limits>

namespace {

PixelRect Intersection(const PixelRect& a, const PixelRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Overlap(const PixelRect& a, const PixelRect& b) { return !Intersection(a, b).Empty(); }

// One copy of both costs no more than two copies of their own.
bool WorthJoining(const PixelRect& a, const PixelRect& b, std::int64_t copyCallInPixels)
{
    return Union(a, b).Size() <= a.Size() + b.Size() + copyCallInPixels;
}

} // namespace

std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds,
                                 std::int64_t copyCallInPixels)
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
            const std::int64_t growth = Union(areas[i], inside).Size() - areas[i].Size();
            if (growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        if (best < areas.size() && WorthJoining(areas[best], inside, copyCallInPixels)) {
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
                if (Overlap(areas[i], areas[j]) || WorthJoining(areas[i], areas[j], copyCallInPixels)) {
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

BatchedSurface::BatchedSurface(std::unique_ptr<AreaScreen> screen, const PixelRect& bounds,
                               std::int64_t copyCallInPixels)
    : screen_(std::move(screen)), bounds_(bounds), copyCallInPixels_(copyCallInPixels)
{
}

BatchedSurface::~BatchedSurface() { Flush(); }

void BatchedSurface::Prepare(std::span<const PixelRect> areas)
{
    Flush();
    for (const PixelRect& rect : PlanAreas(areas, bounds_, copyCallInPixels_)) {
        CopyIn(rect);
    }
}

void BatchedSurface::CopyIn(const PixelRect& rect)
{
    Area& area = areas_.emplace_back();
    area.rect = rect;
    const auto size = static_cast<std::size_t>(rect.Size());
    area.pixels.resize(size);
    area.written.assign(size, 0);
    // An area that cannot be read is neither read nor written: nothing is put back that was not
    // read first.
    area.readable = screen_->ReadArea(rect, area.pixels.data());
    if (area.readable) {
        area.copied = area.pixels;
    }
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
    return area != nullptr && area->readable ? area->pixels[IndexIn(*area, x, y)] : kInvalidColor;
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
    for (Area& area : areas_) {
        const PixelRect& dirty = area.dirty;
        if (dirty.Empty()) {
            continue;
        }
        // The written pixels, as runs along each row.
        written_.clear();
        for (std::int32_t y = dirty.top; y < dirty.bottom; ++y) {
            for (std::int32_t x = dirty.left; x < dirty.right;) {
                if (area.written[IndexIn(area, x, y)] == 0) {
                    ++x;
                    continue;
                }
                const std::int32_t start = x;
                while (x < dirty.right && area.written[IndexIn(area, x, y)] != 0) {
                    ++x;
                }
                written_.push_back({start, y, x, y + 1});
            }
        }
        // The writes are put back in groups planned like the copies, so that the looks at the
        // screen around them take no more than the written parts.
        for (const PixelRect& group : PlanAreas(written_, area.rect, copyCallInPixels_)) {
            groupRuns_.clear();
            for (const PixelRect& run : written_) {
                if (group.Contains(run.left, run.top)) {
                    groupRuns_.push_back(run);
                }
            }
            PutBack(area, group);
        }
    }
    areas_.clear();
    lastHit_ = 0;
}

void BatchedSurface::PutBack(const Area& area, const PixelRect& group)
{
    // Another window may have painted since the copy. The screen is looked at again just before
    // the write-back, and a written pixel goes back only where it still shows what was copied;
    // if it cannot be looked at, nothing goes back. From the look to the write there is only a
    // pass over the written pixels, so a change made meanwhile is about as unlikely to be lost as
    // between a single pixel's read and its write.
    recheck_.resize(static_cast<std::size_t>(group.Size()));
    if (!screen_->ReadArea(group, recheck_.data())) {
        return;
    }
    const auto groupWidth = static_cast<std::size_t>(group.Width());
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return static_cast<std::size_t>(y - group.top) * groupWidth + static_cast<std::size_t>(x - group.left);
    };
    const auto unchanged = [&](std::int32_t x, std::int32_t y) {
        return recheck_[at(x, y)] == area.copied[IndexIn(area, x, y)];
    };
    // What goes back as rectangles: the unchanged parts of each run, and a run that continues one
    // of the row above with the same ends growing that one downwards.
    runs_.clear();
    std::vector<std::size_t> above;
    std::vector<std::size_t> current;
    std::int32_t row = group.top - 1;
    std::size_t next = 0;
    for (const PixelRect& run : groupRuns_) {
        if (run.top != row) {
            // Rows without runs end every rectangle above them.
            if (run.top != row + 1) {
                current.clear();
            }
            std::swap(above, current);
            current.clear();
            row = run.top;
            next = 0;
        }
        for (std::int32_t x = run.left; x < run.right;) {
            if (!unchanged(x, row)) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < run.right && unchanged(x, row)) {
                ++x;
            }
            while (next < above.size() && runs_[above[next]].left < start) {
                ++next;
            }
            if (next < above.size() && runs_[above[next]].left == start && runs_[above[next]].right == x) {
                runs_[above[next]].bottom = row + 1;
                current.push_back(above[next]);
            } else {
                current.push_back(runs_.size());
                runs_.push_back({start, row, x, row + 1});
            }
        }
    }
    if (runs_.empty()) {
        return;
    }
    screen_->WriteArea(area.rect, area.pixels.data(), runs_);
    // A window that painted between the look and the write may have lost pixels under the write;
    // what it painted around them shows that it did, and then it paints again.
    after_.resize(recheck_.size());
    bool disturbed = !screen_->ReadArea(group, after_.data());
    for (std::int32_t y = group.top; y < group.bottom && !disturbed; ++y) {
        for (std::int32_t x = group.left; x < group.right; ++x) {
            const bool wrote = area.written[IndexIn(area, x, y)] != 0 && unchanged(x, y);
            if (!wrote && after_[at(x, y)] != recheck_[at(x, y)]) {
                disturbed = true;
                break;
            }
        }
    }
    if (disturbed) {
        screen_->Repaint(group);
    }
}

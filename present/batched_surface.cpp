/*
 * Serves a frame's reads and writes from copies of screen rectangles and settles the difference
 * with the screen at the end. Prepare flushes what is pending, plans copies around the frame's
 * areas and the owed points, and lays the carried colours over them. Flush turns each area's marks
 * into rectangles, runs the write-back on them and files its verdicts. carried_ links one frame to
 * the next: GiveCarried empties it into the areas, and Carry fills it again from their marks.
 */
#include "batched_surface.h"

#include <algorithm>

// Members are initialised in the order the header declares them, so screen_ must stay declared
// ahead of writeBack_, which is handed the screen's steps here.
BatchedSurface::BatchedSurface(std::unique_ptr<AreaScreen> screen, const CallCost& copyCost)
    : screen_(std::move(screen)), copyCost_(copyCost), writeBack_(copyCost, screen_->TellStepsTo())
{
}

BatchedSurface::~BatchedSurface() { Flush(); }

PixelAreas* BatchedSurface::Prepare(std::span<const PixelRect> areas, const PixelRect& bounds)
{
    // An unfinished frame is written back under the old bounds and format, before LookAtScreen may
    // replace them and drop what is carried.
    Flush();
    LookAtScreen(bounds);
    inFrame_ = true;
    boxes_.assign(areas.begin(), areas.end());
    // Owed points are copied in with the frame's areas; runs along a row share a box.
    for (const CarriedPoint& k : carried_) {
        if (k.state != Carried::Owed) {
            continue;
        }
        // Owed points (4,7), (5,7) and (6,7), met in that order, become the one box {4, 7, 7, 8}.
        // The box grown may also be a frame's own area, if it is one row high and ends at the
        // point.
        if (!boxes_.empty() && boxes_.back().top == k.y && boxes_.back().bottom == k.y + 1 &&
            boxes_.back().right == k.x) {
            ++boxes_.back().right;
        } else {
            boxes_.push_back({k.x, k.y, k.x + 1, k.y + 1});
        }
    }
    for (const PixelRect& rect : planner_.Plan(boxes_, bounds_, copyCost_)) {
        CopyIn(rect);
    }
    GiveCarried();
    return &areas_;
}

// The format is asked again when the bounds change, or while it is not known. A change of display
// repaints the whole screen: nothing carried from before it holds.
void BatchedSurface::LookAtScreen(const PixelRect& bounds)
{
    if (bounds != bounds_ || !format_.Known()) {
        bounds_ = bounds;
        format_ = screen_->Format();
        carried_.clear();
    }
}

PixelAreas::Area& BatchedSurface::CopyIn(const PixelRect& rect)
{
    PixelAreas::Area& area = areas_.Add(rect);
    // An area that cannot be read is not written: nothing is put back that was not read first.
    area.readable = format_.Known() && screen_->Read(rect, area.pixels.data());
    return area;
}

bool BatchedSurface::InAnArea(int x, int y)
{
    if (!bounds_.Contains(x, y)) {
        return false;
    }
    if (areas_.Holding(x, y) == nullptr) {
        CopyIn({x, y, x + 1, y + 1});
    }
    return true;
}

void BatchedSurface::GiveCarried()
{
    for (const CarriedPoint& k : carried_) {
        PixelAreas::Area* area = areas_.Holding(k.x, k.y);
        if (area == nullptr) {
            continue;
        }
        const std::size_t i = area->IndexOf(k.x, k.y);
        // With no look at the screen, the point's last known colours stand in for both buffers.
        // Its mark lets Carry find it: an Owed point is carried on, a Kept one is dropped unless
        // the frame writes it.
        if (!area->readable) {
            area->pixels[i] = k.wanted;
            area->copied[i] = k.shows;
            area->MarkPoint(k.x, k.y, PixelAreas::Mark::Given);
            continue;
        }
        const ColorRef shows = area->pixels[i];
        // The exact test comes first, then the test as stored. With five bits of red, a wanted
        // 0x13 may read back as 0x10: the frame is still given 0x13, the value it wrote. copied
        // takes what the screen shows now, because the write-back compares its first look with
        // that.
        if (shows != k.wanted && (format_.Same(shows, k.shows) || format_.Same(shows, k.wanted))) {
            area->pixels[i] = k.wanted;
            area->copied[i] = shows;
            area->MarkPoint(k.x, k.y, PixelAreas::Mark::Given);
        }
    }
    carried_.clear();
}

ColorRef BatchedSurface::GetPixel(int x, int y)
{
    if (!inFrame_) {
        LookAtScreen(bounds_);
        return ReadAlone(x, y);
    }
    return InAnArea(x, y) ? areas_.GetPixel(x, y) : kInvalidColor;
}

ColorRef BatchedSurface::ColorAt(int x, int y, const PixelRect& bounds)
{
    if (!inFrame_) {
        LookAtScreen(bounds);
        return ReadAlone(x, y);
    }
    // Inside a frame the bounds given to Prepare hold, and the argument is ignored.
    return GetPixel(x, y);
}

// Nothing is kept between frames: the next look must see the screen as it is then.
ColorRef BatchedSurface::ReadAlone(int x, int y)
{
    ColorRef color = kInvalidColor;
    const PixelRect point{x, y, x + 1, y + 1};
    return format_.Known() && bounds_.Contains(x, y) && screen_->Read(point, &color) ? color : kInvalidColor;
}

void BatchedSurface::SetPixel(int x, int y, ColorRef color)
{
    const bool alone = !inFrame_;
    if (alone) {
        LookAtScreen(bounds_);
        inFrame_ = true;
    }
    if (InAnArea(x, y)) {
        areas_.SetPixel(x, y, color);
    }
    if (alone) {
        // This also ends the one-point frame and replaces the list of repainted points, so a span
        // returned by an earlier Flush no longer holds that frame's points.
        Flush();
    }
}

std::span<const RepaintedPoint> BatchedSurface::Flush()
{
    repainted_.clear();
    // Points carried from before that no frame has been given since (a write between frames) stay
    // carried beside those the areas carry now.
    for (const PixelAreas::Area& area : areas_.Areas()) {
        if (area.dirty.Empty()) {
            continue;
        }
        // written_ is refilled for each area, and must be filled before both Run and the
        // unreadable branch of Carry, which walks it.
        CollectWritten(area);
        if (area.readable) {
            Carry(area, writeBack_.Run(*screen_, format_, area.rect, area.copied.data(), area.pixels.data(), written_));
        } else {
            Carry(area, {});
        }
    }
    areas_.Clear();
    inFrame_ = false;
    return repainted_;
}

void BatchedSurface::Carry(const PixelAreas::Area& area, std::span<const WriteBack::Point> written)
{
    const auto keep = [&](std::int32_t x, std::int32_t y, ColorRef shows, ColorRef wanted) {
        // Colours that differ only in bits the screen does not keep count as shown; otherwise the
        // point would be owed again after every frame.
        if (!format_.Same(shows, wanted)) {
            carried_.push_back({x, y, shows, wanted, Carried::Owed});
        } else if (area.marks[area.IndexOf(x, y)] == PixelAreas::Mark::Written) {
            carried_.push_back({x, y, shows, wanted, Carried::Kept});
        }
    };
    if (!area.readable) {
        for (const PixelRect& r : written_) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    const std::size_t i = area.IndexOf(x, y);
                    keep(x, y, area.copied[i], area.pixels[i]);
                }
            }
        }
        return;
    }
    for (const WriteBack::Point& p : written) {
        switch (p.state) {
        case WriteBack::State::Confirmed:
            keep(p.x, p.y, p.wanted, p.wanted);
            break;
        case WriteBack::State::LeftToPaint:
            repainted_.push_back({p.x, p.y, p.color});
            break;
        case WriteBack::State::ToTakeBack:
            // It shows its paint flipped by the change, and is flipped back to the paint later.
            repainted_.push_back({p.x, p.y, p.color});
            // With copied 0x10, wanted 0x14 and paint 0x30, the change is 0x04 and the point shows
            // 0x34. It is owed 0x30, so the next frame that finds 0x34 flips by 0x34 XOR 0x30, the
            // same 0x04.
            keep(p.x, p.y, format_.Stored(p.color ^ p.copied ^ p.wanted), p.color);
            break;
        default:
            // An Unsure point is taken to show what the copy read. If the flip did stick, the
            // screen shows the wanted colour, which GiveCarried accepts as well.
            keep(p.x, p.y, p.copied, p.wanted);
            break;
        }
    }
}

bool BatchedSurface::Owes() const
{
    return std::any_of(carried_.begin(), carried_.end(),
                       [](const CarriedPoint& k) { return k.state == Carried::Owed; });
}

void BatchedSurface::CollectWritten(const PixelAreas::Area& area)
{
    const PixelRect& dirty = area.dirty;
    written_.clear();
    above_.clear();
    current_.clear();
    for (std::int32_t y = dirty.top; y < dirty.bottom; ++y) {
        // above_ and current_ hold indexes into written_, not pointers, since written_ may move as
        // it grows. Points marked from x 2 to 4 on rows 3 and 4 give one rectangle {2, 3, 5, 5}; a
        // run from 2 to 5 on row 5 opens a new one.
        std::swap(above_, current_);
        current_.clear();
        std::size_t next = 0;
        const PixelAreas::Mark* marks = area.marks.data() + area.IndexOf(dirty.left, y);
        for (std::int32_t x = dirty.left; x < dirty.right;) {
            if (marks[x - dirty.left] == PixelAreas::Mark::None) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < dirty.right && marks[x - dirty.left] != PixelAreas::Mark::None) {
                ++x;
            }
            // Runs are found from left to right, so above_ is ordered by left edge and next never
            // has to go back within a row.
            while (next < above_.size() && written_[above_[next]].left < start) {
                ++next;
            }
            if (next < above_.size() && written_[above_[next]].left == start && written_[above_[next]].right == x) {
                written_[above_[next]].bottom = y + 1;
                current_.push_back(above_[next]);
            } else {
                current_.push_back(written_.size());
                written_.push_back({start, y, x, y + 1});
            }
        }
    }
}

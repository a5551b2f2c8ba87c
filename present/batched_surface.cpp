#include "batched_surface.h"

#include <algorithm>

#include "renderer.h"

BatchedSurface::BatchedSurface(std::unique_ptr<AreaScreen> screen, const CallCost& copyCost)
    : screen_(std::move(screen)), copyCost_(copyCost), writeBack_(copyCost, screen_->TellStepsTo())
{
}

BatchedSurface::~BatchedSurface() { Flush(); }

void BatchedSurface::Prepare(std::span<const PixelRect> areas)
{
    Flush();
    LookAtScreen();
    inFrame_ = true;
    boxes_.assign(areas.begin(), areas.end());
    // Owed points are copied in with the frame's areas; runs along a row share a box.
    for (const Kept& k : kept_) {
        if (format_.Same(k.shows, k.wanted)) {
            continue;
        }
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
    TakeKept();
}

// The format is asked again when the bounds change, or while it is not known. A change of display
// repaints the whole screen: nothing kept from before it holds.
void BatchedSurface::LookAtScreen()
{
    const auto [width, height] = g_screenSize.load();
    const PixelRect bounds{0, 0, width, height};
    if (bounds != bounds_ || !format_.Known()) {
        bounds_ = bounds;
        format_ = screen_->Format();
        kept_.clear();
    }
}

BatchedSurface::Area& BatchedSurface::CopyIn(const PixelRect& rect)
{
    if (used_ == areas_.size()) {
        areas_.emplace_back();
    }
    Area& area = areas_[used_++];
    area.rect = rect;
    area.dirty = {};
    const auto size = static_cast<std::size_t>(rect.Size());
    area.pixels.resize(size);
    area.copied.resize(size);
    area.marks.assign(size, Mark::None);
    // An area that cannot be read is not written: nothing is put back that was not read first.
    area.readable = format_.Known() && screen_->Read(rect, area.pixels.data());
    return area;
}

std::size_t BatchedSurface::IndexIn(const Area& area, int x, int y)
{
    return static_cast<std::size_t>(y - area.rect.top) * static_cast<std::size_t>(area.rect.Width()) +
           static_cast<std::size_t>(x - area.rect.left);
}

void BatchedSurface::MarkPoint(Area& area, int x, int y, Mark mark)
{
    area.marks[IndexIn(area, x, y)] = mark;
    const PixelRect point{x, y, x + 1, y + 1};
    area.dirty = area.dirty.Empty() ? point : Union(area.dirty, point);
}

BatchedSurface::Area* BatchedSurface::Holding(int x, int y)
{
    if (lastHit_ < used_ && areas_[lastHit_].rect.Contains(x, y)) {
        return &areas_[lastHit_];
    }
    for (std::size_t i = 0; i < used_; ++i) {
        if (areas_[i].rect.Contains(x, y)) {
            lastHit_ = i;
            return &areas_[i];
        }
    }
    return nullptr;
}

BatchedSurface::Area* BatchedSurface::AreaAt(int x, int y)
{
    if (!bounds_.Contains(x, y)) {
        return nullptr;
    }
    if (Area* area = Holding(x, y)) {
        return area;
    }
    lastHit_ = used_;
    return &CopyIn({x, y, x + 1, y + 1});
}

// A kept point that shows what it was left showing, or the colour the frames see there, is seen as
// that colour and written back where it is not shown; one that shows anything else was painted by
// another program since, and is seen as painted. Where the screen cannot be read the frame sees the
// kept colour, and may write it, to be written back later.
void BatchedSurface::TakeKept()
{
    for (const Kept& k : kept_) {
        Area* area = Holding(k.x, k.y);
        if (area == nullptr) {
            continue;
        }
        const std::size_t i = IndexIn(*area, k.x, k.y);
        if (!area->readable) {
            area->pixels[i] = k.wanted;
            area->copied[i] = k.shows;
            MarkPoint(*area, k.x, k.y, Mark::Kept);
            continue;
        }
        const ColorRef shows = area->pixels[i];
        if (shows != k.wanted && (format_.Same(shows, k.shows) || format_.Same(shows, k.wanted))) {
            area->pixels[i] = k.wanted;
            area->copied[i] = shows;
            MarkPoint(*area, k.x, k.y, Mark::Kept);
        }
    }
    kept_.clear();
}

ColorRef BatchedSurface::GetPixel(int x, int y)
{
    if (!inFrame_) {
        // Nothing is kept between frames: the next look must see the screen as it is then.
        LookAtScreen();
        ColorRef color = kInvalidColor;
        const PixelRect point{x, y, x + 1, y + 1};
        return format_.Known() && bounds_.Contains(x, y) && screen_->Read(point, &color) ? color : kInvalidColor;
    }
    const Area* area = AreaAt(x, y);
    if (area == nullptr) {
        return kInvalidColor;
    }
    const std::size_t i = IndexIn(*area, x, y);
    return area->readable || area->marks[i] != Mark::None ? area->pixels[i] : kInvalidColor;
}

void BatchedSurface::SetPixel(int x, int y, ColorRef color)
{
    const bool alone = !inFrame_;
    if (alone) {
        LookAtScreen();
        inFrame_ = true;
    }
    Area* area = AreaAt(x, y);
    if (area != nullptr) {
        const std::size_t i = IndexIn(*area, x, y);
        if (area->readable || area->marks[i] != Mark::None) {
            if (area->marks[i] == Mark::None) {
                area->copied[i] = area->pixels[i];
            }
            area->pixels[i] = color;
            MarkPoint(*area, x, y, Mark::Written);
        }
    }
    if (alone) {
        Flush();
    }
}

std::span<const RepaintedPoint> BatchedSurface::Flush()
{
    repainted_.clear();
    keptNext_.clear();
    for (std::size_t i = 0; i < used_; ++i) {
        const Area& area = areas_[i];
        if (area.dirty.Empty()) {
            continue;
        }
        CollectWritten(area);
        if (area.readable) {
            Keep(area, writeBack_.Run(*screen_, format_, area.rect, area.copied.data(), area.pixels.data(), written_));
        } else {
            Keep(area, {});
        }
    }
    // Points kept from before that no frame has taken since stay kept.
    kept_.insert(kept_.end(), keptNext_.begin(), keptNext_.end());
    used_ = 0;
    lastHit_ = 0;
    inFrame_ = false;
    return repainted_;
}

// A point is kept while it is owed, and for one frame after the frame wrote it.
void BatchedSurface::Keep(const Area& area, std::span<const WriteBack::Point> written)
{
    const auto keep = [&](std::int32_t x, std::int32_t y, ColorRef shows, ColorRef wanted) {
        if (area.marks[IndexIn(area, x, y)] == Mark::Written || !format_.Same(shows, wanted)) {
            keptNext_.push_back({x, y, shows, wanted});
        }
    };
    if (!area.readable) {
        for (const PixelRect& r : written_) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    const std::size_t i = IndexIn(area, x, y);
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
            keep(p.x, p.y, format_.Stored(p.color ^ p.copied ^ p.wanted), p.color);
            break;
        default:
            keep(p.x, p.y, p.copied, p.wanted);
            break;
        }
    }
}

bool BatchedSurface::Owes() const
{
    return std::any_of(kept_.begin(), kept_.end(), [this](const Kept& k) { return !format_.Same(k.shows, k.wanted); });
}

void BatchedSurface::CollectWritten(const Area& area)
{
    const PixelRect& dirty = area.dirty;
    written_.clear();
    above_.clear();
    current_.clear();
    for (std::int32_t y = dirty.top; y < dirty.bottom; ++y) {
        std::swap(above_, current_);
        current_.clear();
        std::size_t next = 0;
        const Mark* marks = area.marks.data() + IndexIn(area, dirty.left, y);
        for (std::int32_t x = dirty.left; x < dirty.right;) {
            if (marks[x - dirty.left] == Mark::None) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < dirty.right && marks[x - dirty.left] != Mark::None) {
                ++x;
            }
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

#include "batched_surface.h"

#include <algorithm>

BatchedSurface::BatchedSurface(std::unique_ptr<AreaScreen> screen, const CallCost& copyCost)
    : screen_(std::move(screen)), copyCost_(copyCost)
{
}

BatchedSurface::~BatchedSurface() { Flush(); }

void BatchedSurface::Prepare(std::span<const PixelRect> areas)
{
    Flush();
    bounds_ = screen_->Bounds();
    inFrame_ = true;
    for (const PixelRect& rect : PlanAreas(areas, bounds_, copyCost_)) {
        CopyIn(rect);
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
    area.written.assign(size, 0);
    // An area that cannot be read is neither read nor written: nothing is put back that was not
    // read first.
    area.readable = screen_->ReadArea(rect, area.pixels.data());
    return area;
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
    if (lastHit_ < used_ && areas_[lastHit_].rect.Contains(x, y)) {
        return &areas_[lastHit_];
    }
    for (std::size_t i = 0; i < used_; ++i) {
        if (areas_[i].rect.Contains(x, y)) {
            lastHit_ = i;
            return &areas_[i];
        }
    }
    lastHit_ = used_;
    return &CopyIn({x, y, x + 1, y + 1});
}

ColorRef BatchedSurface::GetPixel(int x, int y)
{
    if (!inFrame_) {
        // Nothing is kept between frames: the next look must see the screen as it is then.
        bounds_ = screen_->Bounds();
        ColorRef color = kInvalidColor;
        const PixelRect point{x, y, x + 1, y + 1};
        return bounds_.Contains(x, y) && screen_->ReadArea(point, &color) ? color : kInvalidColor;
    }
    const Area* area = AreaAt(x, y);
    return area != nullptr && area->readable ? area->pixels[IndexIn(*area, x, y)] : kInvalidColor;
}

void BatchedSurface::SetPixel(int x, int y, ColorRef color)
{
    const bool alone = !inFrame_;
    if (alone) {
        bounds_ = screen_->Bounds();
        inFrame_ = true;
    }
    Area* area = AreaAt(x, y);
    if (area != nullptr && area->readable) {
        const std::size_t index = IndexIn(*area, x, y);
        if (area->written[index] == 0) {
            area->copied[index] = area->pixels[index];
            area->written[index] = 1;
        }
        area->pixels[index] = color;
        const PixelRect point{x, y, x + 1, y + 1};
        area->dirty = area->dirty.Empty() ? point : Union(area->dirty, point);
    }
    if (alone) {
        Flush();
    }
}

std::span<const RepaintedPoint> BatchedSurface::Flush()
{
    repainted_.clear();
    for (std::size_t i = 0; i < used_; ++i) {
        if (!areas_[i].dirty.Empty()) {
            WriteBack(areas_[i]);
        }
    }
    used_ = 0;
    lastHit_ = 0;
    inFrame_ = false;
    return repainted_;
}

void BatchedSurface::WriteBack(const Area& area)
{
    CollectWritten(area);
    change_.resize(area.pixels.size());
    for (const PixelRect& r : written_) {
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            const std::size_t row = IndexIn(area, r.left, y);
            for (std::size_t i = row; i < row + static_cast<std::size_t>(r.Width()); ++i) {
                change_[i] = area.pixels[i] ^ area.copied[i];
            }
        }
    }
    if (!screen_->StageChange(area.rect, change_.data(), written_)) {
        return;
    }
    // Pieces planned as copies are: a look is a copy's call, and what is sent after it is little
    // more than the written pixels, however far apart they lie in the area. Everything a piece
    // needs is ready before the first look.
    pieces_ = PlanAreas(written_, area.rect, copyCost_);
    parts_.clear();
    partsEnd_.clear();
    for (const PixelRect& piece : pieces_) {
        for (const PixelRect& r : written_) {
            if (const PixelRect part = Intersection(r, piece); !part.Empty()) {
                parts_.push_back(part);
            }
        }
        partsEnd_.push_back(parts_.size());
    }
    std::size_t partsBegin = 0;
    for (std::size_t k = 0; k < pieces_.size(); partsBegin = partsEnd_[k++]) {
        const PixelRect& piece = pieces_[k];
        const auto lookWidth = static_cast<std::size_t>(piece.Width());
        const auto inLook = [&piece, lookWidth](std::int32_t x, std::int32_t y) {
            return static_cast<std::size_t>(y - piece.top) * lookWidth + static_cast<std::size_t>(x - piece.left);
        };
        // Each written point of the piece, with its index in the area (i) and in the looks (j).
        const auto forEachWritten = [&](auto&& visit) {
            for (std::size_t part = partsBegin; part < partsEnd_[k]; ++part) {
                const PixelRect& r = parts_[part];
                for (std::int32_t y = r.top; y < r.bottom; ++y) {
                    for (std::int32_t x = r.left; x < r.right; ++x) {
                        visit(x, y, IndexIn(area, x, y), inLook(x, y));
                    }
                }
            }
        };
        look_.resize(static_cast<std::size_t>(piece.Size()));
        // What the screen shows where a look fails is not known: the rest stays as it is.
        if (!screen_->Look(piece, look_.data())) {
            break;
        }
        const std::size_t first = repainted_.size();
        forEachWritten([&](std::int32_t x, std::int32_t y, std::size_t i, std::size_t j) {
            if (look_[j] != area.copied[i]) {
                repainted_.push_back({x, y, look_[j]});
            }
        });
        if (!screen_->Write(piece, std::span(repainted_).subspan(first))) {
            continue;
        }
        // The looks after the write: a written point that shows another colour than the one it
        // should was painted between the look before and the flip, and now shows that paint XOR
        // the change; flipped once more it shows the paint, and is left to it. The next look
        // checks those points again: one painted anew before that flip is flipped once more, and
        // a point the flip left alone that changes was painted over what the look before saw,
        // and is left to that paint as it stands. A write that cannot be looked at is taken back:
        // flipped twice, every written point shows again what it showed before the write.
        expected_.resize(look_.size());
        leftToPaint_.assign(look_.size(), 0);
        inLastFlip_.assign(look_.size(), 0);
        forEachWritten([&](std::int32_t, std::int32_t, std::size_t i, std::size_t j) {
            expected_[j] = area.pixels[i];
            inLastFlip_[j] = look_[j] == area.copied[i] ? 1 : 0;
        });
        lookAfter_.resize(look_.size());
        for (int look = 0; look < kLooksAfterAWrite; ++look) {
            const bool checked = screen_->Look(piece, lookAfter_.data());
            if (!checked && look > 0) {
                break;
            }
            takenBack_.clear();
            forEachWritten([&](std::int32_t x, std::int32_t y, std::size_t i, std::size_t j) {
                if (!checked) {
                    if (inLastFlip_[j] != 0) {
                        takenBack_.push_back({x, y, look_[j]});
                    }
                } else if (look_[j] == area.copied[i] && lookAfter_[j] != expected_[j]) {
                    if (inLastFlip_[j] != 0) {
                        takenBack_.push_back({x, y, lookAfter_[j] ^ change_[i]});
                    } else {
                        expected_[j] = lookAfter_[j];
                        leftToPaint_[j] = 1;
                    }
                }
            });
            if (takenBack_.empty() || !screen_->TakeBack(piece, takenBack_)) {
                break;
            }
            std::fill(inLastFlip_.begin(), inLastFlip_.end(), std::uint8_t{0});
            for (const RepaintedPoint& p : takenBack_) {
                const std::size_t j = inLook(p.x, p.y);
                expected_[j] = p.color;
                leftToPaint_[j] = 1;
                inLastFlip_[j] = 1;
            }
            if (!checked) {
                break;
            }
        }
        forEachWritten([&](std::int32_t x, std::int32_t y, std::size_t, std::size_t j) {
            if (leftToPaint_[j] != 0) {
                repainted_.push_back({x, y, expected_[j]});
            }
        });
    }
    screen_->EndWrite();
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
        const std::uint8_t* flags = area.written.data() + IndexIn(area, dirty.left, y);
        for (std::int32_t x = dirty.left; x < dirty.right;) {
            if (flags[x - dirty.left] == 0) {
                ++x;
                continue;
            }
            const std::int32_t start = x;
            while (x < dirty.right && flags[x - dirty.left] != 0) {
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "color.h"
#include "pixel_surface.h"

// The areas of the screen a frame works in, as plain pixels: a surface that batches its screen
// access copies them in before the frame, the frame reads and writes them in memory, and the
// surface puts back the points marked written once it ends. A point reads what the frame sees
// there: what the copy read, where it could be read, or the colour the surface gave it before the
// frame. A point of neither reads kInvalidColor and ignores writes, and so does a point outside
// every area; the areas hold the frame's footprint, and no frame touches more.
class PixelAreas {
public:
    // What a point of an area is to the frame.
    enum class Mark : std::uint8_t {
        None,    // as copied in: seen where the area could be read
        Given,   // given a colour by the surface before the frame, and seen as that colour
        Written, // written by the frame
    };

    struct Area {
        PixelRect rect;
        bool readable = false;
        std::vector<ColorRef> pixels; // what the frame sees
        std::vector<ColorRef> copied; // what the screen showed, at the marked points
        std::vector<Mark> marks;
        PixelRect dirty; // bounds of the marked points; empty while none is

        std::size_t IndexOf(int x, int y) const
        {
            return static_cast<std::size_t>(y - rect.top) * static_cast<std::size_t>(rect.Width()) +
                   static_cast<std::size_t>(x - rect.left);
        }
        bool Seen(std::size_t i) const { return readable || marks[i] != Mark::None; }
        void MarkPoint(int x, int y, Mark mark)
        {
            marks[IndexOf(x, y)] = mark;
            const PixelRect point{x, y, x + 1, y + 1};
            dirty = dirty.Empty() ? point : Union(dirty, point);
        }
    };

    ColorRef GetPixel(int x, int y)
    {
        const Area* area = Holding(x, y);
        if (area == nullptr) {
            return kInvalidColor;
        }
        const std::size_t i = area->IndexOf(x, y);
        return area->Seen(i) ? area->pixels[i] : kInvalidColor;
    }

    void SetPixel(int x, int y, ColorRef color)
    {
        Area* area = Holding(x, y);
        if (area == nullptr) {
            return;
        }
        const std::size_t i = area->IndexOf(x, y);
        if (!area->Seen(i)) {
            return;
        }
        if (area->marks[i] == Mark::None) {
            area->copied[i] = area->pixels[i];
        }
        area->pixels[i] = color;
        area->MarkPoint(x, y, Mark::Written);
    }

    // The area of this frame holding the point; null if none does. The area of the last point
    // found is tried first.
    Area* Holding(int x, int y)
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

    // A new area of this frame, with no point marked and its buffers the size of the rectangle;
    // buffers are kept from one frame to the next and only grow, so that a steady frame allocates
    // nothing. It is the one Holding tries first.
    Area& Add(const PixelRect& rect)
    {
        if (used_ == areas_.size()) {
            areas_.emplace_back();
        }
        lastHit_ = used_;
        Area& area = areas_[used_++];
        area.rect = rect;
        area.dirty = {};
        const auto size = static_cast<std::size_t>(rect.Size());
        area.pixels.resize(size);
        area.copied.resize(size);
        area.marks.assign(size, Mark::None);
        return area;
    }

    std::span<Area> Areas() { return {areas_.data(), used_}; }

    // Ends the frame's areas; their buffers stay for the next.
    void Clear()
    {
        used_ = 0;
        lastHit_ = 0;
    }

private:
    std::vector<Area> areas_;
    std::size_t used_ = 0;
    std::size_t lastHit_ = 0;
};

#pragma once

#include <cstdint>
#include <span>

#include "color.h"

// A rectangle of screen points, left and top inside, right and bottom outside.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    std::int64_t Size() const { return Width() * Height(); }

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding both.
constexpr PixelRect Union(const PixelRect& a, const PixelRect& b)
{
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

// What both hold; empty when they do not overlap.
constexpr PixelRect Intersection(const PixelRect& a, const PixelRect& b)
{
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom};
}

// A point that another program painted after a frame's copy of it and before its write-back: the
// frame left it as it was painted, and it shows `color`.
struct RepaintedPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    ColorRef color = 0;

    friend bool operator==(const RepaintedPoint&, const RepaintedPoint&) = default;
};

class PixelAreas;

// The screen as the per-pixel drawing sees it: single-pixel reads and writes. Origin top-left, x
// to the right, y downwards. A read of a point that cannot be read gives kInvalidColor; a write
// there is ignored.
//
// A frame begins with Prepare, which names every area the frame may touch within the screen's
// bounds, and ends with Flush. A surface that batches its screen access copies those areas in at
// Prepare and hands them back as plain pixels (pixel_areas.h), which the frame then reads and
// writes instead of the surface, and puts back what the frame wrote at Flush; a surface that
// reaches the screen pixel by pixel ignores both and hands back nothing. Flush gives the points it
// did not write because another program had painted them since the copy, each with what it shows;
// they stay valid until the next call on the surface.
class PixelSurface {
public:
    virtual ~PixelSurface() = default;
    virtual ColorRef GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, ColorRef color) = 0;

    virtual PixelAreas* Prepare(std::span<const PixelRect> /*areas*/, const PixelRect& /*bounds*/) { return nullptr; }
    virtual std::span<const RepaintedPoint> Flush() { return {}; }
    // Whether writes that the screen refused wait to be made at a later frame: a frame with no
    // sparks in it makes them.
    virtual bool Owes() const { return false; }
    // What the screen shows at a point between frames, on a screen of the bounds given.
    virtual ColorRef ColorAt(int x, int y, const PixelRect& /*bounds*/) { return GetPixel(x, y); }
};

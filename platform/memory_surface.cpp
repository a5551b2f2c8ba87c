#include "memory_surface.h"

#include <algorithm>
#include <cstddef>

MemorySurface::MemorySurface(std::int32_t width, std::int32_t height, ColorRef fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

ColorRef MemorySurface::GetPixel(int x, int y)
{
    if (!Contains(x, y)) {
        return kInvalidColor;
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void MemorySurface::SetPixel(int x, int y, ColorRef color)
{
    if (Contains(x, y)) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
    }
}

namespace {

// The picture's points of a rectangle, row by row, counted as one call; none when the calls fail.
bool CopyOut(MemorySurface& picture, const PixelRect& rect, ColorRef* pixels, bool fail, int& calls,
             std::int64_t& points)
{
    ++calls;
    if (fail) {
        return false;
    }
    points += rect.Size();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            *pixels++ = picture.GetPixel(x, y);
        }
    }
    return true;
}

} // namespace

bool MemoryAreaScreen::ReadArea(const PixelRect& area, ColorRef* pixels)
{
    return CopyOut(picture_, area, pixels, failReads, copiesIn, pixelsIn);
}

bool MemoryAreaScreen::StageChange(const PixelRect& area, const ColorRef* change, std::span<const PixelRect> written)
{
    if (beforeWrite) {
        beforeWrite(area, written);
    }
    area_ = area;
    written_.assign(written.begin(), written.end());
    // Only the written points are ever flipped, so what lies elsewhere in `change` does not matter.
    change_.assign(change, change + area.Size());
    wrote_ = false;
    return true;
}

bool MemoryAreaScreen::Look(const PixelRect& piece, ColorRef* pixels)
{
    const bool fail = failLooks || (failLooksAfterWrites && lookAfterWrite_);
    lookAfterWrite_ = false;
    return CopyOut(picture_, piece, pixels, fail, looks, pixelsLooked);
}

void MemoryAreaScreen::Flip(std::int32_t x, std::int32_t y)
{
    const std::size_t index = static_cast<std::size_t>(y - area_.top) * static_cast<std::size_t>(area_.Width()) +
                              static_cast<std::size_t>(x - area_.left);
    picture_.SetPixel(x, y, picture_.GetPixel(x, y) ^ change_[index]);
}

bool MemoryAreaScreen::Write(const PixelRect& piece, std::span<const RepaintedPoint> leftAlone)
{
    if (beforeFlip) {
        beforeFlip(piece);
    }
    ++piecesOut;
    wrote_ = true;
    lookAfterWrite_ = true;
    for (const PixelRect& rect : written_) {
        const PixelRect part = Intersection(rect, piece);
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            for (std::int32_t x = part.left; x < part.right; ++x) {
                const bool left = std::any_of(leftAlone.begin(), leftAlone.end(),
                                              [x, y](const RepaintedPoint& p) { return p.x == x && p.y == y; });
                if (!left) {
                    ++pixelsOut;
                    Flip(x, y);
                }
            }
        }
    }
    return true;
}

bool MemoryAreaScreen::TakeBack(const PixelRect& piece, std::span<const RepaintedPoint> points)
{
    if (beforeTakeBack) {
        beforeTakeBack(piece);
    }
    for (const RepaintedPoint& p : points) {
        if (piece.Contains(p.x, p.y)) {
            ++takenBack;
            Flip(p.x, p.y);
        }
    }
    return true;
}

void MemoryAreaScreen::EndWrite()
{
    copiesOut += wrote_ ? 1 : 0;
    wrote_ = false;
    written_.clear();
}

/*
 * Keeps a picture as a row-major array and serves it point by point, or by rectangles as a screen
 * would. Each rectangle call first passes through Begin, where one hook may repaint the picture
 * and another may make the call fail. Flips XOR a change into the picture, and EndWrite closes the
 * write they belong to.
 */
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

bool MemoryAreaScreen::Begin(Call call, const PixelRect& rect)
{
    if (beforeCall) {
        beforeCall(call, rect);
    }
    return !fails || !fails(call, rect);
}

bool MemoryAreaScreen::Read(const PixelRect& rect, ColorRef* pixels)
{
    ++reads;
    if (!Begin(Call::Read, rect)) {
        return false;
    }
    pixelsRead += rect.Size();
    const bool exact = format == kTrueColor;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // Points outside the picture keep kInvalidColor instead of being converted like a real
            // colour.
            const ColorRef color = picture_.GetPixel(x, y);
            *pixels++ = exact || color == kInvalidColor ? color : format.Stored(color);
        }
    }
    return true;
}

bool MemoryAreaScreen::Flip(const PixelRect& rect, const ColorRef* change)
{
    ++flips;
    // The kind is settled before lastFlip_ changes, and a failed flip leaves it as it was, so
    // FlipAgain means the same rectangle as the last flip that succeeded in this write.
    if (!Begin(flipped_ && rect == lastFlip_ ? Call::FlipAgain : Call::Flip, rect)) {
        return false;
    }
    flipped_ = true;
    lastFlip_ = rect;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x, ++change) {
            if (*change != 0 && picture_.Contains(x, y)) {
                ++pointsFlipped;
                picture_.SetPixel(x, y, format.Stored(picture_.GetPixel(x, y) ^ *change));
            }
        }
    }
    return true;
}

void MemoryAreaScreen::EndWrite()
{
    writes += flipped_ ? 1 : 0;
    flipped_ = false;
}

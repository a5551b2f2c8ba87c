/*
 * Holds a picture in memory and plays a screen over it, with call counts and hooks. A write-back
 * tells each step through Next, then makes the call, which takes that step back out of `told_`;
 * EndWrite closes the write.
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
    // Row-major: in a picture 4 wide, point (1, 2) is at 2 * 4 + 1 = 9.
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void MemorySurface::SetPixel(int x, int y, ColorRef color)
{
    if (Contains(x, y)) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
    }
}

void MemoryAreaScreen::Next(WriteStep step, const PixelRect& rect)
{
    told_.Tell(step, rect);
    if (beforeCall) {
        beforeCall(step, rect);
    }
}

bool MemoryAreaScreen::Begin(ToldStep::Call call, const PixelRect& rect)
{
    const Step step = told_.Take(call, rect);
    // A told step already ran the hook in Next, so only an untold call runs it here.
    if (!step && beforeCall) {
        beforeCall(step, rect);
    }
    return !fails || !fails(step, rect);
}

bool MemoryAreaScreen::Read(const PixelRect& rect, ColorRef* pixels)
{
    // Counted before the call can fail, so failed reads count here but not in `pixelsRead`.
    ++reads;
    if (!Begin(ToldStep::Call::Read, rect)) {
        return false;
    }
    pixelsRead += rect.Size();
    const bool exact = format == kTrueColor;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // The marker for points outside the picture must not pass through the format, which
            // could turn it into a colour.
            const ColorRef color = picture_.GetPixel(x, y);
            *pixels++ = exact || color == kInvalidColor ? color : format.Stored(color);
        }
    }
    return true;
}

bool MemoryAreaScreen::Flip(const PixelRect& rect, const ColorRef* change)
{
    ++flips;
    if (!Begin(ToldStep::Call::Flip, rect)) {
        return false;
    }
    flipped_ = true;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x, ++change) {
            if (*change != 0 && picture_.Contains(x, y)) {
                ++pointsFlipped;
                // The change is XORed into what the point holds now, not what an earlier read
                // gave: 0x0F with change 0x05 gives 0x0A before the format is applied.
                picture_.SetPixel(x, y, format.Stored(picture_.GetPixel(x, y) ^ *change));
            }
        }
    }
    return true;
}

void MemoryAreaScreen::EndWrite()
{
    told_.Take(ToldStep::Call::EndWrite);
    // Several flips before one end count as one write.
    writes += flipped_ ? 1 : 0;
    flipped_ = false;
}

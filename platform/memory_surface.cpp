#include "memory_surface.h"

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

bool MemoryAreaScreen::ReadArea(const PixelRect& area, ColorRef* pixels)
{
    ++copiesIn;
    if (failReads) {
        return false;
    }
    pixelsIn += area.Size();
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            *pixels++ = picture_.GetPixel(x, y);
        }
    }
    return true;
}

void MemoryAreaScreen::WriteArea(const PixelRect& area, const ColorRef* pixels, std::span<const PixelRect> written)
{
    if (beforeWrite) {
        beforeWrite(area, written);
    }
    ++copiesOut;
    const auto width = static_cast<std::size_t>(area.Width());
    for (const PixelRect& rect : written) {
        pixelsOut += rect.Size();
        for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
            for (std::int32_t x = rect.left; x < rect.right; ++x) {
                const std::size_t index = static_cast<std::size_t>(y - area.top) * width +
                                          static_cast<std::size_t>(x - area.left);
                picture_.SetPixel(x, y, pixels[index]);
            }
        }
    }
}

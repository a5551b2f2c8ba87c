#include "memory_surface.h"

#include <cstddef>

MemorySurface::MemorySurface(std::int32_t width, std::int32_t height, ColorRef fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
{
}

ColorRef MemorySurface::GetPixel(int x, int y)
{
    if (!Contains(x, y)) {
        return CLR_INVALID;
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void MemorySurface::SetPixel(int x, int y, ColorRef color)
{
    if (Contains(x, y)) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
    }
}

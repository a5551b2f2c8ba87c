#pragma once

#include <cstdint>
#include <vector>

#include "pixel_surface.h"

// A picture in memory that behaves like the screen: reads outside give CLR_INVALID, writes
// outside are ignored.
class MemorySurface final : public PixelSurface {
public:
    MemorySurface(std::int32_t width, std::int32_t height, ColorRef fill = 0);

    ColorRef GetPixel(int x, int y) override;
    void SetPixel(int x, int y, ColorRef color) override;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
    // Row-major, top row first.
    const std::vector<ColorRef>& Pixels() const { return pixels_; }
    std::vector<ColorRef>& Pixels() { return pixels_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<ColorRef> pixels_;
};

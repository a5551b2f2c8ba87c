#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "area_screen.h"
#include "pixel_surface.h"

// A picture in memory that behaves like the screen: reads outside give kInvalidColor, writes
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

// The picture in memory as whole areas, for a BatchedSurface, storing colours in a format of its
// own as a screen does, and counting the calls it is given.
class MemoryAreaScreen final : public AreaScreen {
public:
    explicit MemoryAreaScreen(MemorySurface& picture, ScreenFormat stores = kTrueColor)
        : format(stores), picture_(picture)
    {
    }

    ScreenFormat Format() override { return format; }
    // Reads give each point as the format stores it.
    bool Read(const PixelRect& rect, ColorRef* pixels) override;
    bool Flip(const PixelRect& rect, const ColorRef* change) override;
    void EndWrite() override;

    // The kinds of call; FlipAgain flips the rectangle the write flipped last, as a take-back does.
    enum class Call { Read, Flip, FlipAgain };

    ScreenFormat format;
    // Each call as it comes, before it is made: another window may paint in `beforeCall`, and a
    // call for which `fails` answers true fails.
    std::function<void(Call call, const PixelRect& rect)> beforeCall;
    std::function<bool(Call call, const PixelRect& rect)> fails;
    int reads = 0;
    std::int64_t pixelsRead = 0;
    int flips = 0;
    std::int64_t pointsFlipped = 0; // the points whose change was not zero
    int writes = 0;                 // the ends of writes that flipped something

private:
    bool Begin(Call call, const PixelRect& rect);

    MemorySurface& picture_;
    PixelRect lastFlip_;
    bool flipped_ = false;
};

#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "batched_surface.h"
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

// The picture in memory as whole areas, for a BatchedSurface, counting the calls it is given.
class MemoryAreaScreen final : public AreaScreen {
public:
    explicit MemoryAreaScreen(MemorySurface& picture) : picture_(picture) {}

    PixelRect Bounds() override { return {0, 0, picture_.Width(), picture_.Height()}; }
    bool ReadArea(const PixelRect& area, ColorRef* pixels) override;
    bool StageChange(const PixelRect& area, const ColorRef* change, std::span<const PixelRect> written) override;
    bool Look(const PixelRect& piece, ColorRef* pixels) override;
    bool Write(const PixelRect& piece, std::span<const RepaintedPoint> leftAlone) override;
    bool TakeBack(const PixelRect& piece, std::span<const RepaintedPoint> points) override;
    void EndWrite() override;

    // While set, every copy in fails, as a screen that cannot be read; the looks at the
    // write-backs likewise, or only each look right after a write.
    bool failReads = false;
    bool failLooks = false;
    bool failLooksAfterWrites = false;
    // Another window painting in the moment between the copy and the write: beforeWrite runs as
    // each write-back is staged, before the look at its points, with its area and its rectangles;
    // beforeFlip as each piece is written, after the look that decided it; beforeTakeBack as a
    // write is taken back, after the look that found it painted.
    std::function<void(const PixelRect& area, std::span<const PixelRect> written)> beforeWrite;
    std::function<void(const PixelRect& piece)> beforeFlip;
    std::function<void(const PixelRect& piece)> beforeTakeBack;
    int copiesIn = 0;
    int looks = 0;
    std::int64_t pixelsLooked = 0;
    int copiesOut = 0; // the write-backs that wrote something
    int piecesOut = 0;
    int takenBack = 0; // points whose write was taken back
    std::int64_t pixelsIn = 0;
    std::int64_t pixelsOut = 0; // the points written, those left alone not counted

private:
    // Flips the staged change at one point.
    void Flip(std::int32_t x, std::int32_t y);

    MemorySurface& picture_;
    // The staged write-back: its area, its change (as given, read only at the written points),
    // and whether a piece of it was written.
    PixelRect area_;
    std::vector<ColorRef> change_;
    std::vector<PixelRect> written_;
    bool wrote_ = false;
    bool lookAfterWrite_ = false; // the next look comes right after a write
};

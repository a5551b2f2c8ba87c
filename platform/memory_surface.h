#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "area_screen.h"
#include "pixel_surface.h"
#include "told_step.h"
#include "write_steps.h"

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
// own as a screen does, and counting the calls it is given. Its write-backs tell it their steps, and
// it knows each call by the step told for it.
class MemoryAreaScreen final : public AreaScreen, public WriteSteps {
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
    WriteSteps* TellStepsTo() override { return this; }
    void Next(WriteStep step, const PixelRect& rect) override;

    // The step of a call: the one told for it, or none for a read that no write-back told, a copy in
    // or a read between frames.
    using Step = std::optional<WriteStep>;
    // The step told for the next call.
    Step StepTold() const { return told_.Peek(); }
    // Calls that were not the step told for them, and steps told with no call after them.
    int Missteps() const { return told_.Amiss(); }

    ScreenFormat format;
    // Each call with its step, before it is made: another window may paint in `beforeCall`, and a
    // read or a flip for which `fails` answers true fails. An EndWrite comes with its area.
    std::function<void(Step step, const PixelRect& rect)> beforeCall;
    std::function<bool(Step step, const PixelRect& rect)> fails;
    int reads = 0;
    std::int64_t pixelsRead = 0;
    int flips = 0;
    std::int64_t pointsFlipped = 0; // the points whose change was not zero
    int writes = 0;                 // the ends of writes that flipped something

private:
    // Runs the hooks for a read or a flip; false when it fails.
    bool Begin(ToldStep::Call call, const PixelRect& rect);

    MemorySurface& picture_;
    ToldStep told_;
    bool flipped_ = false;
};

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pixel_surface.h"

// The screen as whole rectangular areas: one call copies an area in, one call puts the written
// parts of an area back. This is all a batched surface needs of the real screen.
class AreaScreen {
public:
    virtual ~AreaScreen() = default;
    // Copies the area, which lies inside the screen, into `pixels` row by row, top row first.
    // False when the screen cannot be read.
    virtual bool ReadArea(const PixelRect& area, ColorRef* pixels) = 0;
    // Puts on the screen, in one call, the pixels of `area` that lie in the rectangles `written`;
    // every other point of the screen keeps what it shows, even if it changed since the copy.
    virtual void WriteArea(const PixelRect& area, const ColorRef* pixels, std::span<const PixelRect> written) = 0;
    // Asks every window under the area to paint it afresh.
    virtual void Repaint(const PixelRect& area) = 0;
};

// A copy of an area costs one call, whatever its size, plus a little for each pixel. This is the
// number of pixels that one call is worth: two areas are copied as one when the points between
// them cost less than a second call would. Where the compositor runs, a call costs about as much
// as a whole frame's pixels; under Wine a 256 x 256 copy costs about twenty small ones. This keeps
// a default click burst to one area a frame and a drag across the screen from copying all of it.
inline constexpr std::int64_t kCopyCallInPixels = 256 * 256;

// Groups the rectangles a frame may touch into disjoint areas inside `bounds` that cover every
// point of them the bounds hold, trading copied pixels against calls.
std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds,
                                 std::int64_t copyCallInPixels = kCopyCallInPixels);

// A frame's view of the screen through copies: Prepare copies the planned areas in, every read is
// served from the copies and every write goes into them, and Flush puts back the pixels the frame
// wrote, with their last values. A pixel the frame did not write is never put back, so a window
// that repaints under the sparks during the frame keeps its new pixels; nor is a written pixel
// that another window changed since the copy was made, since the frame decided on what it showed
// before. A window that paints in the moment between that last look and the write may still lose
// pixels to the write; the screen is looked at once more after it, and where anything changed
// meanwhile the windows under the area are asked to paint it afresh. Reads and writes give the
// same results, in the same order, as pixel-by-pixel calls on a
// screen that nobody else paints. Points outside `bounds` read kInvalidColor and ignore writes; a
// point outside every prepared area is copied in on its own when first touched.
class BatchedSurface final : public PixelSurface {
public:
    BatchedSurface(std::unique_ptr<AreaScreen> screen, const PixelRect& bounds,
                   std::int64_t copyCallInPixels = kCopyCallInPixels);
    ~BatchedSurface() override;
    BatchedSurface(const BatchedSurface&) = delete;
    BatchedSurface& operator=(const BatchedSurface&) = delete;

    ColorRef GetPixel(int x, int y) override;
    void SetPixel(int x, int y, ColorRef color) override;
    bool Batches() const override { return true; }
    void Prepare(std::span<const PixelRect> areas) override;
    void Flush() override;

private:
    struct Area {
        PixelRect rect;
        bool readable = false;
        std::vector<ColorRef> pixels;
        std::vector<ColorRef> copied; // the pixels as the copy found them
        std::vector<std::uint8_t> written;
        PixelRect dirty; // bounds of the written pixels; empty while none is
    };

    void CopyIn(const PixelRect& rect);
    // The area holding the point, copying the point in on its own if no area does; null outside
    // the bounds.
    Area* AreaAt(int x, int y);
    static std::size_t IndexIn(const Area& area, int x, int y);
    // Puts back the written runs of the area that lie in the group (groupRuns_), where the screen
    // still shows what was copied.
    void PutBack(const Area& area, const PixelRect& group);

    std::unique_ptr<AreaScreen> screen_;
    PixelRect bounds_;
    std::int64_t copyCallInPixels_;
    std::vector<Area> areas_;
    std::size_t lastHit_ = 0;
    std::vector<PixelRect> written_;
    std::vector<PixelRect> groupRuns_;
    std::vector<PixelRect> runs_;
    std::vector<ColorRef> recheck_;
    std::vector<ColorRef> after_;
};

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "area_plan.h"
#include "pixel_surface.h"

// The screen as whole rectangular areas: one call copies an area in; the written parts of an
// area go back as a change staged once, then piece by piece, each piece read again before its
// write and after it. This is all a batched surface needs of the real screen.
//
// A write flips bits: each point of a piece ends as what it shows then, XOR its staged change.
// A point that no frame wrote changes by nothing, and a point another program painted between
// the look and the write ends as its new colour XOR the change, which the look after the write
// sees and the same change, flipped once more, takes back. The screen itself does the XOR, in
// one call, so no look can come between it and what another program paints.
class AreaScreen {
public:
    virtual ~AreaScreen() = default;
    // The screen's rectangle now; copies and writes are made inside it.
    virtual PixelRect Bounds() = 0;
    // Copies the area, which lies inside the screen, into `pixels` row by row, top row first.
    // False when the screen cannot be read.
    virtual bool ReadArea(const PixelRect& area, ColorRef* pixels) = 0;
    // Gets a write-back ready: the change of the points of `area` that lie in the rectangles
    // `written` (disjoint, inside the area), given row by row for the whole area as `change`, of
    // which only those points are read; every other point changes by nothing. False when it
    // cannot be made ready; nothing is then written.
    virtual bool StageChange(const PixelRect& area, const ColorRef* change, std::span<const PixelRect> written) = 0;
    // Reads a piece of the staged write-back again, as ReadArea does.
    virtual bool Look(const PixelRect& piece, ColorRef* pixels) { return ReadArea(piece, pixels); }
    // Flips the staged change of the points in `piece` on the screen with one call, all but the
    // points `leftAlone`, which keep what they show. False when nothing was written.
    virtual bool Write(const PixelRect& piece, std::span<const RepaintedPoint> leftAlone) = 0;
    // Flips the change of just `points` of the piece written last once more, taking back what the
    // last flip did to them: points that the piece's last write or take-back flipped. False when
    // nothing was written.
    virtual bool TakeBack(const PixelRect& piece, std::span<const RepaintedPoint> points) = 0;
    // Ends the staged write-back: what was written is on the screen when this returns.
    virtual void EndWrite() = 0;

    // Stages a change and writes it at once, with no look: for callers that alone paint where they
    // write, such as the screen's own tests and the measure of a copy's cost.
    void WriteChange(const PixelRect& area, const ColorRef* change, std::span<const PixelRect> written)
    {
        if (StageChange(area, change, written)) {
            Write(area, {});
            EndWrite();
        }
    }
};

// What a copy costs, as the number of pixels whose copying costs as much as one more call. Copies
// join by the rectangles they cover.
// Measured with `emberwisp_screen_bench costs` (a straight line through the times of square copies
// from 1 to 512 pixels wide, read and write-back together):
// - under Wine on Xvfb, a call costs about 40 us and a pixel about 9 ns: some 4,000 pixels;
// - on Windows with the desktop composited, each read is a read-back of the composed desktop,
//   published at 1 to 20 ms a call and 60 to 100 ms for a full-HD screen (about 40 ns a pixel):
//   at least 25,000 pixels, and more the slower the read-back.
inline constexpr CallCost kScreenCopyCost{4096, JoinBy::Areas};
inline constexpr CallCost kCompositedScreenCopyCost{131072, JoinBy::Areas};

// The screen seen through copies, one copy in and one write-back a frame for each area. Prepare
// copies in the planned areas; every read of the frame is served from the copies and every write
// goes into them; Flush puts back exactly the pixels the frame wrote, with their last values. A
// pixel the frame did not write is never touched, so a window that repaints under the sparks
// keeps its pixels. Once a write-back is staged, it goes out in pieces near the written points:
// each piece is read again just before it is written, and a point that no longer shows what the
// copy read was painted by another program in the meantime and is left as it is; then read once
// more, and a point that shows neither was painted between that look and the write, and the
// write is taken back there, and looked at again. Flush names both kinds with what they show; a
// write that cannot be looked at after it is taken back, its points named with what the look
// before it saw.
// Only a paint in the moment between a piece's write and the look after it, both the surface's
// own calls back to back, is lost. Reads and writes give the same results, in the same order, as pixel-by-pixel
// calls on a screen that nobody else paints.
//
// Points outside the screen read kInvalidColor and ignore writes. Within a frame, a point outside
// every prepared area is copied in on its own when first touched; between frames, a read goes to
// the screen at once, and a write copies its point in and puts it back.
//
// The surface is meant to live as long as the worker that draws through it: its buffers are kept
// and only grow, so that a steady frame allocates nothing.
class BatchedSurface final : public PixelSurface {
public:
    // The looks after a piece's write, each but the first after a take-back.
    static constexpr int kLooksAfterAWrite = 3;

    BatchedSurface(std::unique_ptr<AreaScreen> screen, const CallCost& copyCost);
    ~BatchedSurface() override;
    BatchedSurface(const BatchedSurface&) = delete;
    BatchedSurface& operator=(const BatchedSurface&) = delete;

    ColorRef GetPixel(int x, int y) override;
    void SetPixel(int x, int y, ColorRef color) override;
    void Prepare(std::span<const PixelRect> areas) override;
    std::span<const RepaintedPoint> Flush() override;

private:
    struct Area {
        PixelRect rect;
        bool readable = false;
        std::vector<ColorRef> pixels;
        std::vector<ColorRef> copied; // what the copy read, at the written points
        std::vector<std::uint8_t> written;
        PixelRect dirty; // bounds of the written pixels; empty while none is
    };

    Area& CopyIn(const PixelRect& rect);
    // The area holding the point, copying the point in on its own if no area does; null outside
    // the screen.
    Area* AreaAt(int x, int y);
    static std::size_t IndexIn(const Area& area, int x, int y);
    // The written pixels of the area as rectangles: runs along each row, a run with the same ends
    // as one in the row above growing that one downwards.
    void CollectWritten(const Area& area);
    // Stages the area's write-back and puts it out piece by piece, each looked at before and after
    // its write: the written points that still show what the copy read are written, and kept if
    // they show the frame's colour afterwards; the others go to repainted_.
    void WriteBack(const Area& area);

    std::unique_ptr<AreaScreen> screen_;
    CallCost copyCost_;
    PixelRect bounds_;
    bool inFrame_ = false;
    // The areas of this frame are the first `used_`; the others keep their buffers for later frames.
    std::vector<Area> areas_;
    std::size_t used_ = 0;
    std::size_t lastHit_ = 0;
    std::vector<PixelRect> written_;
    std::vector<ColorRef> change_; // the staged write-back's, as the area's points
    std::vector<std::size_t> above_;
    std::vector<std::size_t> current_;
    std::vector<PixelRect> pieces_;
    std::vector<PixelRect> parts_; // the written rectangles cut by the pieces, piece by piece
    std::vector<std::size_t> partsEnd_;
    std::vector<ColorRef> look_;
    std::vector<ColorRef> lookAfter_;
    std::vector<ColorRef> expected_; // what each written point of the piece should show now
    std::vector<std::uint8_t> leftToPaint_; // whether it is left to another window's paint
    std::vector<std::uint8_t> inLastFlip_; // whether the piece's last flip changed it
    std::vector<RepaintedPoint> takenBack_;
    std::vector<RepaintedPoint> repainted_; // of the last Flush
};

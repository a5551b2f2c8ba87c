#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "area_plan.h"
#include "area_screen.h"
#include "pixel_areas.h"
#include "pixel_surface.h"
#include "write_back.h"

// The screen seen through copies, one copy in and one write-back a frame for each area. Prepare
// copies in the planned areas and hands them to the frame as plain pixels (pixel_areas.h): every
// read of the frame is served from the copies and every write goes into them. Flush hands exactly
// the points the frame wrote, with their last values, to the write-back (write_back.h), which
// never overwrites what another program painted meanwhile, and names those points with what they
// show.
//
// Some points a frame wrote are carried to the frames that follow, each in one state (Carried).
// Colours are compared as the screen stores them, and a frame sees its own colours where the
// screen stores them. After each write-back, a point the frame wrote or was given:
// - whose write-back was confirmed, or that shows already what it was given, is Kept if the frame
//   wrote it, for one frame: a frame whose copy fails still sees its sparks where they are painted
//   and takes them off, owing the restores, once the screen can be read. A point given and shown
//   is let go;
// - whose write-back could not be made or confirmed, or that lies in an area that could not be
//   read, is Owed, with what the screen shows there and what the frames want there;
// - whose take-back failed is named with its paint and Owed that paint: it shows the paint
//   flipped by the change;
// - that another program painted is named with what it shows, and let go.
// The next frame copies every Owed point in. Any carried point its areas hold is Given to it
// (pixel_areas.h) where the screen shows what the point was left showing, or the colour wanted,
// and the frame then sees the colour wanted and writes it back if it is not shown; where the
// screen cannot be read it is Given all the same; one that shows anything else was painted by
// another program since and is seen as painted. Each carried point is then let go, and the
// frame's write-back carries it anew. A Kept point no area holds is let go. A change of the
// screen's bounds or format lets every point go: a change of display repaints the whole screen.
// On a screen of a format that is not known nothing is read or written.
//
// The screen's bounds come with each frame's areas, and with each read between frames (ColorAt):
// the ones the frames are planned in. Points outside them read kInvalidColor and ignore writes.
// Through this surface's own reads and writes, within a frame a point outside every prepared area
// is copied in on its own when first touched; between frames, within the last bounds given, a read
// goes to the screen at once, and a write copies its point in and puts it back.
//
// The surface is meant to live as long as the worker that draws through it: its buffers are kept
// and only grow, so that a steady frame allocates nothing.
class BatchedSurface final : public PixelSurface {
public:
    BatchedSurface(std::unique_ptr<AreaScreen> screen, const CallCost& copyCost);
    ~BatchedSurface() override;
    BatchedSurface(const BatchedSurface&) = delete;
    BatchedSurface& operator=(const BatchedSurface&) = delete;

    ColorRef GetPixel(int x, int y) override;
    void SetPixel(int x, int y, ColorRef color) override;
    PixelAreas* Prepare(std::span<const PixelRect> areas, const PixelRect& bounds) override;
    std::span<const RepaintedPoint> Flush() override;
    bool Owes() const override;
    ColorRef ColorAt(int x, int y, const PixelRect& bounds) override;

private:
    // What a carried point is between frames.
    enum class Carried : std::uint8_t {
        Kept, // written by the last frame, and the screen shows it
        Owed, // to be written: the screen does not show what the frames want there
    };

    // A point carried from the last frames: what the screen was last seen or made to show there,
    // and what the frames see there.
    struct CarriedPoint {
        std::int32_t x = 0;
        std::int32_t y = 0;
        ColorRef shows = 0;
        ColorRef wanted = 0;
        Carried state = Carried::Kept;
    };

    // The screen's bounds, and its format.
    void LookAtScreen(const PixelRect& bounds);
    PixelAreas::Area& CopyIn(const PixelRect& rect);
    // Whether an area of this frame holds the point, once it is copied in on its own if none did;
    // false outside the screen.
    bool InAnArea(int x, int y);
    ColorRef ReadAlone(int x, int y);
    // Gives this frame the carried points its areas hold, as the last frames left them.
    void GiveCarried();
    // Carries the area's marked points that the write-back leaves Kept or Owed.
    void Carry(const PixelAreas::Area& area, std::span<const WriteBack::Point> written);
    // The area's marked points as rectangles: runs along each row, a run with the same ends as one
    // in the row above growing that one downwards.
    void CollectWritten(const PixelAreas::Area& area);

    std::unique_ptr<AreaScreen> screen_;
    CallCost copyCost_;
    PixelRect bounds_;
    ScreenFormat format_;
    bool inFrame_ = false;
    AreaPlanner planner_;
    WriteBack writeBack_;
    std::vector<PixelRect> boxes_;
    PixelAreas areas_;
    std::vector<CarriedPoint> carried_;
    std::vector<PixelRect> written_;
    std::vector<std::size_t> above_;
    std::vector<std::size_t> current_;
    std::vector<RepaintedPoint> repainted_; // of the last Flush
};

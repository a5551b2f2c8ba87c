#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "area_plan.h"
#include "area_screen.h"
#include "write_steps.h"

// Puts the points a frame wrote in one area back on the screen, piece by piece near them, without
// overwriting what another program paints meanwhile. Each piece:
// 1. Look before: a written point that still shows what the frame's copy read is ToWrite; any other
//    was painted by another program since the copy and is LeftToPaint. When the look fails, the
//    ToWrite points are Unsure: the caller writes them again later.
// 2. Flip: one call XORs each ToWrite point with its change, the frame's colour XOR the copy's, and
//    leaves every other point as it is; they are Flipped. A point painted after the look ends as
//    that paint XOR the change. When the flip fails, the ToWrite points are Unsure.
// 3. Look after, at most kLooksAfterAFlip times while there is something to take back. When the
//    look fails, the Flipped points are flipped back unseen and are Unsure. Otherwise:
//    - a Flipped point that shows the frame's colour is Confirmed;
//    - a Flipped point that shows another colour was painted just before the flip: flipped once
//      more it shows that paint, and it is ToTakeBack;
//    - a TakenBack point that shows its paint is LeftToPaint; one that shows another colour was
//      painted again just before the take-back and is ToTakeBack again;
//    - a Confirmed or LeftToPaint point that changes was painted over, and is LeftToPaint as it
//      now shows.
// 4. Take back: the ToTakeBack points of one look go out in one flip and are TakenBack; the next
//    look sees them. When the flip fails they stay ToTakeBack, showing their paint XOR the change,
//    neither the paint nor the frame's colour, and the looks end: the caller takes them back later.
// A point still TakenBack after the last look is left to its paint. Colours are compared as the
// screen stores them. Each step is told to the write-back's WriteSteps, if it has one, before its
// call.
class WriteBack {
public:
    static constexpr int kLooksAfterAFlip = 3;

    enum class State : std::uint8_t { ToWrite, LeftToPaint, Flipped, ToTakeBack, TakenBack, Confirmed, Unsure };

    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
        ColorRef copied = 0; // what the frame's copy read
        ColorRef wanted = 0; // what the frame wrote
        State state = State::ToWrite;
        // What it shows or should show: the frame's colour, or another program's paint.
        ColorRef color = 0;
    };

    explicit WriteBack(const CallCost& pieceCost, WriteSteps* steps = nullptr) : pieceCost_(pieceCost), steps_(steps) {}

    // Writes the points of `area` in the rectangles `written` (disjoint, inside the area), whose
    // copy and frame colours are given row by row for the whole area, and ends the write. Each
    // point comes back Confirmed, LeftToPaint, Unsure or ToTakeBack, valid until the next Run.
    std::span<const Point> Run(AreaScreen& screen, const ScreenFormat& format, const PixelRect& area,
                               const ColorRef* copied, const ColorRef* wanted, std::span<const PixelRect> written);

private:
    // The points of `points` in `piece`, with their place in the piece's looks.
    void WritePiece(AreaScreen& screen, const ScreenFormat& format, const PixelRect& piece, std::span<Point> points);
    // Flips the change of the points in `state`, which become `after`, as the step given. False when
    // the flip failed.
    bool FlipPoints(AreaScreen& screen, WriteStep step, const PixelRect& piece, std::span<Point> points, State state,
                    State after);
    // Tells the step to steps_, if there is one.
    void Tell(WriteStep step, const PixelRect& rect);
    std::size_t InPiece(const PixelRect& piece, const Point& p) const;

    CallCost pieceCost_;
    WriteSteps* steps_;
    AreaPlanner planner_;
    std::vector<Point> points_;
    std::vector<ColorRef> look_;
    std::vector<ColorRef> change_;
};

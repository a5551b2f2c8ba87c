/*
 * Runs a frame in a fixed order: plan, begin the sink, draw on or undo from the target it gives,
 * end the sink. An empty target skips the drawing, but End is still called.
 */
#include "frame.h"

#include <variant>

#include "compose.h"
#include "frame_plan.h"
#include "renderer.h"

namespace {

template <typename... Visits>
struct Overloaded : Visits... {
    using Visits::operator()...;
};

} // namespace

void ShowFrame(FrameSink& sink, FrameScratch& frame)
{
    PlanFrame(frame.plan, true);
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&frame](PixelAreas* areas) { PaintSparks(*areas, frame.plan); },
                   [&frame](PixelSurface* screen) { PaintSparks(*screen, frame.plan); },
                   [&frame](LayerImage* image) { ComposeSparks(*image, frame); },
               },
               sink.Begin(frame.plan));
    // Shown sparks take the new colours as their saved background, so that the next undo does not
    // put back stale ones.
    TakeRepaintedAsBackground(sink.End(), frame);
}

void TakeFrameOff(FrameSink& sink, FrameScratch& frame)
{
    PlanFrame(frame.plan, false);
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [](PixelAreas* areas) { UndoSparks(*areas); },
                   [](PixelSurface* screen) { UndoSparks(*screen); },
                   [](LayerImage*) {},
               },
               sink.Begin(frame.plan));
    // The points are dropped, since UndoSparks leaves every spark hidden, with no background to
    // update.
    sink.End();
}

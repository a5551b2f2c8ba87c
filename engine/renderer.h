#pragma once

#include <span>

#include "frame_plan.h"
#include "frame_scratch.h"
#include "pixel_areas.h"
#include "pixel_surface.h"

// The drawing of a frame onto the screen, as the plan made for it has it (PlanFrame), on what its
// sink gave: the screen's areas in memory, or the screen pixel by pixel. Both ways draw alike;
// the caller holds g_engineLock.

// Undoes the previous frame first to last, then paints every live spark last to first. A saved
// pixel goes back only where the screen still shows what the spark painted there.
void PaintSparks(PixelAreas& screen, const FramePlan& plan);
void PaintSparks(PixelSurface& screen, const FramePlan& plan);

// Takes every painted spark off, as the undo half of a frame does, and leaves the list as if none
// had been painted: the next frame writes nothing back for them. Planned without painting.
void UndoSparks(PixelAreas& screen);
void UndoSparks(PixelSurface& screen);

// Points another program painted while the frame was at work on them were left as it painted
// them. Each becomes the background of the sparks painted there in this frame, centre and glow:
// the next undo then finds none of them on top, or puts back just what the program painted.
void TakeRepaintedAsBackground(std::span<const RepaintedPoint> repainted, FrameScratch& frame);

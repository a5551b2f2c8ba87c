#pragma once

#include "frame_plan.h"
#include "frame_scratch.h"
#include "layer_image.h"
#include "pixel_surface.h"
#include "spark.h"

// One frame: undo the previous frame first to last, then paint every live spark last to first.
// A saved pixel goes back only where the screen still shows what the spark painted there. The
// caller holds g_engineLock.
void DrawSparks(PixelSurface& screen, FrameScratch& frame);

// Takes every painted spark off the screen, as the undo half of a frame does, and leaves the list
// as if none had been painted: the next frame writes nothing back for them. The caller holds
// g_engineLock.
void HideSparks(PixelSurface& screen, FrameScratch& frame);

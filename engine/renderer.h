#pragma once

#include <atomic>
#include <cstdint>

#include "pixel_surface.h"
#include "spark.h"
#include "spark_layer.h"

// Size of the screen in points, set by the input worker at each start; 0 until then.
// Written and read without g_engineLock, so each is one indivisible value.
extern std::atomic<std::int32_t> g_screenWidth;
extern std::atomic<std::int32_t> g_screenHeight;

// The glow of a spark is drawn to this radius at most. No setting the program ships comes near it
// (the default glow radius is at most 3); it keeps a hostile radius from needing memory and time
// that grow with its square. Intensities still use the spark's own radius.
inline constexpr std::int32_t kMaxGlowRadius = 32;

// One frame: undo the previous frame first to last, then paint every live spark last to first.
// A saved pixel goes back only where the screen still shows what the spark painted there. The
// caller holds g_engineLock.
void DrawSparks(PixelSurface& hdc);

// Takes every painted spark off the screen, as the undo half of a frame does, and leaves the list
// as if none had been painted: the next frame writes nothing back for them. The caller holds
// g_engineLock.
void HideSparks(PixelSurface& hdc);

// One frame on a layer over the screen instead: a picture of the sparks that DrawSparks would
// paint, in its order and at its intensities, composed without reading a pixel, in tiles around
// the sparks planned at the given cost of a tile. A spark over a point of its own colour is shown
// all the same, and intensities and glow channels are taken within their ranges. Changes no
// spark. The caller holds g_engineLock.
void ComposeSparks(LayerImage& image, std::int64_t tileCallInPoints);

#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "layer_image.h"
#include "pixel_surface.h"
#include "spark.h"

// Size of the screen in points, set by the input worker at each start and after a change of
// display; 0 by 0 until then. Written and read without g_engineLock, as one value, so that no
// frame sees a new width with an old height.
struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
extern std::atomic<ScreenSize> g_screenSize;

// The glow of a spark is drawn to this radius at most. No setting the program ships comes near it
// (the default glow radius is at most 3); it keeps a hostile radius from needing memory and time
// that grow with its square. Intensities still use the spark's own radius.
inline constexpr std::int32_t kMaxGlowRadius = 32;

// A glow as a frame touches it: the points within `reach` steps of its centre, left, right, up
// or down (|dx| + |dy| <= reach); the centre alone at reach 0.
struct GlowDiamond {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t reach = 0;

    friend bool operator==(const GlowDiamond&, const GlowDiamond&) = default;
};

// Everything the coming frame touches: the last image of each painted spark, which it takes off,
// and the new point of each spark it may paint. No point outside these diamonds is read or
// written by the frame, and the screen's copies and the layer's tiles are planned from them.
struct FrameFootprint {
    std::vector<GlowDiamond> undone;
    std::vector<GlowDiamond> painted;
};

// A point of the layer while it is composed: the colour so far, premultiplied, and how much of
// what lies beneath still shows through. Kept in floats so that glows laid over each other round
// once, at the end.
struct LayerPoint {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float through = 1.0f;
};

// What a frame works in, kept by the worker that draws from one frame to the next, so that a
// steady frame does not allocate: the footprint and the areas planned from it, the points found
// repainted, and the layer's points as they are composed.
struct FrameScratch {
    FrameFootprint footprint;
    std::vector<PixelRect> areas;
    std::vector<RepaintedPoint> repainted;
    std::vector<LayerPoint> touched;
    std::vector<std::uint32_t*> places;
};

// The footprint of the frame DrawSparks draws next, or, with `painting` false, of what HideSparks
// takes off. The caller holds g_engineLock.
void PlanFrame(FrameFootprint& footprint, bool painting);

// One frame: undo the previous frame first to last, then paint every live spark last to first.
// A saved pixel goes back only where the screen still shows what the spark painted there. The
// caller holds g_engineLock.
void DrawSparks(PixelSurface& screen, FrameScratch& frame);

// Takes every painted spark off the screen, as the undo half of a frame does, and leaves the list
// as if none had been painted: the next frame writes nothing back for them. The caller holds
// g_engineLock.
void HideSparks(PixelSurface& screen, FrameScratch& frame);

// One frame on a layer over the screen instead: a picture of the sparks that DrawSparks would
// paint, in its order and at its intensities, composed without reading a pixel, in the tiles
// `planner` plans around the sparks at what a tile costs the layer. A spark over a point of its
// own colour is shown all the same, and intensities and glow channels are taken within their
// ranges. Changes no spark. The caller holds g_engineLock.
void ComposeSparks(LayerImage& image, TilePlanner& planner, FrameScratch& frame);

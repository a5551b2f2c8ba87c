#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "pixel_surface.h"

// Size of the screen in points, read at each start of the input worker and where a change of
// display is reported; 0 by 0 until then. Written and read without g_engineLock, as one value, so
// that no frame sees a new width with an old height.
struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
extern std::atomic<ScreenSize> g_screenSize;

// The screen's bounds as g_screenSize has them now.
inline PixelRect ScreenBounds()
{
    const ScreenSize size = g_screenSize.load();
    return {0, 0, size.width, size.height};
}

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
// written by the frame.
struct FrameFootprint {
    std::vector<GlowDiamond> undone;
    std::vector<GlowDiamond> painted;
};

// A frame as planned before anything of it is drawn: whether it paints the sparks or only takes
// them off, the screen's bounds as the engine last read them, which every part of the frame
// works in, its footprint, and the areas that the screen's copies and the layer's tiles are
// planned from: the square around each diamond, those of the undone ones first.
struct FramePlan {
    bool painting = false;
    PixelRect bounds;
    FrameFootprint footprint;
    std::vector<PixelRect> areas;

    // The squares of the painted diamonds alone: all a picture of the frame shows.
    std::span<const PixelRect> PaintedAreas() const { return std::span(areas).subspan(footprint.undone.size()); }
};

// Plans the frame that paints the sparks next, or, with `painting` false, the one that takes them
// off, for which each shown spark's last image is first put where the undo looks for it. The
// caller holds g_engineLock.
void PlanFrame(FramePlan& plan, bool painting);

#pragma once

#include <cstdint>
#include <vector>

#include "frame_plan.h"
#include "pixel_surface.h"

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
// steady frame does not allocate: its plan, the points found repainted, in order, for the drawing,
// and the layer's points as they are composed.
struct FrameScratch {
    FramePlan plan;
    std::vector<RepaintedPoint> repainted;
    std::vector<LayerPoint> touched;
    std::vector<std::uint32_t*> places;
};

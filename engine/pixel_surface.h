#pragma once

#include "color.h"

// What the renderer needs of a screen: single-pixel reads and writes. Origin top-left, x to the
// right, y downwards. A read of a point that cannot be read gives CLR_INVALID; a write there is
// ignored.
class PixelSurface {
public:
    virtual ~PixelSurface() = default;
    virtual ColorRef GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, ColorRef color) = 0;
};

#pragma once

#include <cstdint>
#include <vector>

#include "pixel_surface.h"

// A picture of the sparks for a layer shown over the screen: one value per point, rows from the
// top, as 0xAARRGGBB with the colour premultiplied by its coverage. `bounds` says where on the
// screen it goes; empty when no spark is shown.
struct LayerImage {
    PixelRect bounds;
    std::vector<std::uint32_t> pixels;
};

// Where the desktop is composited the sparks are shown on a layer over every window instead of
// being written onto the screen: nothing is read, and nothing needs putting back.
class SparkLayer {
public:
    virtual ~SparkLayer() = default;
    // Shows the picture in place of the last one; an empty one hides the layer.
    virtual void Show(const LayerImage& image) = 0;
    virtual void Hide() = 0;
};

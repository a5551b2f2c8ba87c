#pragma once

#include <cstdint>
#include <vector>

#include "pixel_surface.h"

// One part of a picture for a layer over the screen: one value per point, rows from the top, as
// 0xAARRGGBB with the colour premultiplied by its coverage; `bounds` says where on the screen it
// goes.
struct LayerTile {
    PixelRect bounds;
    std::vector<std::uint32_t> pixels;
};

// A picture of the sparks in disjoint tiles around them; none when no spark is shown.
struct LayerImage {
    std::vector<LayerTile> tiles;
};

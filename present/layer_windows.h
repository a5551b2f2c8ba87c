#pragma once

#include "layer_image.h"

// The windows of a layer over every other, as the platform makes them: they show a picture's
// tiles, each where its bounds say, and nothing else. What the tiles are is the layer's sink's.
class LayerWindows {
public:
    virtual ~LayerWindows() = default;
    // Shows the picture in place of the last one; one without tiles hides the windows.
    virtual void Show(const LayerImage& image) = 0;
    virtual void Hide() = 0;
};

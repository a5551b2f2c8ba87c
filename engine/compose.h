#pragma once

#include "frame_scratch.h"
#include "layer_image.h"

// One frame on a layer over the screen instead: a picture of the sparks that DrawSparks would
// paint, in its order and at its intensities, composed without reading a pixel, in the tiles
// `planner` plans around the sparks at what a tile costs the layer. A spark over a point of its
// own colour is shown all the same, and intensities and glow channels are taken within their
// ranges. Changes no spark. The caller holds g_engineLock.
void ComposeSparks(LayerImage& image, TilePlanner& planner, FrameScratch& frame);

#pragma once

#include "frame_scratch.h"
#include "layer_image.h"

// One frame on a layer over the screen instead: a picture of the sparks that the screen's drawing
// would paint, in its order and at its intensities, composed without reading a pixel into the
// tiles that the layer's sink laid out for the plan's painted areas. A spark over a point of its
// own colour is shown all the same, and intensities and glow channels are taken within their
// ranges. Changes no spark. The caller holds g_engineLock.
void ComposeSparks(LayerImage& image, FrameScratch& frame);

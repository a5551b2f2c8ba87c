#pragma once

#include "bench_stats.h"

// The benchmark's scenarios, each in a file of its own; each adds its figures to the table.

// What one copy call and one pixel cost on this screen, against the constants the program plans its
// copies with (copy_costs.cpp).
void RunCopyCosts(bench::Table& table);
// A default click burst at the centre of the screen over its whole life, for each surface, against
// the floor of copying the same areas in and out (click_burst.cpp).
void RunClickBurst(bench::Table& table);
// The real workers for ten seconds of a drag with a click every half second, for each surface;
// false when the workers could not run (sustained_drag.cpp).
bool RunSustainedDrag(bench::Table& table);
// On a composited screen, the layer against the drawing on the screen: what an update costs, the
// click burst and the drag (composited_layer.cpp).
void RunCompositedLayer(bench::Table& table);

#pragma once

#include <cstdint>

#include "color.h"
#include "emitter.h"
#include "spark.h"

// A click burst alone in the air, thrown at (x, y) over a point of `under` from a random stream
// started at `seed`, with the cursor standing there since the tick before: the scene that the
// tests and the benchmarks replay.
inline void ThrowLoneBurst(std::int32_t x, std::int32_t y, ColorRef under, std::uint32_t seed)
{
    g_sparks.clear();
    SeedRandom(seed);
    g_cursor = {x, y, under};
    g_prevCursor = g_cursor;
    SpawnSparks("MouseClick");
}

/*
 * Moves each spark through two phases: lit, it flies along both axes under gravity; burnt out, it
 * only moves vertically while its fade ticks run down. Positions are kept as floats and truncated
 * to screen points for the renderer.
 */
#include "motion.h"

#include <cmath>
#include <limits>

#include "settings.h"
#include "spark.h"

namespace {

// Tick counts saturate instead of wrapping: a spark at the smallest count stays expired.
std::int32_t AddTicks(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (sum < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(sum);
}

} // namespace

std::int32_t TruncateToPoint(float value)
{
    constexpr float kLimit = 2147483648.0f; // 2^31, exact in float
    if (std::isnan(value)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The largest 32-bit integer has no exact float, so the test is against 2^31 itself; casting a
    // value out of range would be undefined.
    if (value >= kLimit) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

void StepSparks()
{
    const float gravity = g_settings.gravity;
    for (Spark& s : g_sparks) {
        // The undo looks for the last image at this point, so it is saved before the move.
        s.prevX = s.x;
        s.prevY = s.y;
        s.ticksLeft = AddTicks(s.ticksLeft, -1);
        const bool lit = !s.extinguished;
        if (lit) {
            s.posX = s.posX + s.velX;
        }
        s.posY = s.posY + s.velY;
        // Gravity acts from the next tick on: velocity -2 with gravity 0.5 moves up 2 now, then
        // 1.5.
        s.velY = s.velY + gravity;
        s.x = TruncateToPoint(s.posX);
        s.y = TruncateToPoint(s.posY);
        if (lit && s.ticksLeft <= 0) {
            // Added, not assigned: a spark that arrives at -1 with 5 fade ticks keeps 4.
            s.ticksLeft = AddTicks(s.ticksLeft, s.fadeTicks);
            s.extinguished = true;
            if (s.velY < 0.0f) {
                s.velY = 1.0f;
            }
        }
    }
}

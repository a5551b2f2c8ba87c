#pragma once

#include <cstdint>

// Advances every spark by one tick. The caller holds g_engineLock.
void StepSparks();

// A float position as a screen point: truncated toward zero, saturated beyond the 32-bit range;
// not-a-number gives the smallest value. Either way such a point is far off the screen.
std::int32_t TruncateToPoint(float value);

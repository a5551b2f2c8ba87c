/*
 * Holds the live settings with the lock that guards them, and the workers' run states, which are
 * atomic and need no lock. One constant record answers for the defaults and resets the live
 * settings.
 */
#include "settings.h"

namespace {

constexpr SparkSettings kDefaults = {
    .clickEnabled = true,
    .moveEnabled = true,
    .refreshRate = 60,
    .colorRed = 255,
    .colorGreen = 203,
    .colorBlue = 99,
    .sparkColor = 0x0063CBFF,
    .gravity = 0.5f,
    .cursorSensitivity = 2,
    .clickCount = 64,
    .moveCount = 4,
    .clickLightMin = 8,
    .clickLightMax = 32,
    .clickFadeMin = 8,
    .clickFadeMax = 16,
    .moveLightMin = 8,
    .moveLightMax = 32,
    .moveFadeMin = 8,
    .moveFadeMax = 16,
    .clickSpeedMin = 0,
    .clickSpeedMax = 8,
    .clickAngleMin = -70,
    .clickAngleMax = 250,
    .moveSpeedMin = 0,
    .moveSpeedMax = 4,
    .moveAngleMin = 0,
    .moveAngleMax = 180,
    .brightnessMin = 20,
    .brightnessMax = 50,
    .radiusMin = 0,
    .radiusMax = 3,
};

// Red is the lowest byte: 0xFF, 0xCB and 0x63 are 255, 203 and 99.
static_assert(kDefaults.sparkColor == MakeColor(kDefaults.colorRed, kDefaults.colorGreen, kDefaults.colorBlue));

} // namespace

SparkSettings g_settings{};
std::atomic<std::int32_t> g_renderState{STATE_IDLE};
std::atomic<std::int32_t> g_inputState{STATE_IDLE};
std::mutex g_engineLock;

// Takes no lock itself.
void LoadDefaults()
{
    g_settings = kDefaults;
    g_renderState = STATE_IDLE;
    g_inputState = STATE_IDLE;
}

TickTime TickPeriod()
{
    const std::int32_t rate = g_settings.refreshRate;
    // With a zero period, Advance makes the next tick due at once.
    if (rate > 1000) {
        return TickTime::zero();
    }
    // Whole nanoseconds, rounded down: 60 gives 16666666. The floor of 1 also prevents division by
    // zero.
    return TickTime{std::chrono::seconds(1)} / (rate < 1 ? 1 : rate);
}

SparkSettings DefaultSettings() { return kDefaults; }

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "color.h"
#include "tick_schedule.h"

// The tuning parameters of the effect, copied whole. A Min above its Max is valid: every pair is
// drawn with RandomBetween, which takes its bounds in either order. The glow blends towards the
// three colour components and the centre is painted in sparkColor: the defaults make them one
// colour, while SetSettings stores whatever record it is given.
struct SparkSettings {
    bool clickEnabled;
    bool moveEnabled;
    std::int32_t refreshRate;
    std::int32_t colorRed;
    std::int32_t colorGreen;
    std::int32_t colorBlue;
    ColorRef sparkColor;
    float gravity;
    std::int32_t cursorSensitivity;
    std::int32_t clickCount;
    std::int32_t moveCount;
    std::int32_t clickLightMin;
    std::int32_t clickLightMax;
    std::int32_t clickFadeMin;
    std::int32_t clickFadeMax;
    std::int32_t moveLightMin;
    std::int32_t moveLightMax;
    std::int32_t moveFadeMin;
    std::int32_t moveFadeMax;
    std::int32_t clickSpeedMin;
    std::int32_t clickSpeedMax;
    std::int32_t clickAngleMin;
    std::int32_t clickAngleMax;
    std::int32_t moveSpeedMin;
    std::int32_t moveSpeedMax;
    std::int32_t moveAngleMin;
    std::int32_t moveAngleMax;
    std::int32_t brightnessMin;
    std::int32_t brightnessMax;
    std::int32_t radiusMin;
    std::int32_t radiusMax;

    friend bool operator==(const SparkSettings&, const SparkSettings&) = default;
};

enum : std::int32_t {
    STATE_IDLE = 0,
    STATE_RUNNING = 1,
    STATE_STOPPED = 2,
};

// The live settings, guarded by g_engineLock.
extern SparkSettings g_settings;

// Run states of the two workers; read and written without the lock.
extern std::atomic<std::int32_t> g_renderState;
extern std::atomic<std::int32_t> g_inputState;

// Guards g_settings, the spark list, the cursor samples and the random generator.
extern std::mutex g_engineLock;

// The settings the program ships, and the live settings set to them.
SparkSettings DefaultSettings();
void LoadDefaults();

// The time from one tick of a worker to the next: a second / refreshRate, as if refreshRate were
// 1 when it is below 1; above 1000 ticks a second, none: the workers tick without pause. The
// caller holds g_engineLock: a worker reads the rate at the end of its tick.
TickTime TickPeriod();

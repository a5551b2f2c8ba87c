#pragma once

#include <cstdint>
#include <vector>

#include "color.h"

// The colour a glow blends towards, one integer per channel as the settings hold it.
struct GlowTarget {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;

    friend bool operator==(const GlowTarget&, const GlowTarget&) = default;
};

// One spark. Between frames: hidden set means nothing of it is on the screen and savedGlow is
// empty; hidden clear means it was painted at (x, y) in paintedColor over underColor, and
// savedGlow holds one colour per glow pixel, in painting order, or nothing when no glow was
// painted (the spark was dark, or its radius is 0 or less). paintedColor and paintedGlow are the
// colours of that painting, so that only pixels still showing them are put back.
struct Spark {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t prevX = 0;
    std::int32_t prevY = 0;
    ColorRef underColor = 0;
    std::int32_t ticksLeft = 0;
    std::int32_t fadeTicks = 0;
    bool extinguished = false;
    bool hidden = true;
    float posX = 0.0f;
    float posY = 0.0f;
    float velX = 0.0f;
    float velY = 0.0f;
    std::vector<ColorRef> savedGlow;
    std::int32_t brightness = 0;
    std::int32_t radius = 0;
    ColorRef paintedColor = 0;
    GlowTarget paintedGlow;
};

// One sample of the cursor: its position and the colour under it (CLR_INVALID when unreadable).
struct CursorSample {
    std::int32_t x = 0;
    std::int32_t y = 0;
    ColorRef color = 0;
};

// All guarded by g_engineLock.
extern std::vector<Spark> g_sparks;
extern CursorSample g_cursor;
extern CursorSample g_prevCursor;

// The list never holds more sparks than this; an append to a full list is dropped. No setting the
// program ships comes near it (a default click burst adds at most 128 sparks that live at most 48
// ticks); it keeps a hostile burst size from exhausting memory.
inline constexpr std::size_t kMaxSparks = 16384;

// Appends a copy of the spark unless the list is full or memory runs out; returns whether it was
// appended.
bool AppendSpark(const Spark& spark);

bool IsExpired(const Spark& spark);

// Removes every expired spark in one stable pass, keeping the others in order.
void RemoveExpiredSparks();

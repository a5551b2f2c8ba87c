/*
 * Turns a mouse event into a burst of sparks at the cursor: the settings give the ranges, one
 * shared generator draws each spark's values from them, and AppendSpark takes the results. The
 * order of the draws decides which value each field gets, so a seed repeats a burst only while
 * that order stays.
 */
#include "emitter.h"

#include <cmath>

#include "settings.h"
#include "spark.h"

namespace {

std::uint32_t g_randomState = 1;

// RandomBetween over 64-bit bounds: a span that does not fit 32 bits, or a bound lowered below the
// smallest 32-bit value, stays exact. The result always lies between the bounds.
std::int64_t RandomBetweenWide(std::int64_t a, std::int64_t b)
{
    if (a < b) {
        // A draw has 15 bits, so the result lies at most 32767 above the lower bound, however wide
        // the span.
        return a + NextRandom() % (b - a + 1);
    }
    if (a > b) {
        return b + NextRandom() % (a - b + 1);
    }
    return a;
}

// SpawnSparks fills this by position, so the order of the fields must match its two lists.
struct BurstParameters {
    std::int32_t count;
    std::int32_t lightMin, lightMax;
    std::int32_t fadeMin, fadeMax;
    std::int32_t angleMin, angleMax;
    std::int32_t speedMin, speedMax;
    bool twins;
};

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kSpeedFractionStep = 0.001f;

} // namespace

void SeedRandom(std::uint32_t seed) { g_randomState = seed; }

int NextRandom()
{
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. State 1 becomes 2745024, whose
    // upper half gives 41.
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

std::int32_t RandomBetween(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(RandomBetweenWide(a, b));
}

void SpawnSparks(std::string_view kind)
{
    const SparkSettings& s = g_settings;
    BurstParameters p;
    if (kind == "MouseClick") {
        p = {s.clickCount,    s.clickLightMin, s.clickLightMax, s.clickFadeMin,  s.clickFadeMax,
             s.clickAngleMin, s.clickAngleMax, s.clickSpeedMin, s.clickSpeedMax, true};
    } else if (kind == "MouseMove") {
        p = {s.moveCount,    s.moveLightMin, s.moveLightMax, s.moveFadeMin,  s.moveFadeMax,
             s.moveAngleMin, s.moveAngleMax, s.moveSpeedMin, s.moveSpeedMax, false};
    } else {
        return;
    }
    // Leaving before any draw keeps an empty burst from advancing the generator.
    if (p.count <= 0) {
        return;
    }

    Spark spark;
    spark.x = g_cursor.x;
    spark.y = g_cursor.y;
    spark.prevX = spark.x;
    spark.prevY = spark.y;
    spark.underColor = g_cursor.color;
    spark.posX = static_cast<float>(spark.x);
    spark.posY = static_cast<float>(spark.y);
    spark.extinguished = false;
    // Nothing is painted yet, so the next undo must pass this spark over.
    spark.hidden = true;

    for (std::int32_t n = 0; n < p.count; ++n) {
        const std::int32_t lit = RandomBetween(p.lightMin, p.lightMax);
        spark.ticksLeft = lit;
        spark.fadeTicks = RandomBetween(p.fadeMin, p.fadeMax);
        const std::int32_t degrees = RandomBetween(p.angleMin, p.angleMax);
        const float angle = static_cast<float>(degrees) * kDegreesToRadians;
        // The maximum is the bound lowered by one, whichever of the two is larger.
        const std::int64_t whole = RandomBetweenWide(p.speedMin, std::int64_t{p.speedMax} - 1);
        // Thousandths from 0 to 1000 fill the gap left by the lowered maximum: bounds 2 and 5 give
        // a whole part of 2 to 4 and speeds from 2 to about 5.
        const int fraction = NextRandom() % 1001;
        const double speed = static_cast<double>(whole) + fraction * static_cast<double>(kSpeedFractionStep);
        spark.velX = static_cast<float>(std::cos(static_cast<double>(angle)) * speed);
        // Screen y grows downwards, so the sine is negated: 90 degrees at a positive speed flies
        // up.
        spark.velY = static_cast<float>(-(std::sin(static_cast<double>(angle)) * speed));
        spark.brightness = RandomBetween(s.brightnessMin, s.brightnessMax);
        spark.radius = RandomBetween(s.radiusMin, s.radiusMax);
        if (!AppendSpark(spark)) {
            return;
        }
        if (p.twins && spark.radius > 0) {
            // The twin keeps the velocity, brightness and radius but burns half as long, rounded
            // down (7 ticks become 3), then fades by its own draw.
            spark.ticksLeft = lit / 2;
            spark.fadeTicks = RandomBetween(p.fadeMin, p.fadeMax);
            if (!AppendSpark(spark)) {
                return;
            }
        }
    }
}

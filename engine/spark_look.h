#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "color.h"
#include "settings.h"
#include "spark.h"

// How a spark looks, the one description that the footprint of a frame, the screen's drawing and
// the layer's picture all take it from: its centre in the spark colour, and each point of its glow
// out to its reach, in a fixed order, blended towards the glow colour by an intensity that falls
// with the distance from the centre.

// The glow of a spark is drawn to this radius at most. No setting the program ships comes near it
// (the default glow radius is at most 3); it keeps a hostile radius from needing memory and time
// that grow with its square. Intensities still use the spark's own radius.
inline constexpr std::int32_t kMaxGlowRadius = 32;

inline std::int32_t GlowReach(std::int32_t radius) { return std::clamp(radius, 0, kMaxGlowRadius); }

// How far from its centre a spark touches the screen when it is painted now, and when the last
// frame's image of it is taken off.
inline std::int32_t PaintReach(const Spark& spark) { return spark.extinguished ? 0 : GlowReach(spark.radius); }
inline std::int32_t UndoReach(const Spark& spark) { return spark.savedGlow.empty() ? 0 : GlowReach(spark.radius); }

// What a frame does with a spark before it looks at the screen. The tests run in this order, and
// none of them reads a pixel.
enum class PaintTest { Skip, Hide, Look };

inline PaintTest TestBeforePainting(const Spark& spark, std::int32_t width, std::int32_t height)
{
    if (spark.ticksLeft <= 0) {
        return PaintTest::Skip;
    }
    if (spark.x < 0 || spark.x >= width || spark.y < 0 || spark.y >= height) {
        return PaintTest::Hide;
    }
    // A spark that rests on one point is not shown while it rests: the undo took its image off.
    if (spark.x == spark.prevX && spark.y == spark.prevY) {
        return PaintTest::Hide;
    }
    return PaintTest::Look;
}

// The colours of the sparks a frame shows, read once per frame rather than after every pixel.
struct SparkLook {
    ColorRef centre = 0;
    GlowTarget glow;
};

inline SparkLook CurrentLook()
{
    return {g_settings.sparkColor, {g_settings.colorRed, g_settings.colorGreen, g_settings.colorBlue}};
}

// Visits the glow's points around the centre out to `reach` column by column from left to right,
// each column from top to bottom, leaving out the centre: the order in which glow pixels are
// saved and put back.
template <typename Visit>
void ForEachGlowPoint(std::int32_t reach, Visit visit)
{
    for (std::int32_t i = -reach; i <= reach; ++i) {
        const std::int32_t span = reach - std::abs(i);
        for (std::int32_t j = -span; j <= span; ++j) {
            if (i != 0 || j != 0) {
                visit(i, j);
            }
        }
    }
}

// Each point of the glow out to `reach`, in ForEachGlowPoint's order, with the intensity it is
// blended with. The quotient is taken before the product, as integers; the product wraps like the
// 32-bit arithmetic it stands for.
template <typename Visit>
void ForEachGlowOf(const Spark& spark, std::int32_t reach, Visit visit)
{
    const std::int32_t step = spark.brightness / spark.radius;
    ForEachGlowPoint(reach, [&](std::int32_t i, std::int32_t j) {
        const std::int32_t d = std::abs(i) + std::abs(j);
        visit(i, j, static_cast<std::int32_t>(std::int64_t{step} * (spark.radius - d + 1)));
    });
}

// The glow's blend on the screen: each channel b + (t - b) * intensity / 100, exact for every
// value whose 32-bit computation does not overflow, kept to the low 8 bits.
inline ColorRef Blend(ColorRef background, const GlowTarget& target, std::int32_t intensity)
{
    const auto channel = [intensity](int b, std::int32_t t) {
        const std::int64_t value = b + (std::int64_t{t} - b) * intensity / 100;
        return static_cast<int>(value & 0xFF);
    };
    return MakeColor(channel(RedOf(background), target.red), channel(GreenOf(background), target.green),
                     channel(BlueOf(background), target.blue));
}

// The same blend on a layer, where it is "over" with coverage intensity / 100: the same sparks in
// the same order give the screen's colours, to rounding, over any background. A layer's coverage
// and colour are fractions and bytes: an intensity outside 0-100 or a channel outside 0-255 is
// taken at the nearest end.
inline float Coverage(std::int32_t intensity) { return static_cast<float>(std::clamp(intensity, 0, 100)) / 100.0f; }
inline float Channel(std::int32_t value) { return static_cast<float>(std::clamp(value, 0, 255)); }

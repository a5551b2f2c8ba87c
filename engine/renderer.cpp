#include "renderer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "settings.h"

std::atomic<std::int32_t> g_screenWidth{0};
std::atomic<std::int32_t> g_screenHeight{0};

namespace {

std::int32_t GlowReach(std::int32_t radius) { return std::min(radius, kMaxGlowRadius); }

// Visits the glow's points around the centre column by column from left to right, each column
// from top to bottom, leaving out the centre: the order in which glow pixels are saved and put
// back.
template <typename Visit>
void ForEachGlowPoint(std::int32_t radius, Visit visit)
{
    const std::int32_t reach = GlowReach(radius);
    for (std::int32_t i = -reach; i <= reach; ++i) {
        const std::int32_t span = reach - std::abs(i);
        for (std::int32_t j = -span; j <= span; ++j) {
            if (i != 0 || j != 0) {
                visit(i, j);
            }
        }
    }
}

int BlendChannel(int background, std::int32_t target, std::int32_t intensity)
{
    // Exact for every value whose 32-bit computation does not overflow; kept to the low 8 bits.
    const std::int64_t value = background + (std::int64_t{target} - background) * intensity / 100;
    return static_cast<int>(value & 0xFF);
}

// The glow's target colour, read once per spark rather than after every pixel call.
struct GlowTarget {
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
};

GlowTarget CurrentGlowTarget() { return {g_settings.colorRed, g_settings.colorGreen, g_settings.colorBlue}; }

void BlendPixel(PixelSurface& hdc, Spark& spark, const GlowTarget& target, std::int32_t intensity, std::int32_t dx,
                std::int32_t dy)
{
    const int px = spark.x + dx;
    const int py = spark.y + dy;
    const ColorRef background = hdc.GetPixel(px, py);
    spark.savedGlow.push_back(background);
    hdc.SetPixel(px, py,
                 MakeColor(BlendChannel(RedOf(background), target.red, intensity),
                           BlendChannel(GreenOf(background), target.green, intensity),
                           BlendChannel(BlueOf(background), target.blue, intensity)));
}

PixelRect AroundPoint(std::int32_t x, std::int32_t y, std::int32_t reach)
{
    return {x - reach, y - reach, x + reach + 1, y + reach + 1};
}

bool IsOnScreen(const Spark& spark, std::int32_t width, std::int32_t height)
{
    return spark.x >= 0 && spark.x < width && spark.y >= 0 && spark.y < height;
}

// The areas this frame may touch: the last frame's image of every painted spark, and the new
// point of every spark that may be painted, each with its glow. Kept between frames so that a
// frame does not allocate; guarded by g_engineLock like the list.
std::span<const PixelRect> FrameAreas(std::int32_t width, std::int32_t height)
{
    static std::vector<PixelRect> areas;
    areas.clear();
    for (const Spark& spark : g_sparks) {
        if (!spark.hidden) {
            const std::int32_t reach = spark.savedGlow.empty() ? 0 : GlowReach(spark.radius);
            areas.push_back(AroundPoint(spark.prevX, spark.prevY, reach));
        }
        if (spark.ticksLeft > 0 && IsOnScreen(spark, width, height) &&
            (spark.x != spark.prevX || spark.y != spark.prevY)) {
            const std::int32_t reach = spark.extinguished ? 0 : std::max(GlowReach(spark.radius), 0);
            areas.push_back(AroundPoint(spark.x, spark.y, reach));
        }
    }
    return areas;
}

} // namespace

void BlendGlowPixel(PixelSurface& hdc, Spark& spark, std::int32_t intensity, std::int32_t dx, std::int32_t dy)
{
    BlendPixel(hdc, spark, CurrentGlowTarget(), intensity, dx, dy);
}

void DrawGlow(PixelSurface& hdc, Spark& spark)
{
    const std::int32_t r = spark.radius;
    if (r <= 0) {
        return;
    }
    const std::int32_t reach = GlowReach(r);
    // One allocation for the glow's pixels instead of a growth per doubling.
    spark.savedGlow.reserve(static_cast<std::size_t>(2 * reach * (reach + 1)));
    const GlowTarget target = CurrentGlowTarget();
    // The quotient is taken before the product, as integers; the product wraps like the 32-bit
    // arithmetic it stands for.
    const std::int32_t step = spark.brightness / r;
    ForEachGlowPoint(r, [&](std::int32_t i, std::int32_t j) {
        const std::int32_t d = std::abs(i) + std::abs(j);
        const auto intensity = static_cast<std::int32_t>(std::int64_t{step} * (r - d + 1));
        BlendPixel(hdc, spark, target, intensity, i, j);
    });
}

void RestoreGlow(PixelSurface& hdc, Spark& spark)
{
    if (spark.savedGlow.empty()) {
        return;
    }
    std::size_t k = 0;
    ForEachGlowPoint(spark.radius, [&](std::int32_t i, std::int32_t j) {
        hdc.SetPixel(spark.prevX + i, spark.prevY + j, spark.savedGlow[k++]);
    });
    spark.savedGlow.clear();
}

void DrawSparks(PixelSurface& hdc)
{
    const ColorRef sparkColor = g_settings.sparkColor;
    const std::int32_t width = g_screenWidth;
    const std::int32_t height = g_screenHeight;
    if (hdc.Batches()) {
        hdc.Prepare(FrameAreas(width, height));
    }

    for (Spark& spark : g_sparks) {
        if (spark.hidden) {
            continue;
        }
        if (hdc.GetPixel(spark.prevX, spark.prevY) == sparkColor) {
            RestoreGlow(hdc, spark);
            hdc.SetPixel(spark.prevX, spark.prevY, spark.underColor);
        } else {
            // Something repainted the point: what was saved no longer belongs there.
            spark.savedGlow.clear();
        }
    }

    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        Spark& spark = *it;
        if (spark.ticksLeft <= 0) {
            continue;
        }
        if (!IsOnScreen(spark, width, height)) {
            spark.hidden = true;
            continue;
        }
        if (spark.x == spark.prevX && spark.y == spark.prevY) {
            spark.hidden = true;
            continue;
        }
        const ColorRef under = hdc.GetPixel(spark.x, spark.y);
        if (under == sparkColor) {
            spark.hidden = true;
            continue;
        }
        spark.underColor = under;
        hdc.SetPixel(spark.x, spark.y, sparkColor);
        spark.hidden = false;
        if (!spark.extinguished) {
            DrawGlow(hdc, spark);
        }
    }
    hdc.Flush();
}

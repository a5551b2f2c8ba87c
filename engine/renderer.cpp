#include "renderer.h"

#include <algorithm>
#include <vector>

#include "settings.h"
#include "spark_look.h"

namespace {

template <typename Screen>
void BlendPixel(Screen& screen, Spark& spark, const GlowTarget& target, std::int32_t intensity, std::int32_t dx,
                std::int32_t dy)
{
    const int px = spark.x + dx;
    const int py = spark.y + dy;
    const ColorRef background = screen.GetPixel(px, py);
    spark.savedGlow.push_back(background);
    screen.SetPixel(px, py, Blend(background, target, intensity));
}

template <typename Screen>
void DrawGlow(Screen& screen, Spark& spark, const GlowTarget& glow)
{
    const std::int32_t reach = PaintReach(spark);
    if (reach == 0) {
        return;
    }
    // One allocation for the glow's pixels instead of a growth per doubling, as large as the
    // widest glow the settings give, so that storage handed on to later sparks fits them too.
    const std::int32_t widest = std::max(reach, GlowReach(g_settings.radiusMax));
    spark.savedGlow.reserve(static_cast<std::size_t>(2 * widest * (widest + 1)));
    spark.paintedGlow = glow;
    ForEachGlowOf(spark, reach, [&](std::int32_t i, std::int32_t j, std::int32_t intensity) {
        BlendPixel(screen, spark, spark.paintedGlow, intensity, i, j);
    });
}

// Each saved pixel goes back only where the screen still shows what this spark painted there: a
// pixel another window has repainted since keeps its new colour. With nobody else painting, each
// spark finds its own pixels on top, since sparks are taken off in the reverse order of painting.
template <typename Screen>
void RestoreGlow(Screen& screen, Spark& spark)
{
    if (spark.savedGlow.empty()) {
        return;
    }
    std::size_t k = 0;
    ForEachGlowOf(spark, UndoReach(spark), [&](std::int32_t i, std::int32_t j, std::int32_t intensity) {
        const ColorRef saved = spark.savedGlow[k++];
        const int px = spark.prevX + i;
        const int py = spark.prevY + j;
        // A glow point that could not be read was not painted, and nothing goes back there.
        if (saved != kInvalidColor && screen.GetPixel(px, py) == Blend(saved, spark.paintedGlow, intensity)) {
            screen.SetPixel(px, py, saved);
        }
    });
    spark.savedGlow.clear();
}

// The undo half of a frame: every painted spark, first to last, taken off the screen.
template <typename Screen>
void UndoFrame(Screen& screen)
{
    for (Spark& spark : g_sparks) {
        if (spark.hidden) {
            continue;
        }
        const bool centreIsOurs = screen.GetPixel(spark.prevX, spark.prevY) == spark.paintedColor;
        RestoreGlow(screen, spark);
        if (centreIsOurs) {
            screen.SetPixel(spark.prevX, spark.prevY, spark.underColor);
        }
    }
}

template <typename Screen>
void Undo(Screen& screen)
{
    UndoFrame(screen);
    for (Spark& spark : g_sparks) {
        spark.hidden = true;
    }
}

template <typename Screen>
void Paint(Screen& screen, const FramePlan& plan)
{
    const SparkLook look = CurrentLook();
    const ColorRef sparkColor = look.centre;

    UndoFrame(screen);

    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        Spark& spark = *it;
        const PaintTest test = TestBeforePainting(spark, plan.bounds.right, plan.bounds.bottom);
        if (test == PaintTest::Skip) {
            continue;
        }
        if (test == PaintTest::Hide) {
            spark.hidden = true;
            continue;
        }
        const ColorRef under = screen.GetPixel(spark.x, spark.y);
        // A point that cannot be read is not painted: what would go back there is not known.
        if (under == sparkColor || under == kInvalidColor) {
            spark.hidden = true;
            continue;
        }
        spark.underColor = under;
        screen.SetPixel(spark.x, spark.y, sparkColor);
        spark.paintedColor = sparkColor;
        spark.hidden = false;
        DrawGlow(screen, spark, look.glow);
    }
}

} // namespace

void PaintSparks(PixelAreas& screen, const FramePlan& plan) { Paint(screen, plan); }
void PaintSparks(PixelSurface& screen, const FramePlan& plan) { Paint(screen, plan); }
void UndoSparks(PixelAreas& screen) { Undo(screen); }
void UndoSparks(PixelSurface& screen) { Undo(screen); }

void TakeRepaintedAsBackground(std::span<const RepaintedPoint> repainted, FrameScratch& frame)
{
    if (repainted.empty()) {
        return;
    }
    std::vector<RepaintedPoint>& sorted = frame.repainted;
    const auto before = [](const RepaintedPoint& a, const RepaintedPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    sorted.assign(repainted.begin(), repainted.end());
    std::sort(sorted.begin(), sorted.end(), before);
    const auto take = [&](int x, int y, ColorRef& saved) {
        const RepaintedPoint key{x, y, 0};
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), key, before);
        if (found != sorted.end() && found->x == x && found->y == y) {
            saved = found->color;
        }
    };
    for (Spark& spark : g_sparks) {
        if (spark.hidden) {
            continue;
        }
        take(spark.x, spark.y, spark.underColor);
        std::size_t k = 0;
        ForEachGlowPoint(UndoReach(spark),
                         [&](std::int32_t i, std::int32_t j) { take(spark.x + i, spark.y + j, spark.savedGlow[k++]); });
    }
}

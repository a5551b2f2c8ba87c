#include "renderer.h"

#include <algorithm>
#include <vector>

#include "settings.h"
#include "spark_look.h"

namespace {

void BlendPixel(PixelSurface& screen, Spark& spark, const GlowTarget& target, std::int32_t intensity, std::int32_t dx,
                std::int32_t dy)
{
    const int px = spark.x + dx;
    const int py = spark.y + dy;
    const ColorRef background = screen.GetPixel(px, py);
    spark.savedGlow.push_back(background);
    screen.SetPixel(px, py, Blend(background, target, intensity));
}

void DrawGlow(PixelSurface& screen, Spark& spark, const GlowTarget& glow)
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
void RestoreGlow(PixelSurface& screen, Spark& spark)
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
void UndoFrame(PixelSurface& screen)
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

// Points another program painted while the frame was at work on them were left as it painted
// them. Each becomes the background of the sparks painted there in this frame, centre and glow:
// the next undo then finds none of them on top, or puts back just what the program painted.
void TakeRepaintedAsBackground(std::span<const RepaintedPoint> repainted, std::vector<RepaintedPoint>& sorted)
{
    if (repainted.empty()) {
        return;
    }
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

} // namespace

void HideSparks(PixelSurface& screen, FrameScratch& frame)
{
    // Between frames a spark's last image is at (x, y), where the undo looks for it at
    // (prevX, prevY); the next motion step sets both anew.
    for (Spark& spark : g_sparks) {
        if (!spark.hidden) {
            spark.prevX = spark.x;
            spark.prevY = spark.y;
        }
    }
    PlanFrame(frame.plan, false);
    screen.Prepare(frame.plan.areas);
    UndoFrame(screen);
    for (Spark& spark : g_sparks) {
        spark.hidden = true;
    }
    screen.Flush();
}

void DrawSparks(PixelSurface& screen, FrameScratch& frame)
{
    PlanFrame(frame.plan, true);
    const PixelRect& bounds = frame.plan.bounds;
    const SparkLook look = CurrentLook();
    const ColorRef sparkColor = look.centre;
    screen.Prepare(frame.plan.areas);

    UndoFrame(screen);

    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        Spark& spark = *it;
        const PaintTest test = TestBeforePainting(spark, bounds.right, bounds.bottom);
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
    TakeRepaintedAsBackground(screen.Flush(), frame.repainted);
}

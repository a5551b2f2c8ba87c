#include "renderer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "layer_image.h"
#include "settings.h"

std::atomic<ScreenSize> g_screenSize{};
static_assert(std::atomic<ScreenSize>::is_always_lock_free, "a frame reads the size without waiting");

namespace {

std::int32_t GlowReach(std::int32_t radius) { return std::clamp(radius, 0, kMaxGlowRadius); }

// How far from its centre a spark touches the screen when it is painted now, and when the last
// frame's image of it is taken off. The frame's areas and its drawing both take them from here.
std::int32_t PaintReach(const Spark& spark) { return spark.extinguished ? 0 : GlowReach(spark.radius); }
std::int32_t UndoReach(const Spark& spark) { return spark.savedGlow.empty() ? 0 : GlowReach(spark.radius); }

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

int BlendChannel(int background, std::int32_t target, std::int32_t intensity)
{
    // Exact for every value whose 32-bit computation does not overflow; kept to the low 8 bits.
    const std::int64_t value = background + (std::int64_t{target} - background) * intensity / 100;
    return static_cast<int>(value & 0xFF);
}

ColorRef Blend(ColorRef background, const GlowTarget& target, std::int32_t intensity)
{
    return MakeColor(BlendChannel(RedOf(background), target.red, intensity),
                     BlendChannel(GreenOf(background), target.green, intensity),
                     BlendChannel(BlueOf(background), target.blue, intensity));
}

// The glow's target colour, read once per spark rather than after every pixel call.
GlowTarget CurrentGlowTarget() { return {g_settings.colorRed, g_settings.colorGreen, g_settings.colorBlue}; }

// The quotient is taken before the product, as integers; the product wraps like the 32-bit
// arithmetic it stands for.
std::int32_t GlowStep(const Spark& spark) { return spark.brightness / spark.radius; }

std::int32_t GlowIntensity(std::int32_t step, std::int32_t radius, std::int32_t i, std::int32_t j)
{
    const std::int32_t d = std::abs(i) + std::abs(j);
    return static_cast<std::int32_t>(std::int64_t{step} * (radius - d + 1));
}

// How a spark looks: its centre in the spark colour, and each point of its glow out to `reach`,
// in ForEachGlowPoint's order, blended towards the glow colour by the intensity it is visited with
// (Blend on the screen, the same "over" on the layer). The screen's drawing, the restore of what
// it drew and the layer's picture all take the glow from here, and the frame's footprint its
// reach from PaintReach and UndoReach.
template <typename Visit>
void ForEachGlowOf(const Spark& spark, std::int32_t reach, Visit visit)
{
    const std::int32_t step = GlowStep(spark);
    ForEachGlowPoint(reach,
                     [&](std::int32_t i, std::int32_t j) { visit(i, j, GlowIntensity(step, spark.radius, i, j)); });
}

void BlendPixel(PixelSurface& screen, Spark& spark, const GlowTarget& target, std::int32_t intensity, std::int32_t dx,
                std::int32_t dy)
{
    const int px = spark.x + dx;
    const int py = spark.y + dy;
    const ColorRef background = screen.GetPixel(px, py);
    spark.savedGlow.push_back(background);
    screen.SetPixel(px, py, Blend(background, target, intensity));
}

PixelRect AroundPoint(std::int32_t x, std::int32_t y, std::int32_t reach)
{
    return {x - reach, y - reach, x + reach + 1, y + reach + 1};
}

// What the paint step does with a spark before it looks at the screen. The tests run in this
// order, and none of them reads a pixel.
enum class PaintTest { Skip, Hide, Look };

PaintTest TestBeforePainting(const Spark& spark, std::int32_t width, std::int32_t height)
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

// The areas of a footprint for the screen's copies and the layer's tiles: the square around each
// diamond, which costs less work in memory than a rectangle for each of its rows
// (docs/MEASUREMENTS.md).
void AddAreas(std::span<const GlowDiamond> diamonds, std::vector<PixelRect>& areas)
{
    for (const GlowDiamond& d : diamonds) {
        areas.push_back(AroundPoint(d.x, d.y, d.reach));
    }
}

std::span<const PixelRect> FrameAreas(FrameScratch& frame, bool painting)
{
    PlanFrame(frame.footprint, painting);
    frame.areas.clear();
    AddAreas(frame.footprint.undone, frame.areas);
    AddAreas(frame.footprint.painted, frame.areas);
    return frame.areas;
}

void DrawGlow(PixelSurface& screen, Spark& spark)
{
    const std::int32_t reach = PaintReach(spark);
    if (reach == 0) {
        return;
    }
    // One allocation for the glow's pixels instead of a growth per doubling, as large as the
    // widest glow the settings give, so that storage handed on to later sparks fits them too.
    const std::int32_t widest = std::max(reach, GlowReach(g_settings.radiusMax));
    spark.savedGlow.reserve(static_cast<std::size_t>(2 * widest * (widest + 1)));
    spark.paintedGlow = CurrentGlowTarget();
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

void PlanFrame(FrameFootprint& footprint, bool painting)
{
    const auto [width, height] = g_screenSize.load();
    footprint.undone.clear();
    footprint.painted.clear();
    for (const Spark& spark : g_sparks) {
        if (!spark.hidden) {
            footprint.undone.push_back({spark.prevX, spark.prevY, UndoReach(spark)});
        }
        if (painting && TestBeforePainting(spark, width, height) == PaintTest::Look) {
            footprint.painted.push_back({spark.x, spark.y, PaintReach(spark)});
        }
    }
}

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
    screen.Prepare(FrameAreas(frame, false));
    UndoFrame(screen);
    for (Spark& spark : g_sparks) {
        spark.hidden = true;
    }
    screen.Flush();
}

void DrawSparks(PixelSurface& screen, FrameScratch& frame)
{
    const ColorRef sparkColor = g_settings.sparkColor;
    const auto [width, height] = g_screenSize.load();
    screen.Prepare(FrameAreas(frame, true));

    UndoFrame(screen);

    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        Spark& spark = *it;
        const PaintTest test = TestBeforePainting(spark, width, height);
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
        DrawGlow(screen, spark);
    }
    TakeRepaintedAsBackground(screen.Flush(), frame.repainted);
}

namespace {

// A layer's coverage and colour are fractions and bytes: an intensity outside 0-100 or a channel
// outside 0-255 is taken at the nearest end.
float Coverage(std::int32_t intensity) { return static_cast<float>(std::clamp(intensity, 0, 100)) / 100.0f; }
float Channel(std::int32_t value) { return static_cast<float>(std::clamp(value, 0, 255)); }

std::uint32_t Byte(float value) { return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

} // namespace

void ComposeSparks(LayerImage& image, TilePlanner& planner, FrameScratch& frame)
{
    const ColorRef sparkColor = g_settings.sparkColor;
    const auto [width, height] = g_screenSize.load();

    PlanFrame(frame.footprint, true);
    frame.areas.clear();
    AddAreas(frame.footprint.painted, frame.areas);
    // A tile costs a window's update; a drag's line of sparks is cut into tiles near it.
    const std::span<const PixelRect> tiles = planner.PlanTiles(frame.areas, PixelRect{0, 0, width, height});
    image.tiles.resize(tiles.size());
    if (tiles.empty()) {
        return;
    }

    // Every point starts clear. While the sparks are composed, a point they touch holds the place
    // of its colour in `touched`, counted from 1, and gets its value at the end: the sparks touch
    // few of the tiles' points. The tile of the last point found is tried first.
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        image.tiles[k].bounds = tiles[k];
        image.tiles[k].pixels.assign(static_cast<std::size_t>(tiles[k].Size()), 0);
    }
    std::vector<LayerPoint>& touched = frame.touched;
    std::vector<std::uint32_t*>& places = frame.places;
    touched.clear();
    places.clear();
    std::size_t lastTile = 0;
    const auto at = [&](int x, int y) -> LayerPoint* {
        for (std::size_t n = 0; n < tiles.size(); ++n) {
            const std::size_t k = (lastTile + n) % tiles.size();
            const PixelRect& tile = tiles[k];
            if (tile.Contains(x, y)) {
                lastTile = k;
                std::uint32_t& place =
                    image.tiles[k].pixels[static_cast<std::size_t>((y - tile.top) * tile.Width() + (x - tile.left))];
                if (place == 0) {
                    touched.emplace_back();
                    places.push_back(&place);
                    place = static_cast<std::uint32_t>(touched.size());
                }
                return &touched[place - 1];
            }
        }
        return nullptr;
    };

    // Every glow blend b + (t - b) * i / 100 is the layer's "over" with coverage i / 100: the
    // same sparks in the same order give the screen's colours, to rounding, over any background.
    const GlowTarget target = CurrentGlowTarget();
    const float glow[3] = {Channel(target.red), Channel(target.green), Channel(target.blue)};
    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        const Spark& spark = *it;
        if (TestBeforePainting(spark, width, height) != PaintTest::Look) {
            continue;
        }
        LayerPoint& centre = *at(spark.x, spark.y);
        centre = {static_cast<float>(RedOf(sparkColor)), static_cast<float>(GreenOf(sparkColor)),
                  static_cast<float>(BlueOf(sparkColor)), 0.0f};
        const std::int32_t reach = PaintReach(spark);
        if (reach == 0) {
            continue;
        }
        ForEachGlowOf(spark, reach, [&](std::int32_t i, std::int32_t j, std::int32_t intensity) {
            LayerPoint* point = at(spark.x + i, spark.y + j);
            if (point == nullptr) {
                return;
            }
            const float a = Coverage(intensity);
            point->red = point->red * (1.0f - a) + glow[0] * a;
            point->green = point->green * (1.0f - a) + glow[1] * a;
            point->blue = point->blue * (1.0f - a) + glow[2] * a;
            point->through *= 1.0f - a;
        });
    }

    for (std::size_t n = 0; n < touched.size(); ++n) {
        const LayerPoint& p = touched[n];
        const std::uint32_t alpha = Byte(255.0f * (1.0f - p.through));
        const auto premultiplied = [alpha](float c) { return std::min(Byte(c), alpha); };
        *places[n] = alpha << 24 | premultiplied(p.red) << 16 | premultiplied(p.green) << 8 | premultiplied(p.blue);
    }
}

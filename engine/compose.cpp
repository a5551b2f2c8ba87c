/*
 * Composes a frame's sparks into premultiplied tile pixels without reading the screen.
 * ComposeSparks clears the tiles, blends each visible spark into float points found through `at`,
 * then turns those points into bytes in one last pass. Until that pass a touched pixel holds an
 * index, not a colour, so the tiles must not be shown or resized in between.
 */
#include "compose.h"

#include <algorithm>

#include "spark.h"
#include "spark_look.h"

namespace {

// Adding 0.5 before the cast rounds to nearest, and clamping first keeps the result within a byte:
// 127.5 gives 128, and 255 stays 255.
std::uint32_t Byte(float value) { return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

} // namespace

void ComposeSparks(LayerImage& image, FrameScratch& frame)
{
    const PixelRect& bounds = frame.plan.bounds;
    std::vector<LayerTile>& tiles = image.tiles;
    if (tiles.empty()) {
        return;
    }

    // Every point starts clear. While the sparks are composed, a point they touch holds the place
    // of its colour in `touched`, counted from 1, and gets its value at the end: the sparks touch
    // few of the tiles' points. The tile of the last point found is tried first.
    for (LayerTile& tile : tiles) {
        tile.pixels.assign(static_cast<std::size_t>(tile.bounds.Size()), 0);
    }
    std::vector<LayerPoint>& touched = frame.touched;
    std::vector<std::uint32_t*>& places = frame.places;
    touched.clear();
    places.clear();
    std::size_t lastTile = 0;
    // The pointer is good only until the next call, since a new point can make `touched`
    // reallocate; a point outside the tiles gives null.
    const auto at = [&](int x, int y) -> LayerPoint* {
        for (std::size_t n = 0; n < tiles.size(); ++n) {
            const std::size_t k = (lastTile + n) % tiles.size();
            const PixelRect& tile = tiles[k].bounds;
            if (tile.Contains(x, y)) {
                lastTile = k;
                std::uint32_t& place =
                    tiles[k].pixels[static_cast<std::size_t>((y - tile.top) * tile.Width() + (x - tile.left))];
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

    const SparkLook look = CurrentLook();
    const float glow[3] = {Channel(look.glow.red), Channel(look.glow.green), Channel(look.glow.blue)};
    // From the last spark to the first, so that where sparks overlap, the earlier one in the list
    // ends on top.
    for (auto it = g_sparks.rbegin(); it != g_sparks.rend(); ++it) {
        const Spark& spark = *it;
        if (TestBeforePainting(spark, bounds.right, bounds.bottom) != PaintTest::Look) {
            continue;
        }
        LayerPoint& centre = *at(spark.x, spark.y);
        // A `through` of 0 makes the centre opaque, replacing any glow already laid there.
        centre = {static_cast<float>(RedOf(look.centre)), static_cast<float>(GreenOf(look.centre)),
                  static_cast<float>(BlueOf(look.centre)), 0.0f};
        const std::int32_t reach = PaintReach(spark);
        if (reach == 0) {
            continue;
        }
        ForEachGlowOf(spark, reach, [&](std::int32_t i, std::int32_t j, std::int32_t intensity) {
            LayerPoint* point = at(spark.x + i, spark.y + j);
            if (point == nullptr) {
                return;
            }
            // On a clear point, two glows with `a` at 0.5 bring `through` to 0.5 and then 0.25,
            // which ends as alpha 191.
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
        // A premultiplied channel must not exceed its alpha, which separate rounding could
        // otherwise let happen.
        const auto premultiplied = [alpha](float c) { return std::min(Byte(c), alpha); };
        *places[n] = alpha << 24 | premultiplied(p.red) << 16 | premultiplied(p.green) << 8 | premultiplied(p.blue);
    }
}

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine_fixture.h"
#include "layer_sink.h"
#include "motion.h"
#include "test_platform.h"

namespace {

class LayerTest : public EngineTest {
protected:
    static int ChannelGap(ColorRef a, ColorRef b)
    {
        return std::max(
            {std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)), std::abs(BlueOf(a) - BlueOf(b))});
    }

    static std::uint32_t PointOf(const LayerTile& tile, int x, int y)
    {
        return tile
            .pixels[static_cast<std::size_t>((y - tile.bounds.top) * tile.bounds.Width() + (x - tile.bounds.left))];
    }

    // Shown on a layer whose tiles cost the given call, joined as the layer joins them.
    void Compose(LayerImage& image, const CallCost& tileCost)
    {
        RecordingLayer layer;
        LayerSink sink(layer, tileCost);
        ShowFrame(sink, frame_);
        image = layer.Get().showing;
    }

    // Tiles at a cost of a call, joined as the layer joins them; one tile for everything.
    static constexpr CallCost TileCost(std::int64_t call) { return {call, JoinBy::HeldPoints}; }
    static constexpr CallCost kOneTile{std::int64_t{1} << 40, JoinBy::HeldPoints};
};

// The same sparks painted onto a screen and composed on a layer over it look the same, over
// random pictures, settings and bursts, frame after frame, in one tile or in many: within 2 in
// each channel, or 3 where so many glows overlap that the screen's blends, each rounded down on
// its own, drift further.
TEST_F(LayerTest, ComposedSparksMatchThePaintedOnesOverAnyPicture)
{
    constexpr std::int32_t kW = 48;
    constexpr std::int32_t kH = 40;
    g_screenSize = {kW, kH};
    int framesCompared = 0;
    int ownColourFrames = 0;
    std::int64_t pointsCompared = 0;
    std::int64_t pointsBeyondTwo = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        const auto between = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        LoadDefaults();
        g_settings.radiusMin = between(0, 4);
        g_settings.radiusMax = g_settings.radiusMin + between(0, 3);
        g_settings.brightnessMin = between(0, 60);
        g_settings.brightnessMax = g_settings.brightnessMin + between(0, 40); // intensities up to 100
        g_settings.colorRed = between(0, 255);
        g_settings.colorGreen = between(0, 255);
        g_settings.colorBlue = between(0, 255);
        g_settings.sparkColor = static_cast<ColorRef>(rng() & 0xFFFFFF);
        MemorySurface picture(kW, kH);
        for (ColorRef& c : picture.Pixels()) {
            c = static_cast<ColorRef>(rng() & 0xFFFFFF);
        }
        g_sparks.clear();
        SeedRandom(seed);
        for (int burst = 0; burst < 3; ++burst) {
            g_cursor = {between(-4, kW + 4), between(-4, kH + 4), 0};
            SpawnSparks(burst == 0 ? "MouseClick" : "MouseMove");
        }
        for (int frame = 0; frame < 60 && !g_sparks.empty(); ++frame) {
            StepSparks();
            LayerImage image;
            const std::vector<Spark> stepped = g_sparks;
            const CallCost tileCost[] = {TileCost(0), TileCost(64), kOneTile};
            Compose(image, tileCost[seed % 3]);
            ASSERT_TRUE(std::equal(stepped.begin(), stepped.end(), g_sparks.begin(), g_sparks.end(),
                                   [](const Spark& a, const Spark& b) { return AllFields(a) == AllFields(b); }))
                << "composing changed a spark";

            // The same sparks on a clean copy of the picture, none of them painted before.
            MemorySurface painted = picture;
            std::vector<Spark> fresh = g_sparks;
            for (Spark& s : fresh) {
                s.hidden = true;
                s.savedGlow.clear();
            }
            std::swap(g_sparks, fresh);
            FramePlan plan;
            PlanFrame(plan, true);
            DrawSparks(painted, frame_);
            std::swap(g_sparks, fresh);
            // A spark whose point already shows the spark colour is left out on the screen only:
            // fewer are shown than the frame set out to paint.
            const auto drawn = std::count_if(fresh.begin(), fresh.end(), [](const Spark& s) { return !s.hidden; });
            const bool ownColour = static_cast<std::size_t>(drawn) < plan.footprint.painted.size();
            if (ownColour) {
                ++ownColourFrames;
            } else {
                ++framesCompared;
                for (int y = 0; y < kH; ++y) {
                    for (int x = 0; x < kW; ++x) {
                        const ColorRef shown = ComposedOver(image, x, y, picture.GetPixel(x, y));
                        const int gap = ChannelGap(shown, painted.GetPixel(x, y));
                        ++pointsCompared;
                        pointsBeyondTwo += gap > 2 ? 1 : 0;
                        ASSERT_LE(gap, 3) << "seed " << seed << " frame " << frame << " at (" << x << ", " << y << ")";
                    }
                }
            }
            RemoveExpiredSparks();
        }
    }
    EXPECT_GT(framesCompared, 1000);
    EXPECT_LE(pointsBeyondTwo * 100000, pointsCompared) << pointsBeyondTwo << " points 3 apart";
    std::printf("frames compared %d (left out for a point of the spark colour %d), points %lld, 3 apart %lld\n",
                framesCompared, ownColourFrames, static_cast<long long>(pointsCompared),
                static_cast<long long>(pointsBeyondTwo));
}

// Where the layer departs from the screen on purpose, and what it covers, for one spark.
TEST_F(LayerTest, TheLayerCoversOnlyShownSparksAndTakesValuesWithinTheirRanges)
{
    const ColorRef kSparkColor = MakeColor(250, 240, 200);
    struct Case {
        const char* what;
        Spark spark;
        std::int32_t red; // the glow's red channel, as set
        PixelRect bounds;
        std::uint32_t centre;
        std::uint32_t right; // the glow point right of the centre, when there is one
    };
    const auto glowing = [](std::int32_t x, std::int32_t y, std::int32_t brightness) {
        return MovedSpark(x, y, x - 1, y, 1, brightness);
    };
    Spark resting = glowing(5, 5, 50);
    resting.prevX = 5;
    Spark expired = glowing(5, 5, 50);
    expired.ticksLeft = 0;
    Spark dark = glowing(5, 5, 50);
    dark.extinguished = true;
    const std::uint32_t opaque = 0xFF000000 | 250u << 16 | 240u << 8 | 200u;
    const Case cases[] = {
        {"half lit", glowing(5, 5, 50), 200, {4, 4, 7, 7}, opaque, 0x80u << 24 | 100u << 16},
        {"too bright: opaque", glowing(5, 5, 400), 200, {4, 4, 7, 7}, opaque, 0xFFu << 24 | 200u << 16},
        {"negative: clear", glowing(5, 5, -50), 200, {4, 4, 7, 7}, opaque, 0},
        {"red beyond 255", glowing(5, 5, 100), 900, {4, 4, 7, 7}, opaque, 0xFFu << 24 | 255u << 16},
        {"at the corner: clipped", glowing(0, 0, 50), 200, {0, 0, 2, 2}, opaque, 0x80u << 24 | 100u << 16},
        {"extinguished: centre only", dark, 200, {5, 5, 6, 6}, opaque, 0},
        {"resting: none", resting, 200, {}, 0, 0},
        {"expired: none", expired, 200, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_settings.sparkColor = kSparkColor;
        g_settings.colorRed = c.red;
        g_settings.colorGreen = 0;
        g_settings.colorBlue = 0;
        g_sparks = {c.spark};
        LayerImage image;
        Compose(image, kOneTile);
        if (c.bounds.Empty()) {
            EXPECT_TRUE(image.tiles.empty());
            continue;
        }
        ASSERT_EQ(image.tiles.size(), 1u);
        const LayerTile& tile = image.tiles[0];
        ASSERT_EQ(tile.bounds, c.bounds);
        ASSERT_EQ(tile.pixels.size(), static_cast<std::size_t>(c.bounds.Size()));
        EXPECT_EQ(PointOf(tile, c.spark.x, c.spark.y), c.centre);
        if (c.bounds.Contains(c.spark.x + 1, c.spark.y)) {
            EXPECT_EQ(PointOf(tile, c.spark.x + 1, c.spark.y), c.right);
        }
    }
}

// The screen leaves out a spark whose point already shows its colour; the layer reads nothing
// and shows it, glow and all.
TEST_F(LayerTest, ASparkOverItsOwnColourIsShown)
{
    g_settings.colorRed = 200;
    MemorySurface screen(kWidth, kHeight, g_settings.sparkColor);
    g_sparks = {MovedSpark(5, 5, 4, 5, 1, 50)};
    DrawSparks(screen, frame_);
    ASSERT_TRUE(g_sparks[0].hidden) << "the screen shows it after all";

    LayerImage image;
    Compose(image, kOneTile);
    ASSERT_EQ(image.tiles.size(), 1u);
    EXPECT_EQ(image.tiles[0].bounds, (PixelRect{4, 4, 7, 7}));
    EXPECT_EQ(PointOf(image.tiles[0], 5, 5) >> 24, 0xFFu);
    EXPECT_EQ(PointOf(image.tiles[0], 6, 5) >> 24, 0x80u);
}

// Sparks far apart get tiles of their own when a tile costs less than the points between them,
// and share one otherwise; where their glows overlap they always share one.
TEST_F(LayerTest, TilesFollowTheSparksAtTheCostOfATile)
{
    struct Case {
        const char* what;
        std::vector<Spark> sparks;
        std::int64_t tileCall;
        std::vector<PixelRect> tiles;
    };
    const Case cases[] = {
        {"far apart, tiles cheap",
         {MovedSpark(2, 2, 1, 2, 1, 50), MovedSpark(13, 9, 12, 9, 1, 50)},
         16,
         {{1, 1, 4, 4}, {12, 8, 15, 11}}},
        {"far apart, tiles dear",
         {MovedSpark(2, 2, 1, 2, 1, 50), MovedSpark(13, 9, 12, 9, 1, 50)},
         1000,
         {{1, 1, 15, 11}}},
        {"glows overlapping", {MovedSpark(5, 5, 4, 5, 1, 50), MovedSpark(7, 5, 6, 5, 1, 50)}, 0, {{4, 4, 9, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_sparks = c.sparks;
        LayerImage image;
        Compose(image, TileCost(c.tileCall));
        std::vector<PixelRect> tiles;
        for (const LayerTile& tile : image.tiles) {
            tiles.push_back(tile.bounds);
            EXPECT_EQ(tile.pixels.size(), static_cast<std::size_t>(tile.bounds.Size()));
        }
        EXPECT_EQ(tiles, c.tiles);
    }
}

} // namespace

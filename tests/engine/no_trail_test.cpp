#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine_fixture.h"
#include "workers.h"

namespace {

constexpr std::int32_t kSceneWidth = 40;
constexpr std::int32_t kSceneHeight = 30;
constexpr int kEmitTicks = 24;
// Lit and dark phases of at most 40 ticks each: every spark has expired well before this.
constexpr int kDrainTicks = 200;

class NoTrailTest : public EngineTest {
protected:
    using Rng = std::mt19937;

    static int Between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    static bool OneIn(Rng& rng, int n) { return Between(rng, 1, n) == 1; }

    // Sane in size, otherwise anything: reversed and negative bounds included.
    static SparkSettings RandomSettings(Rng& rng)
    {
        SparkSettings s{};
        s.clickEnabled = true;
        s.moveEnabled = true;
        s.refreshRate = 60;
        s.cursorSensitivity = 2;
        s.clickCount = Between(rng, -2, 20);
        s.moveCount = Between(rng, -2, 20);
        for (std::int32_t* ticks : {&s.clickLightMin, &s.clickLightMax, &s.clickFadeMin, &s.clickFadeMax,
                                    &s.moveLightMin, &s.moveLightMax, &s.moveFadeMin, &s.moveFadeMax}) {
            *ticks = Between(rng, -5, 40);
        }
        // Slow scenes crowd the sparks together, so that they cover each other often.
        const int fastest = OneIn(rng, 2) ? 10 : 2;
        for (std::int32_t* speed : {&s.clickSpeedMin, &s.clickSpeedMax, &s.moveSpeedMin, &s.moveSpeedMax}) {
            *speed = Between(rng, -fastest, fastest);
        }
        for (std::int32_t* angle : {&s.clickAngleMin, &s.clickAngleMax, &s.moveAngleMin, &s.moveAngleMax}) {
            *angle = Between(rng, -400, 400);
        }
        s.brightnessMin = Between(rng, -200, 200);
        s.brightnessMax = Between(rng, -200, 200);
        s.radiusMin = Between(rng, -2, 6);
        s.radiusMax = Between(rng, -2, 6);
        s.gravity = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
        s.colorRed = Between(rng, 0, 255);
        s.colorGreen = Between(rng, 0, 255);
        s.colorBlue = Between(rng, 0, 255);
        s.sparkColor = MakeColor(s.colorRed, s.colorGreen, s.colorBlue);
        return s;
    }

    static ColorRef RandomColor(Rng& rng) { return static_cast<ColorRef>(rng() & 0x00FFFFFF); }

    // Noise, a few colours, or one colour, each of them sometimes holding the spark colour.
    static void PaintBackground(Rng& rng, MemorySurface& picture, ColorRef sparkColor)
    {
        const ColorRef palette[] = {RandomColor(rng), RandomColor(rng), sparkColor};
        const int kind = Between(rng, 0, 3);
        for (ColorRef& p : picture.Pixels()) {
            switch (kind) {
            case 0:
                p = RandomColor(rng);
                break;
            case 1:
                p = OneIn(rng, 8) ? sparkColor : RandomColor(rng);
                break;
            case 2:
                p = palette[Between(rng, 0, 2)];
                break;
            default:
                p = palette[0];
                break;
            }
        }
    }

    // The input worker's share of a tick: a new cursor sample with the colour under it, a movement
    // burst when it moved far enough, now and then a click.
    static void InputTick(Rng& rng, MemorySurface& picture)
    {
        std::int32_t x = g_cursor.x + Between(rng, -5, 5);
        std::int32_t y = g_cursor.y + Between(rng, -5, 5);
        if (OneIn(rng, 10)) {
            x = Between(rng, -10, kSceneWidth + 10);
            y = Between(rng, -10, kSceneHeight + 10);
        }
        g_prevCursor = g_cursor;
        g_cursor = {std::clamp(x, -20, kSceneWidth + 20), std::clamp(y, -20, kSceneHeight + 20), 0};
        g_cursor.color = picture.GetPixel(g_cursor.x, g_cursor.y);
        if (std::abs(g_cursor.x - g_prevCursor.x) >= g_settings.cursorSensitivity ||
            std::abs(g_cursor.y - g_prevCursor.y) >= g_settings.cursorSensitivity) {
            SpawnSparks("MouseMove");
        }
        if (OneIn(rng, 6)) {
            SpawnSparks("MouseClick");
        }
    }

    // The render worker's share, and the invariant it leaves between frames.
    static void RenderTick(MemorySurface& picture)
    {
        RenderFrame(picture);
        for (const Spark& s : g_sparks) {
            const std::size_t glow = s.radius > 0 ? 2 * static_cast<std::size_t>(s.radius) * (s.radius + 1) : 0;
            const std::size_t expected = s.hidden || s.extinguished ? 0 : glow;
            if (s.savedGlow.size() != expected) {
                FAIL() << "spark at (" << s.x << ", " << s.y << "), hidden " << s.hidden << ", dark " << s.extinguished
                       << ", radius " << s.radius << " holds " << s.savedGlow.size() << " saved glow colours";
            }
        }
    }

    // One scene from its seed: random settings, picture and cursor path; emit, then let every
    // spark run out. The picture must come back bit for bit.
    static void RunScene(std::uint32_t seed)
    {
        Rng rng(seed);
        LoadDefaults();
        g_settings = RandomSettings(rng);
        g_sparks.clear();
        MemorySurface picture(kSceneWidth, kSceneHeight);
        PaintBackground(rng, picture, g_settings.sparkColor);
        const std::vector<ColorRef> original = picture.Pixels();
        g_screenWidth = kSceneWidth;
        g_screenHeight = kSceneHeight;
        g_cursor = {Between(rng, -8, kSceneWidth + 8), Between(rng, -8, kSceneHeight + 8), 0};
        SeedRandom(static_cast<std::uint32_t>(rng()));

        for (int tick = 0; tick < kEmitTicks; ++tick) {
            InputTick(rng, picture);
            ASSERT_NO_FATAL_FAILURE(RenderTick(picture)) << "tick " << tick;
        }
        for (int tick = 0; tick < kDrainTicks && !g_sparks.empty(); ++tick) {
            ASSERT_NO_FATAL_FAILURE(RenderTick(picture)) << "drain tick " << tick;
        }
        ASSERT_TRUE(g_sparks.empty()) << g_sparks.size() << " sparks still alive";

        int wrong = 0;
        std::size_t first = 0;
        for (std::size_t p = original.size(); p-- > 0;) {
            if (picture.Pixels()[p] != original[p]) {
                ++wrong;
                first = p;
            }
        }
        ASSERT_EQ(wrong, 0) << "pixels left changed; the first at (" << first % kSceneWidth << ", "
                            << first / kSceneWidth << ")";
    }
};

TEST_F(NoTrailTest, EverySceneEndsWithThePictureItStartedWith)
{
    constexpr int kScenes = 2000;
    Rng master(0x5EED2024u);
    for (int scene = 0; scene < kScenes; ++scene) {
        const auto seed = static_cast<std::uint32_t>(master());
        SCOPED_TRACE(testing::Message() << "scene " << scene << ": RunScene(" << seed << ") reproduces it");
        RunScene(seed);
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace

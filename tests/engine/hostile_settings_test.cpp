/*
 * Runs the spawning, stepping and drawing of sparks under settings at the extremes of their types,
 * and checks that the spark list, the saved glow and the reach of pixel calls stay within bounds.
 * Small builders turn the defaults or a blank struct into named cases, and the main test puts each
 * into g_settings and takes it through one pass per cursor position. The cases share the engine's
 * globals, so each resets them before its first burst. Within a case the sparks can live on from
 * pass to pass, so later bursts meet a list already in use.
 */
#include <climits>
#include <functional>
#include <limits>

#include "engine_fixture.h"
#include "motion.h"
#include "spark_engine.h"
#include "spark_look.h"
#include "worker_ticks.h"

namespace {

using HostileSettingsTest = EngineTest;

// One side for both axes, so the screen here is 16 by 16 rather than the fixture's 16 by 12;
// g_screenSize has to be set to match the picture.
constexpr std::int32_t kScreen = 16;
// The points with |dx| + |dy| <= R, less the centre: 2 * 1 * 2 = 4 for a radius of 1, 2 * 2 * 3 =
// 12 for 2.
constexpr std::size_t kMostGlowPixels = 2 * kMaxGlowRadius * (kMaxGlowRadius + 1);

// The screen, watching that no pixel call lands farther from it than a glow can reach.
class WatchedSurface final : public PixelSurface {
public:
    ColorRef GetPixel(int x, int y) override
    {
        // Counted first, then passed on wherever it lands, so that a stray call does not change
        // how the frame goes on.
        Watch(x, y);
        return picture.GetPixel(x, y);
    }

    void SetPixel(int x, int y, ColorRef color) override
    {
        Watch(x, y);
        picture.SetPixel(x, y, color);
    }

    // Public so that the test can read a point without the read being counted.
    MemorySurface picture{kScreen, kScreen, 0x00405060};
    int farCalls = 0;
    int farX = 0;
    int farY = 0;

private:
    // A spark on the last column, 15, may reach 15 + kMaxGlowRadius, so counting starts one
    // further, at kScreen + kMaxGlowRadius; on the low side -kMaxGlowRadius still passes. It
    // counts instead of asserting, which gives one failure per case rather than one per point, and
    // keeps only the latest stray point as the example.
    void Watch(int x, int y)
    {
        if (x < -kMaxGlowRadius || x >= kScreen + kMaxGlowRadius || y < -kMaxGlowRadius ||
            y >= kScreen + kMaxGlowRadius) {
            ++farCalls;
            farX = x;
            farY = y;
        }
    }
};

// Every 32-bit member at one value.
SparkSettings AllNumbers(std::int32_t v)
{
    // Starts from zeros, not from the defaults: a 32-bit member missing from the list below would
    // silently stay 0 in every case built here.
    SparkSettings s{};
    s.clickEnabled = true;
    s.moveEnabled = true;
    for (std::int32_t* m :
         {&s.refreshRate,   &s.colorRed,      &s.colorGreen,    &s.colorBlue,     &s.cursorSensitivity,
          &s.clickCount,    &s.moveCount,     &s.clickLightMin, &s.clickLightMax, &s.clickFadeMin,
          &s.clickFadeMax,  &s.moveLightMin,  &s.moveLightMax,  &s.moveFadeMin,   &s.moveFadeMax,
          &s.clickSpeedMin, &s.clickSpeedMax, &s.clickAngleMin, &s.clickAngleMax, &s.moveSpeedMin,
          &s.moveSpeedMax,  &s.moveAngleMin,  &s.moveAngleMax,  &s.brightnessMin, &s.brightnessMax,
          &s.radiusMin,     &s.radiusMax}) {
        *m = v;
    }
    // The cast wraps, so -1 gives a colour with all its bits set.
    s.sparkColor = static_cast<ColorRef>(v);
    // INT_MAX has no exact float and rounds up to 2147483648, one more than an int32 holds.
    s.gravity = static_cast<float>(v);
    return s;
}

SparkSettings Defaults() { return CSparkEngine().GetDefaults(); }

// Every Min at one value and every Max at another, the burst sizes kept small.
SparkSettings Bounds(std::int32_t min, std::int32_t max)
{
    // Colours, gravity and refresh rate keep their defaults. Nothing orders the two arguments:
    // INT_MAX to INT_MIN gives ranges whose minimum lies above their maximum.
    SparkSettings s = Defaults();
    for (std::int32_t* m : {&s.clickLightMin, &s.clickFadeMin, &s.moveLightMin, &s.moveFadeMin, &s.clickSpeedMin,
                            &s.clickAngleMin, &s.moveSpeedMin, &s.moveAngleMin, &s.brightnessMin, &s.radiusMin}) {
        *m = min;
    }
    for (std::int32_t* m : {&s.clickLightMax, &s.clickFadeMax, &s.moveLightMax, &s.moveFadeMax, &s.clickSpeedMax,
                            &s.clickAngleMax, &s.moveSpeedMax, &s.moveAngleMax, &s.brightnessMax, &s.radiusMax}) {
        *m = max;
    }
    s.clickCount = 50;
    s.moveCount = 50;
    return s;
}

// Takes its own copy and hands it back changed, so that a case can be written as one expression
// inside the table.
template <typename Adjust>
SparkSettings With(SparkSettings s, Adjust adjust)
{
    adjust(s);
    return s;
}

void LongLived(SparkSettings& s)
{
    // 100 for light and for fade, against the six steps a case takes; with minimum and maximum
    // equal, the lifetime does not hang on the random draws.
    s.clickLightMin = s.clickLightMax = s.moveLightMin = s.moveLightMax = 100;
    s.clickFadeMin = s.clickFadeMax = s.moveFadeMin = s.moveFadeMax = 100;
}

// Sparks that live long enough to fall under the given gravity for the whole run.
SparkSettings Falling(float gravity)
{
    SparkSettings s = Defaults();
    LongLived(s);
    s.gravity = gravity;
    return s;
}

// The assertions see only sizes, periods and positions. Undefined behaviour, such as a signed
// overflow, shows up here only if it crashes or the build traps it.
TEST_F(HostileSettingsTest, EmitStepAndDrawStayDefinedAndBounded)
{
    const struct {
        const char* name;
        SparkSettings settings;
    } cases[] = {
        {"every number INT_MIN", AllNumbers(INT_MIN)},
        {"every number INT_MAX", AllNumbers(INT_MAX)},
        {"every number 0", AllNumbers(0)},
        {"every number -1", AllNumbers(-1)},
        {"bounds INT_MIN to INT_MAX", Bounds(INT_MIN, INT_MAX)},
        {"bounds INT_MAX to INT_MIN", Bounds(INT_MAX, INT_MIN)},
        {"bounds INT_MIN to INT_MIN", Bounds(INT_MIN, INT_MIN)},
        {"bounds -1 to 0", Bounds(-1, 0)},
        {"bursts of INT_MAX", With(Defaults(), [](SparkSettings& s) { s.clickCount = s.moveCount = INT_MAX; })},
        {"bursts of INT_MAX that live long and rest", With(Defaults(),
                                                           [](SparkSettings& s) {
                                                               s.clickCount = s.moveCount = INT_MAX;
                                                               LongLived(s);
                                                               s.clickSpeedMin = s.clickSpeedMax = 0;
                                                               s.moveSpeedMin = s.moveSpeedMax = 0;
                                                           })},
        {"glow radius and brightness INT_MAX", With(Defaults(),
                                                    [](SparkSettings& s) {
                                                        // Few sparks, so that this case is about the size of
                                                        // one glow; the full list with the widest glow has a
                                                        // case of its own further down.
                                                        s.clickCount = s.moveCount = 8;
                                                        s.radiusMin = s.radiusMax = INT_MAX;
                                                        s.brightnessMin = s.brightnessMax = INT_MAX;
                                                        LongLived(s);
                                                    })},
        {"glow radius INT_MAX, brightness INT_MIN", With(Defaults(),
                                                         [](SparkSettings& s) {
                                                             s.clickCount = s.moveCount = 8;
                                                             s.radiusMin = s.radiusMax = INT_MAX;
                                                             s.brightnessMin = s.brightnessMax = INT_MIN;
                                                         })},
        {"brightness extremes, radius 1", With(Defaults(),
                                               [](SparkSettings& s) {
                                                   s.radiusMin = s.radiusMax = 1;
                                                   // The width of this range is 4294967295, which a
                                                   // 32-bit subtraction cannot hold. The radius of 1
                                                   // gives the brightness glow points to act on.
                                                   s.brightnessMin = INT_MIN;
                                                   s.brightnessMax = INT_MAX;
                                               })},
        {"colour components out of range", With(Defaults(),
                                                [](SparkSettings& s) {
                                                    s.colorRed = INT_MIN;
                                                    s.colorGreen = INT_MAX;
                                                    // The first value past a colour byte: its low eight
                                                    // bits are 0, so masking would give no blue where
                                                    // clamping gives 255.
                                                    s.colorBlue = 256;
                                                    s.sparkColor = kInvalidColor;
                                                    s.brightnessMin = s.brightnessMax = INT_MAX;
                                                    s.radiusMin = s.radiusMax = 3;
                                                })},
        {"colour components -1, spark colour 0", With(Defaults(),
                                                      [](SparkSettings& s) {
                                                          // The opposite of 256: masked to eight bits, -1 is
                                                          // 255, while clamped it is 0.
                                                          s.colorRed = s.colorGreen = s.colorBlue = -1;
                                                          s.sparkColor = 0;
                                                          s.brightnessMin = INT_MIN;
                                                          s.brightnessMax = INT_MIN;
                                                      })},
        {"speed maximum INT_MIN", With(Defaults(),
                                       [](SparkSettings& s) {
                                           // Upside down as well as extreme, and INT_MIN has no
                                           // positive counterpart in 32 bits.
                                           s.clickSpeedMax = s.moveSpeedMax = INT_MIN;
                                           s.clickSpeedMin = s.moveSpeedMin = INT_MAX;
                                       })},
        {"angles at the extremes", With(Defaults(),
                                        [](SparkSettings& s) {
                                            s.clickAngleMin = s.moveAngleMin = INT_MIN;
                                            s.clickAngleMax = s.moveAngleMax = INT_MAX;
                                        })},
        {"lifetimes INT_MIN", With(Defaults(),
                                   [](SparkSettings& s) {
                                       s.clickLightMin = s.clickLightMax = s.moveLightMin = s.moveLightMax = INT_MIN;
                                       s.clickFadeMin = s.clickFadeMax = s.moveFadeMin = s.moveFadeMax = INT_MIN;
                                   })},
        {"lifetimes INT_MAX", With(Defaults(),
                                   [](SparkSettings& s) {
                                       // Light and fade added together would come to 4294967294,
                                       // so a 32-bit sum of the two would overflow.
                                       s.clickLightMin = s.clickLightMax = s.moveLightMin = s.moveLightMax = INT_MAX;
                                       s.clickFadeMin = s.clickFadeMax = s.moveFadeMin = s.moveFadeMax = INT_MAX;
                                   })},
        {"bursts of INT_MAX with the widest, brightest glow", With(Defaults(),
                                                                   [](SparkSettings& s) {
                                                                       // The heaviest mix in the table: a list at its
                                                                       // bound, with each spark's glow at the widest radius
                                                                       // allowed.
                                                                       s.clickCount = s.moveCount = INT_MAX;
                                                                       s.radiusMin = s.radiusMax = INT_MAX;
                                                                       s.brightnessMin = s.brightnessMax = INT_MAX;
                                                                       LongLived(s);
                                                                   })},
        {"gravity NaN", Falling(std::numeric_limits<float>::quiet_NaN())},
        {"gravity +inf", Falling(std::numeric_limits<float>::infinity())},
        {"gravity -inf", Falling(-std::numeric_limits<float>::infinity())},
        {"gravity huge", Falling(std::numeric_limits<float>::max())},
        {"gravity -huge", Falling(-std::numeric_limits<float>::max())},
        {"gravity tiny", Falling(std::numeric_limits<float>::denorm_min())},
    };
    // The middle, two opposite corners, one point off the left edge, from where a glow can still
    // reach the screen, and positions so far out that adding to or subtracting from a coordinate
    // can overflow.
    const CursorSample cursors[] = {
        {8, 8, 0}, {0, 0, 0}, {kScreen - 1, kScreen - 1, 0}, {-1, 7, 0}, {INT_MAX, INT_MIN, 0}, {INT_MIN, INT_MAX, 0},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per case, hence the reset by hand. The defaults go in
        // first, as they would otherwise replace the case's settings, and the same seed gives each
        // case the same start of the random sequence.
        LoadDefaults();
        g_settings = c.settings;
        g_sparks.clear();
        g_screenSize = {kScreen, kScreen};
        SeedRandom(7);
        WatchedSurface screen;
        SurfaceSink sink(screen);
        // Needs the case's settings in place: a refresh rate of 0, -1 or INT_MIN must still give a
        // wait that is neither negative nor longer than a second.
        EXPECT_GE(TickPeriod(), TickTime::zero());
        EXPECT_LE(TickPeriod(), std::chrono::seconds(1));

        for (const CursorSample& at : cursors) {
            g_cursor = at;
            // Read from the picture, not through the watched surface: the far cursor positions
            // would otherwise count as stray calls.
            g_cursor.color = screen.picture.GetPixel(at.x, at.y);
            SpawnSparks("MouseClick");
            SpawnSparks("MouseMove");
            // Checked after both bursts and before anything can be removed, when the list is at
            // its longest in the pass.
            ASSERT_LE(g_sparks.size(), kMaxSparks);
            StepSparks();
            ShowFrame(sink, frame_);
            // Comes after the frame, so that the frame still finds the sparks that ran out in this
            // step.
            RemoveExpiredSparks();
            for (const Spark& s : g_sparks) {
                ASSERT_LE(s.savedGlow.size(), kMostGlowPixels);
            }
        }
        EXPECT_EQ(screen.farCalls, 0) << "e.g. at (" << screen.farX << ", " << screen.farY << ")";
    }
}

// Tests for exactly kMaxSparks, so a burst that stops short fails as well as one that runs over.
// No step comes between the bursts, so nothing expires and the second one meets a full list, to
// which it must add nothing.
TEST_F(HostileSettingsTest, ABurstStopsAtTheListBound)
{
    g_cursor = {3, 3, 0};
    g_settings.clickCount = INT_MAX;
    SpawnSparks("MouseClick");
    EXPECT_EQ(g_sparks.size(), kMaxSparks);
    g_settings.moveCount = INT_MAX;
    SpawnSparks("MouseMove");
    EXPECT_EQ(g_sparks.size(), kMaxSparks);
}

} // namespace

/*
 * Checks the random generator and the bursts that SpawnSparks appends to g_sparks, both by the
 * sparks' fields and by the number of draws they take. The tests share the global settings,
 * cursor, spark list and generator, and count on the fixture for default settings and a generator
 * seeded with 1. Since each draw shifts all later values, the draw counts and the order of draws
 * are part of what is pinned down here. Tables of cases reset whatever an earlier case could have
 * changed.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <functional>
#include <string>

#include "engine_fixture.h"

namespace {

using EmitterTest = EngineTest;

// Bounds that make no draw for everything but the speed's fraction, so that a burst's draws and
// velocities show the speed rules alone: direction 0 gives velX = speed and velY = 0.
void FixEverythingButSpeed(SparkSettings& s)
{
    // Equal bounds cost no draw. The click's own tick bounds are left alone, so this suits move
    // bursts only.
    s.moveLightMin = s.moveLightMax = 5;
    s.moveFadeMin = s.moveFadeMax = 5;
    s.moveAngleMin = s.moveAngleMax = 0;
    s.brightnessMin = s.brightnessMax = 30;
    s.radiusMin = s.radiusMax = 1;
}

TEST_F(EmitterTest, GeneratorSequenceAfterSeedOne)
{
    // The values that rand of the Microsoft C runtime gives after srand(1). The worked numbers in
    // the tests below start from them.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};
    for (const int value : expected) {
        EXPECT_EQ(NextRandom(), value);
    }
    // Seeding again starts the same sequence over.
    SeedRandom(1);
    EXPECT_EQ(NextRandom(), 41);
}

TEST_F(EmitterTest, DefaultClickBurstStartsWithTheWorkedExample)
{
    g_cursor = {500, 300, 0x00345678};
    SpawnSparks("MouseClick");
    // Stops the test here if the burst is too short, since sparks 0 to 2 are read below.
    ASSERT_GE(g_sparks.size(), 3u);

    const Spark& first = g_sparks[0];
    // The first draw gives the lit ticks, 8 + 41 % 25 = 24, and the second the dark ticks, 8 +
    // 18467 % 9 = 16. The speed's fraction is the fifth, 19169 % 1001 = 150.
    EXPECT_EQ(first.ticksLeft, 24);
    EXPECT_EQ(first.fadeTicks, 16);
    // Direction 165 degrees, speed 4 + 150 x 0.001.
    EXPECT_NEAR(first.velX, -4.0086, 1e-4);
    // Screen y grows downwards, so a direction between 0 and 180 degrees has a negative velY.
    EXPECT_NEAR(first.velY, -1.0741, 1e-4);
    // The angle is rounded to single precision before cos and sin; the products are rounded once.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(first.velX), 0xC0804663u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(first.velY), 0xBF897C17u);
    EXPECT_EQ(first.brightness, 27);
    EXPECT_EQ(first.radius, 2);
    EXPECT_EQ(first.x, 500);
    EXPECT_EQ(first.y, 300);
    EXPECT_EQ(first.prevX, 500);
    EXPECT_EQ(first.prevY, 300);
    EXPECT_EQ(first.posX, 500.0f);
    EXPECT_EQ(first.posY, 300.0f);
    EXPECT_EQ(first.underColor, 0x00345678u);
    EXPECT_TRUE(first.hidden);
    EXPECT_FALSE(first.extinguished);
    EXPECT_TRUE(first.savedGlow.empty());

    // The twin differs from its spark in two fields only: half the lit ticks, 24 / 2, and dark
    // ticks of its own from the eighth draw, 8 + 29358 % 9 = 8.
    Spark expectedTwin = first;
    expectedTwin.ticksLeft = 12;
    expectedTwin.fadeTicks = 8;
    EXPECT_EQ(AllFields(g_sparks[1]), AllFields(expectedTwin));

    // The next spark's lit ticks come from the ninth draw: 8 + 26962 % 25.
    EXPECT_EQ(g_sparks[2].ticksLeft, 20);
}

TEST_F(EmitterTest, VelocityUsesTheSingleAngleAndTheUnroundedSpeed)
{
    // Direction 30 degrees, speed 100000 + 41 x 0.001 (the first draw): at this size a speed rounded
    // to single precision, or an angle that is not, moves both components by one step.
    FixEverythingButSpeed(g_settings);
    g_settings.moveCount = 1;
    g_settings.moveAngleMin = g_settings.moveAngleMax = 30;
    // The maximum is lowered by one before the whole speed is drawn, so these bounds are equal and
    // take no draw. That leaves the first draw, 41, to the fraction.
    g_settings.moveSpeedMin = 100000;
    g_settings.moveSpeedMax = 100001;
    SpawnSparks("MouseMove");
    ASSERT_EQ(g_sparks.size(), 1u);
    EXPECT_NEAR(g_sparks[0].velX, 86602.575, 0.01);
    EXPECT_NEAR(g_sparks[0].velY, -50000.022, 0.01);
    // Neighbouring floats are about 0.008 apart at this size, so the 0.01 tolerance above would
    // let a one-step error through; comparing bits does not.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(g_sparks[0].velX), 0x47A9254Au); // 86602.578125
    EXPECT_EQ(std::bit_cast<std::uint32_t>(g_sparks[0].velY), 0xC7435006u); // -50000.0234375
}

TEST_F(EmitterTest, RandomBetweenTakesBoundsInEitherOrder)
{
    // The result is the smaller bound plus the draw modulo the number of values in the range: for
    // -3 and -1 that is -3 + 41 % 3 = -1. Equal bounds return at once without a draw.
    const struct {
        std::int32_t a, b;
        std::int32_t expected; // with the first draw 41
        int draws;
    } cases[] = {
        {5, 5, 5, 0},
        {INT_MIN, INT_MIN, INT_MIN, 0},
        {2, 9, 2 + 41 % 8, 1},
        {9, 2, 2 + 41 % 8, 1},
        {-3, -1, -1, 1},
        {-1, -3, -1, 1},
        // The span does not fit 32 bits; the result is the smaller bound plus the draw.
        {INT_MIN, INT_MAX, INT_MIN + 41, 1},
        {INT_MAX, INT_MIN, INT_MIN + 41, 1},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1 + 41 % 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "RandomBetween(" << c.a << ", " << c.b << ")");
        // Each case must meet 41 as its first draw, whatever the case before it used up.
        SeedRandom(1);
        EXPECT_EQ(RandomBetween(c.a, c.b), c.expected);
        EXPECT_EQ(DrawsMadeBy([&] { RandomBetween(c.a, c.b); }), c.draws);
    }
}

TEST_F(EmitterTest, RandomBetweenNeverReachesBeyondADrawAboveTheSmallerBound)
{
    int highest = 0;
    for (int n = 0; n < 100000; ++n) {
        // A draw is at most 32767, so the values from 32768 to 40000 never come up although the
        // bounds allow them.
        const std::int32_t v = RandomBetween(0, 40000);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        highest = std::max(highest, v);
        const std::int32_t wide = RandomBetween(INT_MAX, INT_MIN);
        ASSERT_LE(wide, INT_MIN + 32767);
    }
    // Without this, a generator stuck at small values would pass the limits above.
    EXPECT_GT(highest, 32000);
}

TEST_F(EmitterTest, WholeSpeedLowersTheMaximumFieldByOne)
{
    constexpr std::int32_t kSparks = 4000;
    // The whole speed is drawn between the minimum and the maximum less one, in either order, and
    // a fraction from 0 to 1 is added. Bounds 8 and 0 draw from -1 to 8, so speeds run from -1 to
    // 9. Bounds 3 and 4 leave only 3, which saves a draw. The 256 allows for the spacing of floats
    // near 2^31, which also makes the rangeReached check useless there.
    const struct {
        std::int32_t speedMin, speedMax;
        double lowest, highest; // the speed range: whole speeds plus 0 to 1
        int drawsPerSpark;
        bool rangeReached;
    } cases[] = {
        {3, 3, 2.0, 4.0, 2, true},
        {3, 4, 3.0, 4.0, 1, true},
        {8, 0, -1.0, 9.0, 2, true},
        {0, 8, 0.0, 8.0, 2, true},
        {-2, -5, -6.0, -1.0, 2, true},
        // The smallest 32-bit value lowered by one stays exact: velX is about -2^31, never a wrap to +2^31.
        {INT_MIN, INT_MIN, -2147483649.0 - 256, -2147483647.0 + 256, 2, false},
        {0, INT_MIN, -2147483649.0 - 256, -2147483649.0 + 32768 + 256, 2, false},
        {INT_MAX, INT_MIN, -2147483649.0 - 256, -2147483649.0 + 32768 + 256, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed bounds " << c.speedMin << ", " << c.speedMax);
        // Undoes the bounds of the previous case before the new ones are set.
        LoadDefaults();
        FixEverythingButSpeed(g_settings);
        g_settings.moveSpeedMin = c.speedMin;
        g_settings.moveSpeedMax = c.speedMax;

        // One spark is enough to count draws; the large burst afterwards is for the range of
        // speeds.
        g_settings.moveCount = 1;
        EXPECT_EQ(DrawsMadeBy([] { SpawnSparks("MouseMove"); }), c.drawsPerSpark);

        g_sparks.clear();
        g_settings.moveCount = kSparks;
        SpawnSparks("MouseMove");
        ASSERT_EQ(g_sparks.size(), static_cast<std::size_t>(kSparks));
        double lowest = 1e300;
        double highest = -1e300;
        for (const Spark& s : g_sparks) {
            lowest = std::min(lowest, static_cast<double>(s.velX));
            highest = std::max(highest, static_cast<double>(s.velX));
            ASSERT_EQ(s.velY, 0.0f);
        }
        g_sparks.clear();
        EXPECT_GE(lowest, c.lowest - 1e-5);
        EXPECT_LE(highest, c.highest + 1e-5);
        if (c.rangeReached) {
            // In the widest of these ranges, ten whole speeds, about 4000 x 1/10 x 0.05 = 20
            // sparks fall this close to each end.
            EXPECT_LT(lowest, c.lowest + 0.05);
            EXPECT_GT(highest, c.highest - 0.05);
        }
    }
}

TEST_F(EmitterTest, DrawsPerSparkSkipEqualBoundsButNeverTheFraction)
{
    // A spark takes up to seven draws: lit ticks, dark ticks, direction, whole speed, fraction,
    // brightness and glow. A twin adds one for its own dark ticks. Each pair of equal bounds takes
    // its draw away, but the fraction has no bounds and is always drawn.
    const struct {
        const char* name;
        std::string_view kind;
        std::function<void(SparkSettings&)> adjust;
        int draws;
    } cases[] = {
        {"default move burst of 4", "MouseMove", [](SparkSettings&) {}, 4 * 7},
        {"click burst of 3 with twins", "MouseClick",
         [](SparkSettings& s) {
             s.clickCount = 3;
             // A glow of at least 1 gives every spark a twin, hence 7 + 1 draws.
             s.radiusMin = 1;
             s.radiusMax = 3;
         },
         3 * 8},
        {"click burst of 3 without twins", "MouseClick",
         [](SparkSettings& s) {
             s.clickCount = 3;
             // A fixed glow of 0 saves the glow's draw and leaves no twins, hence 7 - 1.
             s.radiusMin = s.radiusMax = 0;
         },
         3 * 6},
        {"move, only the fraction", "MouseMove",
         [](SparkSettings& s) {
             FixEverythingButSpeed(s);
             // 3 less one equals 2, so the whole speed is fixed too and each of the four default
             // sparks draws its fraction alone.
             s.moveSpeedMin = 2;
             s.moveSpeedMax = 3;
         },
         4},
        {"click twins with fixed dark ticks", "MouseClick",
         [](SparkSettings& s) {
             s.clickCount = 2;
             // Saves two draws per pair, the spark's and the twin's, as both use these bounds; the
             // fixed glow saves a third.
             s.clickFadeMin = s.clickFadeMax = 9;
             s.radiusMin = s.radiusMax = 1;
         },
         2 * 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaults();
        c.adjust(g_settings);
        EXPECT_EQ(DrawsMadeBy([&] { SpawnSparks(c.kind); }), c.draws);
        g_sparks.clear();
    }
}

TEST_F(EmitterTest, TwinsFollowExactlyTheClickSparksWithAGlow)
{
    const struct {
        const char* name;
        std::string_view kind;
        std::int32_t count, radiusMin, radiusMax;
        bool twins;
    } cases[] = {
        {"click, no glow", "MouseClick", 5, 0, 0, false},
        {"click, glow 3", "MouseClick", 5, 3, 3, true},
        {"click, glow below zero", "MouseClick", 5, -3, -1, false},
        {"click, default glow 0 to 3", "MouseClick", 64, 0, 3, true},
        {"click, glow -1 to 1 in reverse", "MouseClick", 64, 1, -1, true},
        {"move, glow 3", "MouseMove", 5, 3, 3, false},
        {"move, default glow", "MouseMove", 64, 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaults();
        // Both counts are set, so the case's kind alone decides which one applies.
        g_settings.clickCount = c.count;
        g_settings.moveCount = c.count;
        g_settings.radiusMin = c.radiusMin;
        g_settings.radiusMax = c.radiusMax;
        // A negative position and the invalid colour must reach the sparks unchanged.
        g_cursor = {-3, 7, kInvalidColor};
        g_sparks.clear();
        SpawnSparks(c.kind);

        int sparks = 0;
        int twins = 0;
        for (std::size_t i = 0; i < g_sparks.size(); ++i) {
            const Spark& s = g_sparks[i];
            ++sparks;
            EXPECT_EQ(std::make_tuple(s.x, s.y, s.prevX, s.prevY, s.posX, s.posY, s.underColor),
                      std::make_tuple(-3, 7, -3, 7, -3.0f, 7.0f, kInvalidColor));
            EXPECT_TRUE(s.hidden);
            EXPECT_FALSE(s.extinguished);
            EXPECT_TRUE(s.savedGlow.empty());
            // A twin stands directly after its spark, so the loop checks the pair together and
            // then steps over the twin.
            if (c.twins && s.radius > 0) {
                ASSERT_LT(i + 1, g_sparks.size()) << "spark " << i << " has no twin";
                const Spark& twin = g_sparks[i + 1];
                Spark expected = s;
                expected.ticksLeft = s.ticksLeft / 2;
                // The twin's dark ticks are drawn afresh and cannot be foretold from the spark, so
                // they are taken as found and only checked against the click's bounds, 8 to 16.
                expected.fadeTicks = twin.fadeTicks;
                EXPECT_EQ(AllFields(twin), AllFields(expected)) << "twin of spark " << i;
                EXPECT_GE(twin.fadeTicks, 8);
                EXPECT_LE(twin.fadeTicks, 16);
                ++twins;
                ++i;
            }
        }
        EXPECT_EQ(sparks, c.count);
        // Where no twins are expected the count stays 0, so a stray twin shows up here as a spark
        // too many.
        EXPECT_EQ(g_sparks.size(), static_cast<std::size_t>(c.count + twins));
        if (c.twins) {
            // Guards against a burst in which no spark glows, which would pass without testing a
            // twin.
            EXPECT_GT(twins, 0);
        }
    }
}

TEST_F(EmitterTest, TwinHasHalfTheLitTicksTruncatedTowardZero)
{
    const struct {
        std::int32_t lit, twinLit;
    } cases[] = {{25, 12}, {1, 0}, {-3, -1}, {0, 0}, {INT_MIN, INT_MIN / 2}, {INT_MAX, INT_MAX / 2}};
    // Integer division drops the fraction, so -3 gives -1, where an arithmetic shift right would
    // give -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lit ticks " << c.lit);
        g_sparks.clear();
        g_settings.clickCount = 1;
        g_settings.clickLightMin = g_settings.clickLightMax = c.lit;
        // A fixed glow of 1 makes sure that the spark has a twin.
        g_settings.radiusMin = g_settings.radiusMax = 1;
        SpawnSparks("MouseClick");
        ASSERT_EQ(g_sparks.size(), 2u);
        EXPECT_EQ(g_sparks[0].ticksLeft, c.lit);
        EXPECT_EQ(g_sparks[1].ticksLeft, c.twinLit);
    }
}

TEST_F(EmitterTest, UnknownKindsAndEmptyBurstsAddNothingAndDrawNothing)
{
    // The kind must match exactly: other case, a trailing blank or a missing last letter makes it
    // unknown. Where one count is zero or below, the other stays positive, which shows that the
    // burst does not fall back on it.
    const struct {
        std::string_view kind;
        std::int32_t clickCount, moveCount;
    } cases[] = {
        {"mouseclick", 64, 4}, {"MOUSEMOVE", 64, 4},  {"", 64, 4},           {"MouseClick ", 64, 4},
        {"MouseMov", 64, 4},   {"MouseClick", 0, 4},  {"MouseClick", -1, 4}, {"MouseClick", INT_MIN, 4},
        {"MouseMove", 64, 0},  {"MouseMove", 64, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind '" << c.kind << "', counts " << c.clickCount << ", " << c.moveCount);
        g_settings.clickCount = c.clickCount;
        g_settings.moveCount = c.moveCount;
        // No draw may be made either, or the sparks of the next real burst would come out
        // different.
        EXPECT_EQ(DrawsMadeBy([&] { SpawnSparks(c.kind); }), 0);
        EXPECT_TRUE(g_sparks.empty());
    }
}

} // namespace

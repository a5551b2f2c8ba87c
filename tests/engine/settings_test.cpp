/*
 * Checks the global settings record: the values LoadDefaults puts there, what constructing
 * CSparkEngine resets, what SetSettings stores, and how the refresh rate becomes a tick period.
 * Constructing an engine reloads g_settings and sets both run states to idle, so a test that wants
 * other values has to set them after the construction.
 */
#include <bit>
#include <climits>

#include "engine_fixture.h"
#include "spark_engine.h"

namespace {

using SettingsTest = EngineTest;

// The built-in defaults, written out independently of the engine's table.
constexpr SparkSettings kExpectedDefaults = {
    .clickEnabled = true,
    .moveEnabled = true,
    .refreshRate = 60,
    .colorRed = 255,
    .colorGreen = 203,
    .colorBlue = 99,
    .sparkColor = 0x0063CBFF,
    .gravity = 0.5f,
    .cursorSensitivity = 2,
    .clickCount = 64,
    .moveCount = 4,
    .clickLightMin = 8,
    .clickLightMax = 32,
    .clickFadeMin = 8,
    .clickFadeMax = 16,
    .moveLightMin = 8,
    .moveLightMax = 32,
    .moveFadeMin = 8,
    .moveFadeMax = 16,
    .clickSpeedMin = 0,
    .clickSpeedMax = 8,
    .clickAngleMin = -70,
    .clickAngleMax = 250,
    .moveSpeedMin = 0,
    .moveSpeedMax = 4,
    .moveAngleMin = 0,
    .moveAngleMax = 180,
    .brightnessMin = 20,
    .brightnessMax = 50,
    .radiusMin = 0,
    .radiusMax = 3,
};

TEST_F(SettingsTest, DefaultsAreTheBuiltInTableInBothPlaces)
{
    // Cleared first, so that the values compared below can only come from LoadDefaults.
    g_settings = {};
    LoadDefaults();
    EXPECT_EQ(g_settings, kExpectedDefaults);
    EXPECT_EQ(CSparkEngine().GetDefaults(), kExpectedDefaults);
    // 0.5 is a power of two and has an exact pattern: sign 0, biased exponent 126, fraction 0.
    // Comparing bits shows that no rounding crept in.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(g_settings.gravity), 0x3F000000u);
}

TEST_F(SettingsTest, LoadingDefaultsResetsEveryMemberAndBothRunStates)
{
    // A few members and both states are moved off their defaults, so a constructor that skipped
    // them would be noticed.
    g_settings.clickCount = -1;
    g_settings.gravity = -3.0f;
    g_settings.clickEnabled = false;
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_STOPPED;

    CSparkEngine engine;

    EXPECT_EQ(g_settings, kExpectedDefaults);
    EXPECT_EQ(g_renderState, STATE_IDLE);
    EXPECT_EQ(g_inputState, STATE_IDLE);
}

TEST_F(SettingsTest, SetSettingsStoresTheRecordUnvalidatedAndLeavesRunStates)
{
    // The record breaks the usual rules on purpose: a minimum above its maximum, a zero rate,
    // extreme counts, a channel above 255. It must come back unchanged, with sparkColor not
    // recomputed from the new red.
    SparkSettings s = kExpectedDefaults;
    s.clickEnabled = false;
    s.moveEnabled = false;
    s.clickSpeedMin = 9;
    s.clickSpeedMax = 3;
    s.refreshRate = 0;
    s.clickCount = INT_MIN;
    s.radiusMax = INT_MAX;
    s.colorRed = 300;
    s.gravity = -1.25f;

    CSparkEngine engine;
    // Set after the engine exists, because its constructor would put both back to idle. What is
    // seen below is then the effect of SetSettings alone.
    g_renderState = STATE_RUNNING;
    g_inputState = STATE_STOPPED;
    engine.SetSettings(s);

    EXPECT_EQ(g_settings, s);
    EXPECT_EQ(g_renderState, STATE_RUNNING);
    EXPECT_EQ(g_inputState, STATE_STOPPED);
    // The defaults handed out are not the live record.
    EXPECT_EQ(engine.GetDefaults(), kExpectedDefaults);
}

TEST_F(SettingsTest, TickPeriodIsASecondDividedByTheRateAndNeverDividesByLessThanOne)
{
    using std::chrono::nanoseconds;
    // 1'000'000'000 / 60 is 16'666'666 with the fraction dropped. A rate of 1000 gives one
    // millisecond, but 1001 already gives zero instead of 999'000. Rates below 1 count as 1, which
    // avoids a division by zero and a negative period.
    const struct {
        std::int32_t rate;
        nanoseconds period;
    } cases[] = {
        {60, nanoseconds{16'666'666}},   {1000, nanoseconds{1'000'000}},   {1001, nanoseconds{0}},
        {1500, nanoseconds{0}},          {INT_MAX, nanoseconds{0}},        {1, nanoseconds{1'000'000'000}},
        {0, nanoseconds{1'000'000'000}}, {-5, nanoseconds{1'000'000'000}}, {INT_MIN, nanoseconds{1'000'000'000}},
    };
    for (const auto& c : cases) {
        g_settings.refreshRate = c.rate;
        EXPECT_EQ(TickPeriod(), c.period) << "refreshRate " << c.rate;
    }
}

} // namespace

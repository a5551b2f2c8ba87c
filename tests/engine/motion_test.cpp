/*
 * Checks single ticks of spark motion, and the conversion from float positions to pixels, against
 * exact values. The tests fill the global spark list, call StepSparks and compare the sparks in
 * place. A step saves the old pixel, moves the spark, adds gravity to velY and counts the tick
 * down. When a lit spark's count reaches zero or less, it goes dark, fadeTicks is added to the
 * count, and a velY still below zero becomes 1.
 */
#include <climits>
#include <cmath>
#include <limits>

#include "engine_fixture.h"
#include "motion.h"

namespace {

using MotionTest = EngineTest;

Spark At(float posX, float posY, float velX, float velY, std::int32_t ticksLeft, std::int32_t fadeTicks)
{
    Spark s;
    s.posX = posX;
    s.posY = posY;
    // The pixel is derived from the position, so the prevX and prevY that a step saves agree with
    // where the spark was.
    s.x = TruncateToPoint(posX);
    s.y = TruncateToPoint(posY);
    s.velX = velX;
    s.velY = velY;
    s.ticksLeft = ticksLeft;
    s.fadeTicks = fadeTicks;
    return s;
}

TEST_F(MotionTest, WorkedExampleGoesDarkThenFallsStraightDown)
{
    // Gravity is not set here: the expected velY of -2.5 relies on the loaded default of 0.5. The
    // single lit tick makes the spark go dark in the first step.
    g_sparks = {At(100.0f, 200.0f, 2.5f, -3.0f, 1, 10)};

    StepSparks();
    // The reference is used again after the second step, which works only because stepping never
    // reallocates the list.
    const Spark& s = g_sparks[0];
    EXPECT_EQ(s.prevX, 100);
    EXPECT_EQ(s.prevY, 200);
    EXPECT_EQ(s.posX, 102.5f);
    EXPECT_EQ(s.posY, 197.0f);
    EXPECT_EQ(s.x, 102);
    EXPECT_EQ(s.y, 197);
    EXPECT_EQ(s.ticksLeft, 10);
    EXPECT_TRUE(s.extinguished);
    EXPECT_EQ(s.velY, 1.0f); // -2.5 after gravity, rising: reset

    // Now dark, the spark keeps x at 102.5 although velX is still 2.5. It falls by the old velY of
    // 1 before gravity raises that to 1.5.
    StepSparks();
    EXPECT_EQ(s.prevX, 102);
    EXPECT_EQ(s.prevY, 197);
    EXPECT_EQ(s.posX, 102.5f);
    EXPECT_EQ(s.posY, 198.0f);
    EXPECT_EQ(s.velY, 1.5f);
    EXPECT_EQ(s.x, 102);
    EXPECT_EQ(s.y, 198);
    EXPECT_EQ(s.ticksLeft, 9);
    EXPECT_TRUE(s.extinguished);
}

TEST_F(MotionTest, OneStep)
{
    // The dark count carries over any shortfall: -3 lit ticks drop to -4, and 2 dark ticks make
    // that -2. A velY of exactly 0 is not reset, since only a negative one counts as rising.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        Spark before;
        bool dark;
        float gravity;
        float posX, posY, velY;
        std::int32_t x, y, ticksLeft;
        bool darkAfter;
    } cases[] = {
        {"lit with ticks to go", At(100, 200, 2.5f, -3, 5, 10), false, 0.5f, 102.5f, 197, -2.5f, 102, 197, 4, false},
        {"goes dark with velY exactly 0", At(100, 200, 0, -0.5f, 1, 10), false, 0.5f, 100, 199.5f, 0, 100, 199, 10,
         true},
        {"goes dark falling", At(100, 200, 0, 2, 1, 3), false, 0.5f, 100, 202, 2.5f, 100, 202, 3, true},
        {"goes dark rising without gravity", At(100, 200, 1, -3, 1, 4), false, 0, 101, 197, 1, 101, 197, 4, true},
        {"no dark ticks", At(100, 200, 0, 1, 1, 0), false, 0.5f, 100, 201, 1.5f, 100, 201, 0, true},
        {"negative dark ticks", At(100, 200, 0, 1, 1, -4), false, 0.5f, 100, 201, 1.5f, 100, 201, -4, true},
        {"spawned with no lit ticks", At(100, 200, 0, 1, 0, 5), false, 0.5f, 100, 201, 1.5f, 100, 201, 4, true},
        {"spawned with lit ticks below zero", At(100, 200, 0, 1, -3, 2), false, 0.5f, 100, 201, 1.5f, 100, 201, -2,
         true},
        // Dark: no horizontal motion, no second dark phase, no reset of a rising velocity.
        {"dark, last tick", At(100, 200, 2.5f, -3, 1, 10), true, 0.5f, 100, 197, -2.5f, 100, 197, 0, true},
        {"dark, already expired", At(100, 200, 2.5f, 0, -2, 10), true, 0.5f, 100, 200, 0.5f, 100, 200, -3, true},
        {"truncation toward zero", At(-0.7f, -1.5f, 0, 0, 5, 5), false, 0, -0.7f, -1.5f, 0, 0, -1, 4, false},
        {"truncation below one", At(12.99f, 0.99f, 0, 0, 5, 5), false, 0, 12.99f, 0.99f, 0, 12, 0, 4, false},
        // Tick counts saturate: an expired spark never wraps round to a long life.
        {"dark at the smallest count", At(1, 1, 0, 0, INT_MIN, 5), true, 0, 1, 1, 0, 1, 1, INT_MIN, true},
        {"longest dark phase", At(1, 1, 0, 0, 1, INT_MAX), false, 0, 1, 1, 0, 1, 1, INT_MAX, true},
        {"shortest dark phase", At(1, 1, 0, 0, INT_MIN, INT_MIN), false, 0, 1, 1, 0, 1, 1, INT_MIN, true},
        {"flies out of range", At(3e38f, -3e38f, 3e38f, -3e38f, 5, 5), false, 0, kInf, -kInf, -3e38f, INT_MAX, INT_MIN,
         4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings.gravity = c.gravity;
        Spark before = c.before;
        // At builds lit sparks only, so the dark rows are switched here, on a copy that also
        // serves as the reference for unchanged fields.
        before.extinguished = c.dark;
        g_sparks = {before};

        StepSparks();

        const Spark& s = g_sparks[0];
        EXPECT_EQ(s.prevX, before.x);
        EXPECT_EQ(s.prevY, before.y);
        EXPECT_EQ(s.posX, c.posX);
        EXPECT_EQ(s.posY, c.posY);
        EXPECT_EQ(s.velX, before.velX);
        EXPECT_EQ(s.velY, c.velY);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.ticksLeft, c.ticksLeft);
        EXPECT_EQ(s.extinguished, c.darkAfter);
        EXPECT_EQ(s.fadeTicks, before.fadeTicks);
    }
}

TEST_F(MotionTest, EverySparkOfTheListStepsAndNoneIsAddedOrRemoved)
{
    StepSparks();
    EXPECT_TRUE(g_sparks.empty());

    // The middle spark expires at once, yet must stay at index 1, because removal is a separate
    // call. Its neighbours move in opposite directions to show that both were stepped.
    g_sparks = {At(1, 1, 1, 0, 3, 3), At(5, 5, 0, 0, 0, 0), At(9, 9, -1, 0, 3, 3)};
    StepSparks();
    ASSERT_EQ(g_sparks.size(), 3u);
    EXPECT_EQ(g_sparks[0].x, 2);
    EXPECT_EQ(g_sparks[1].ticksLeft, -1);
    EXPECT_EQ(g_sparks[2].x, 8);
}

// Converting a float outside the integer's range, or NaN, is undefined in C++, so these limits
// must be handled before the cast. INT_MAX itself rounds up to 2^31 as a float, which is why the
// rows sit on both sides of that value.
TEST_F(MotionTest, TruncateToPointSaturatesFarOffTheScreen)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::int32_t point;
    } cases[] = {
        {12.99f, 12},
        {-0.7f, 0},
        {-1.5f, -1},
        {-0.0f, 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {-2147483648.0f, INT_MIN},
        {2147483648.0f, INT_MAX},
        {3e9f, INT_MAX},
        {-3e9f, INT_MIN},
        {kInf, INT_MAX},
        {-kInf, INT_MIN},
        {std::numeric_limits<float>::max(), INT_MAX},
        {std::numeric_limits<float>::quiet_NaN(), INT_MIN},
        {-std::numeric_limits<float>::quiet_NaN(), INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateToPoint(c.value), c.point) << "value " << c.value;
    }
}

} // namespace

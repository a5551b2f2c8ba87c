/*
 * Checks the bookkeeping of the global list g_sparks: when a spark counts as expired, how expired
 * ones are removed, and how appending stops at kMaxSparks. The sparks are built with recognisable
 * field values and compared with copies taken before removal, so a record that was mixed up or
 * only partly moved is noticed.
 */
#include <climits>

#include "engine_fixture.h"

namespace {

using SparkListTest = EngineTest;

// A spark whose every field differs from those of the other sparks made here.
Spark Distinct(std::int32_t ticksLeft, int n)
{
    // The offsets differ from field to field, so swapped fields show up as well. savedGlow gets n
    // + 1 entries, which makes its length differ between sparks and keeps it from being empty even
    // for n = 0.
    Spark s;
    s.x = 10 + n;
    s.y = 20 + n;
    s.prevX = 30 + n;
    s.prevY = 40 + n;
    s.underColor = 0x00010203u * static_cast<ColorRef>(n + 1);
    s.ticksLeft = ticksLeft;
    s.fadeTicks = 50 + n;
    s.extinguished = n % 2 == 0;
    s.hidden = n % 3 == 0;
    s.posX = 10.25f + static_cast<float>(n);
    s.posY = 20.5f + static_cast<float>(n);
    s.velX = -1.5f * static_cast<float>(n);
    s.velY = 0.75f * static_cast<float>(n);
    s.savedGlow.assign(static_cast<std::size_t>(n + 1), 0x00ABCDEFu + static_cast<ColorRef>(n));
    s.brightness = 60 + n;
    s.radius = n;
    return s;
}

TEST_F(SparkListTest, ExpiredMeansNoTicksLeftWhateverThePhase)
{
    // The cases sit on both sides of the boundary between 1 and 0 and at the two ends of the type.
    // Values below 0 count as expired too, so a test for exactly 0 would fail.
    const struct {
        std::int32_t ticksLeft;
        bool expired;
    } cases[] = {{1, false}, {INT_MAX, false}, {0, true}, {-5, true}, {INT_MIN, true}};
    for (const auto& c : cases) {
        for (const bool dark : {false, true}) {
            Spark s;
            s.ticksLeft = c.ticksLeft;
            s.extinguished = dark;
            // Far off the screen, to show that the position plays no part in expiry.
            s.x = -100000;
            EXPECT_EQ(IsExpired(s), c.expired) << "ticksLeft " << c.ticksLeft << ", dark " << dark;
        }
    }
}

TEST_F(SparkListTest, RemovalKeepsTheLiveSparksWholeAndInOrder)
{
    // The sparks 1 and 3, with 0 and -1 ticks, are expired and stand between live ones. The sparks
    // 2 and 4 therefore have to move forward, to the places 1 and 2, without losing their order.
    const std::int32_t ticks[] = {3, 0, 5, -1, 2};
    std::vector<Spark> made;
    for (int n = 0; n < 5; ++n) {
        made.push_back(Distinct(ticks[n], n));
        ASSERT_TRUE(AppendSpark(made.back()));
    }

    RemoveExpiredSparks();

    ASSERT_EQ(g_sparks.size(), 3u);
    EXPECT_EQ(AllFields(g_sparks[0]), AllFields(made[0]));
    EXPECT_EQ(AllFields(g_sparks[1]), AllFields(made[2]));
    EXPECT_EQ(AllFields(g_sparks[2]), AllFields(made[4]));
}

TEST_F(SparkListTest, RemovalOfNothingOrEverything)
{
    // An empty list is a valid input and stays empty.
    RemoveExpiredSparks();
    EXPECT_TRUE(g_sparks.empty());

    for (int n = 0; n < 4; ++n) {
        // The ticks run from 1 to 4, so none is expired, including the one exactly at the
        // boundary.
        AppendSpark(Distinct(n + 1, n));
    }
    const std::vector<Spark> before = g_sparks;
    RemoveExpiredSparks();
    ASSERT_EQ(g_sparks.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(AllFields(g_sparks[i]), AllFields(before[i]));
    }

    // Their saved colours go with them (the leak checker of the sanitizer build watches this).
    for (Spark& s : g_sparks) {
        // Turns 1, 2, 3 and 4 into 0, -1, -2 and -3, so the whole list is expired at once.
        s.ticksLeft = -s.ticksLeft + 1;
    }
    RemoveExpiredSparks();
    EXPECT_TRUE(g_sparks.empty());
}

TEST_F(SparkListTest, AppendKeepsEarlierSparksAndStopsAtTheBound)
{
    for (std::size_t n = 0; n < kMaxSparks; ++n) {
        // ticksLeft doubles as a serial number here: the first spark has 0 and the last kMaxSparks
        // - 1, which lets the checks below tell the ends of the list apart.
        ASSERT_TRUE(AppendSpark(Distinct(static_cast<std::int32_t>(n), 0)));
    }
    // The refused spark carries -7, a value no accepted one has, so the check of the last element
    // shows that it replaced nothing.
    EXPECT_FALSE(AppendSpark(Distinct(-7, 1)));
    ASSERT_EQ(g_sparks.size(), kMaxSparks);
    EXPECT_EQ(g_sparks.front().ticksLeft, 0);
    EXPECT_EQ(g_sparks.back().ticksLeft, static_cast<std::int32_t>(kMaxSparks - 1));

    // Room made by removal can be used again.
    RemoveExpiredSparks();
    // Only the first spark had 0 ticks, so removal freed exactly one place. Appending looks at the
    // bound and not at the ticks: a spark with -7 is accepted and stays until the next removal.
    EXPECT_TRUE(AppendSpark(Distinct(-7, 1)));
    EXPECT_EQ(g_sparks.back().ticksLeft, -7);
}

} // namespace

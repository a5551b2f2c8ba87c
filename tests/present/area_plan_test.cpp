#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "area_plan.h"

namespace {

constexpr PixelRect kBounds{0, 0, 400, 300};
constexpr std::int64_t kNever = std::numeric_limits<std::int32_t>::max(); // a call dearer than any area

// One plan, as its own copy: each planner reuses its buffers.
std::vector<PixelRect> PlanAreas(std::span<const PixelRect> boxes, const PixelRect& bounds, const CallCost& cost)
{
    AreaPlanner planner;
    const std::span<const PixelRect> areas = planner.Plan(boxes, bounds, cost);
    return {areas.begin(), areas.end()};
}

std::int64_t PointsOf(const std::vector<PixelRect>& areas)
{
    std::int64_t points = 0;
    for (const PixelRect& area : areas) {
        points += area.Size();
    }
    return points;
}

// Two boxes share an area exactly when the points their union adds cost no more than the call it
// saves, whatever a call costs; overlapping boxes always share one; the bounds clip every box.
TEST(PlanAreasTest, TwoBoxesShareAnAreaExactlyWhenTheUnionCostsLessThanACall)
{
    struct Case {
        const char* name;
        PixelRect a;
        PixelRect b;
    };
    const Case cases[] = {
        {"side by side", {10, 10, 17, 17}, {30, 12, 37, 19}},
        {"one above the other", {10, 10, 17, 17}, {11, 40, 18, 47}},
        {"diagonal", {10, 10, 17, 17}, {60, 60, 67, 67}},
        {"far apart", {0, 0, 7, 7}, {390, 290, 397, 297}},
        {"touching", {10, 10, 17, 17}, {17, 10, 24, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelRect boxes[] = {c.a, c.b};
        const std::int64_t added = Union(c.a, c.b).Size() - c.a.Size() - c.b.Size();
        for (const JoinBy joinBy : {JoinBy::Areas, JoinBy::HeldPoints}) {
            EXPECT_EQ(PlanAreas(boxes, kBounds, {added, joinBy}), (std::vector<PixelRect>{Union(c.a, c.b)}));
            if (added > 0) {
                EXPECT_EQ(PlanAreas(boxes, kBounds, {added - 1, joinBy}), (std::vector<PixelRect>{c.a, c.b}));
            }
        }
    }
    for (const std::int64_t call : {std::int64_t{0}, std::int64_t{4096}, kNever}) {
        SCOPED_TRACE(call);
        const PixelRect overlapping[] = {{10, 10, 20, 20}, {15, 15, 25, 25}};
        EXPECT_EQ(PlanAreas(overlapping, kBounds, {call}), (std::vector<PixelRect>{{10, 10, 25, 25}}));
        const PixelRect clipped[] = {{-3, -3, 4, 4}};
        EXPECT_EQ(PlanAreas(clipped, kBounds, {call}), (std::vector<PixelRect>{{0, 0, 4, 4}}));
        const PixelRect outside[] = {{-10, -10, -3, -3}, {400, 0, 407, 7}};
        EXPECT_TRUE(PlanAreas(outside, kBounds, {call}).empty());
        EXPECT_TRUE(PlanAreas({}, kBounds, {call}).empty());
    }
}

// A drag leaves its sparks along a line. Joined by the points they hold, each area is held to what
// its own boxes need, so that at any cost of a call the line takes in no more points than joined
// by their rectangles, in at least as many areas; at a call dearer than the whole line both give
// one area, and at a call cheaper than a box's gap both give one a box.
TEST(PlanAreasTest, ARowAlongADiagonalIsCutIntoPiecesNearItWhenJoinedByHeldPoints)
{
    std::vector<PixelRect> boxes;
    for (int k = 0; k < 28; ++k) {
        boxes.push_back({5 + 10 * k, 3 + 10 * k, 12 + 10 * k, 10 + 10 * k});
    }
    bool cutShorter = false;
    for (std::int64_t call = 1; call <= std::int64_t{1} << 20; call *= 2) {
        SCOPED_TRACE(call);
        const std::vector<PixelRect> byAreas = PlanAreas(boxes, kBounds, {call, JoinBy::Areas});
        const std::vector<PixelRect> byHeld = PlanAreas(boxes, kBounds, {call, JoinBy::HeldPoints});
        EXPECT_LE(PointsOf(byHeld), PointsOf(byAreas));
        EXPECT_GE(byHeld.size(), byAreas.size());
        cutShorter = cutShorter || PointsOf(byHeld) < PointsOf(byAreas);
    }
    EXPECT_TRUE(cutShorter) << "the row was never cut into pieces";
    EXPECT_EQ(PlanAreas(boxes, kBounds, {kNever, JoinBy::HeldPoints}).size(), 1u);
    EXPECT_EQ(PlanAreas(boxes, kBounds, {1, JoinBy::HeldPoints}).size(), boxes.size());
}

// Over random scatterings and costs of a call: the areas lie inside the bounds, never overlap,
// cover every point of every box that the bounds hold, and take in no more than the bounds.
TEST(PlanAreasTest, AreasAreDisjointAndCoverEveryBox)
{
    std::mt19937 rng(20261222u);
    for (int round = 0; round < 300; ++round) {
        const CallCost cost{std::uniform_int_distribution<std::int64_t>(0, 200000)(rng),
                            round % 2 == 0 ? JoinBy::Areas : JoinBy::HeldPoints};
        SCOPED_TRACE(testing::Message() << "round " << round << ", a call " << cost.callInPoints);
        std::vector<PixelRect> boxes;
        const int count = std::uniform_int_distribution<int>(1, 120)(rng);
        const int spread = std::uniform_int_distribution<int>(20, 500)(rng);
        for (int k = 0; k < count; ++k) {
            const int x = std::uniform_int_distribution<int>(-20, spread)(rng);
            const int y = std::uniform_int_distribution<int>(-20, spread)(rng);
            const int reach = std::uniform_int_distribution<int>(0, 4)(rng);
            // Squares and single rows, as the frame's footprint names them.
            if (k % 2 == 0) {
                boxes.push_back({x - reach, y - reach, x + reach + 1, y + reach + 1});
            } else {
                boxes.push_back({x - reach, y, x + reach + 1, y + 1});
            }
        }
        const std::vector<PixelRect> areas = PlanAreas(boxes, kBounds, cost);
        for (std::size_t i = 0; i < areas.size(); ++i) {
            ASSERT_FALSE(areas[i].Empty());
            ASSERT_EQ(Intersection(areas[i], kBounds), areas[i]) << "area " << i << " leaves the bounds";
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                ASSERT_TRUE(Intersection(areas[i], areas[j]).Empty()) << "areas " << i << " and " << j << " overlap";
            }
        }
        for (const PixelRect& box : boxes) {
            for (int y = box.top; y < box.bottom; ++y) {
                for (int x = box.left; x < box.right; ++x) {
                    if (!kBounds.Contains(x, y)) {
                        continue;
                    }
                    int holders = 0;
                    for (const PixelRect& area : areas) {
                        holders += area.Contains(x, y) ? 1 : 0;
                    }
                    ASSERT_EQ(holders, 1) << "(" << x << ", " << y << ")";
                }
            }
        }
        ASSERT_LE(PointsOf(areas), kBounds.Size());
    }
}

} // namespace

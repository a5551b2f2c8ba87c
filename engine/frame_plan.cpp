#include "frame_plan.h"

#include "spark.h"
#include "spark_look.h"

std::atomic<ScreenSize> g_screenSize{};
static_assert(std::atomic<ScreenSize>::is_always_lock_free, "a frame reads the size without waiting");

namespace {

// The square around a diamond, which costs less work in memory than a rectangle for each of its
// rows (docs/MEASUREMENTS.md).
void AddAreas(std::span<const GlowDiamond> diamonds, std::vector<PixelRect>& areas)
{
    for (const GlowDiamond& d : diamonds) {
        areas.push_back({d.x - d.reach, d.y - d.reach, d.x + d.reach + 1, d.y + d.reach + 1});
    }
}

} // namespace

void PlanFrame(FramePlan& plan, bool painting)
{
    if (!painting) {
        // Between frames a spark's last image is at (x, y), where the undo looks for it at
        // (prevX, prevY); the next motion step sets both anew.
        for (Spark& spark : g_sparks) {
            if (!spark.hidden) {
                spark.prevX = spark.x;
                spark.prevY = spark.y;
            }
        }
    }
    plan.painting = painting;
    plan.bounds = ScreenBounds();
    const std::int32_t width = plan.bounds.right;
    const std::int32_t height = plan.bounds.bottom;
    FrameFootprint& footprint = plan.footprint;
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
    plan.areas.clear();
    AddAreas(footprint.undone, plan.areas);
    AddAreas(footprint.painted, plan.areas);
}

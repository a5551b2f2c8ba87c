// The GDI objects behind the screens: made once, kept, and freed with the screens.

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>

#include "counting_gdi_objects.h"
#include "emitter.h"
#include "frame_sinks.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "win32_platform.h"
#include "win32_test_support.h"
#include "worker_ticks.h"

namespace {

// The area screens keep their objects: over a long drag with clicks, played twice the same way,
// the second time makes no device context or DIB, and all are freed once the workers' screens
// are given back.
TEST(Win32ScreenObjects, ASteadyDragWithClicksMakesNoGdiObjectAndAllAreFreedAtTheEnd)
{
    CountingGdiObjects objects;
    Win32Platform real(SparkDisplay::Screen, objects);
    PresentSinks sinks(real, kDefaultScreenAccess);
    PlayedMouse platform(real);
    LoadDefaults();
    g_screenSize = {platform.ScreenWidth(), platform.ScreenHeight()};
    GdiObjectCounts afterFirst;
    {
        InputWorkerState input(platform, sinks);
        RenderWorkerState render(platform, sinks);
        for (int pass = 0; pass < 2; ++pass) {
            g_sparks.clear();
            g_cursor = {};
            SeedRandom(2026);
            for (int tick = 0; tick < 240 || !g_sparks.empty(); ++tick) {
                if (tick < 240) {
                    platform.cursorX = 40 + tick * 4;
                    platform.cursorY = 300 + static_cast<int>(120 * std::sin(tick * 0.05));
                    platform.button = tick % 30 == 0 ? 0x8000 : 0;
                    InputTick(input);
                }
                RenderTick(render);
            }
            if (pass == 0) {
                afterFirst = objects.Counts();
                EXPECT_GT(afterFirst.made, 0) << "the screens were never used";
            }
        }
        EXPECT_EQ(objects.Counts().made, afterFirst.made) << "the second pass made GDI objects";
    }
    EXPECT_EQ(objects.Counts().freed, objects.Counts().made) << "objects were not freed with the screens";
}

} // namespace

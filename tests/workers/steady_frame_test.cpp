#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "emitter.h"
#include "settings.h"
#include "spark.h"
#include "test_platform.h"
#include "worker_ticks.h"

// GCC cannot see that the operator new below takes its memory from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of this test binary goes through here and is counted while counting is on.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A burst, and a drag with the button held, through both workers' ticks on the batched screen:
// after the first frames, which grow the buffers, no frame allocates.
TEST(SteadyFrameTest, ABurstAndADragDrawFrameAfterFrameWithoutAllocating)
{
    struct Case {
        const char* name;
        int step; // the cursor's move each tick
    };
    for (const Case c : {Case{"a burst", 0}, Case{"a drag", 6}}) {
        SCOPED_TRACE(c.name);
        TestPlatform platform(640, 480);
        SetPlatform(platform, platform.Sinks());
        platform.SetScreenAccess(TestPlatform::Access::Batched);
        LoadDefaults();
        g_sparks.clear();
        g_cursor = {100, 240, 0};
        g_prevCursor = g_cursor;
        SeedRandom(7);
        InputWorkerState input(platform, platform.Sinks());
        RenderWorkerState render(platform, platform.Sinks());
        long allocations = 0;
        for (int tick = 0; tick < 140; ++tick) {
            platform.SetCursor(100 + (tick * c.step) % 440, 240 + (tick % 20) - 10);
            platform.SetButtonSteady(tick == 0 || c.step != 0 ? 0x8000 : 0);
            std::lock_guard lock(g_engineLock);
            InputTick(input);
            const long before = g_allocations.load();
            g_counting = tick >= 40;
            RenderTick(render);
            g_counting = false;
            allocations += g_allocations.load() - before;
            ASSERT_FALSE(g_sparks.empty()) << "tick " << tick;
        }
        EXPECT_EQ(allocations, 0) << "allocations over 100 steady frames";
    }
}

} // namespace

#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "emitter.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "spark_engine.h"
#include "test_platform.h"
#include "workers.h"

// Engine state as at program start, a 64 x 48 test screen, and no worker alive.
class WorkerTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 64;
    static constexpr std::int32_t kHeight = 48;
    static constexpr ColorRef kBackground = 0x00102030;

    WorkerTest() : platform_(kWidth, kHeight, kBackground) {}

    void SetUp() override
    {
        SetPlatform(platform_, platform_.Sinks());
        LoadDefaults();
        g_sparks.clear();
        g_cursor = {};
        g_prevCursor = {};
        g_screenSize = {0, 0};
        SeedRandom(1);
    }

    void TearDown() override
    {
        platform_.SetFreeRunning(true);
        platform_.CloseErrorBox();
        ASSERT_TRUE(StopWorkers(TestPlatform::kWaitBound)) << "a worker did not end";
        EXPECT_EQ(platform_.GetCounts().interleavings, 0) << "two workers of one kind were at work";
        EXPECT_EQ(platform_.GetCounts().screensOut, 0) << "a screen was not given back";
    }

    // An input worker alone, as while the render state runs; it has done its first tick when
    // this returns.
    void StartInput()
    {
        g_renderState = STATE_RUNNING;
        g_inputState = STATE_RUNNING;
        ASSERT_TRUE(engine_.StartInputWorker());
        ASSERT_TRUE(platform_.AwaitSleepers());
    }

    void StartRender()
    {
        g_renderState = STATE_RUNNING;
        ASSERT_TRUE(engine_.StartRenderWorker());
        ASSERT_TRUE(platform_.AwaitSleepers());
    }

    // Lets the sleeping worker run one more tick and waits until it sleeps again.
    void Tick()
    {
        platform_.WakeSleepers();
        ASSERT_TRUE(platform_.AwaitSleepers());
    }

    // Lets the sleeping worker go on after a stop and waits for it to end.
    void WakeAndAwaitEnd()
    {
        platform_.WakeSleepers();
        ASSERT_TRUE(WaitForWorkers(TestPlatform::kWaitBound));
    }

    TestPlatform platform_;
    CSparkEngine engine_;
};

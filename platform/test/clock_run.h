#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "test_platform.h"

// Waits that end on a coarse timer's interrupt, every `interval` from 0: Windows' default is
// 15.625 ms.
TestClock::WaitModel InterruptGrid(TickTime interval);
// Waits that end late by up to `most`, at random.
TestClock::WaitModel LateAtRandom(TickTime most, std::uint32_t seed);

// When the ticks of both workers began, on a clock that runs on its own.
struct ClockRun {
    bool ran = false; // both workers started, ran to the end and stopped
    std::vector<TickTime> render;
    std::vector<TickTime> input;
    // Every reading of the cursor, one an input tick, and every frame drawn (one a render tick),
    // with the first frame drawn after each reading, in the order of the engine lock.
    std::vector<TickTime> readings;
    std::vector<TickTime> frames;
    std::vector<std::size_t> frameAfter;

    // The longest time from a reading, whose tick throws sparks, to the frame that shows them;
    // readings from `skipFrom` to before `skipTo` are left out.
    TickTime LongestWaitForAFrame(TickTime skipFrom = {}, TickTime skipTo = {}) const;
};

// Both workers at the default settings on the platform's clock for `length` of it, from an empty
// list and the cursor at (0, 0), with the cursor a few points further at every query, so that every input tick throws
// sparks and sparks are always in the air. The hooks run at the start of the work of each tick.
ClockRun RunWorkersOnClock(TestPlatform& platform, TickTime length, std::function<void()> onInputTick = {},
                           std::function<void()> onRenderTick = {});

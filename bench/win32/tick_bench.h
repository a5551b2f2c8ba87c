#pragma once

#include <mutex>
#include <vector>

#include "bench_stats.h"

// What the workers' ticks did in a sustained run, in the order of the engine lock: each reading of
// the cursor, and when each frame's work began and ended. A frame shows the sparks of every reading
// made before its work began.
class TickLog {
public:
    void Reading(bench::Clock::time_point at);
    void FrameBegan(bench::Clock::time_point at);
    void FrameEnded(bench::Clock::time_point at);
    void Clear();

    // Frames and input ticks a second over `length`, the time between frames, and the time from a
    // reading to the end of the frame that shows its sparks (`shownAfter` is added to each: the
    // time the layer's thread takes to show a picture handed over), as rows of the table.
    void AddTo(bench::Table& table, bench::Clock::duration length, double shownAfterMs = 0) const;

private:
    mutable std::mutex mutex_;
    std::vector<bench::Clock::time_point> readings_;
    std::vector<std::size_t> frameAfter_; // the first frame begun after each reading
    std::vector<bench::Clock::time_point> frameBegins_;
    std::vector<bench::Clock::time_point> frameEnds_;
};

// Windows' waits on its default 15.625 ms interrupt, on the test platform's virtual clock: the
// ticks a second of a sleep of 16 ms after each tick against the workers' deadlines.
void AddWindowsTickModel(bench::Table& table);

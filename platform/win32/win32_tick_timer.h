#pragma once

#include "tick_schedule.h"

// The time of the performance counter: steady, and finer than a microsecond.
TickTime PerformanceCounterNow();

// One thread's waits until a due time on PerformanceCounterNow's clock, on a waitable timer set
// to a relative due time, which the wall clock does not move. A high-resolution timer (Windows 10
// 1803 and later) ends a wait within a fraction of a millisecond of it. Any other wait ends on
// the system timer's interrupt, 15.625 ms apart unless the process asks for a finer one
// (FineTimerHold).
class WaitTimer {
public:
    // allowHighResolution false: as on a system that refuses the high-resolution flag.
    explicit WaitTimer(bool allowHighResolution = true);
    ~WaitTimer();
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

    bool HighResolution() const { return highResolution_; }
    // Returns at once when the due time has passed; never before it.
    void WaitUntil(TickTime deadline);

private:
    void* timer_ = nullptr;
    bool highResolution_ = false;
};

// What asks the system for a finer timer and gives it back: timeBeginPeriod and timeEndPeriod.
struct TimerPeriodCalls {
    unsigned (*begin)(unsigned milliseconds) = nullptr; // 0 when granted
    unsigned (*end)(unsigned milliseconds) = nullptr;
};

// The system timer at 1 ms while held, for waits that are not high-resolution. A finer timer
// costs power, so it is held only while sparks are in the air. Without calls of its own it takes
// winmm's, loaded from System32 at the first hold; where that fails, holding does nothing.
class FineTimerHold {
public:
    explicit FineTimerHold(TimerPeriodCalls calls = {}) : calls_(calls) {}
    ~FineTimerHold() { Hold(false); }
    FineTimerHold(const FineTimerHold&) = delete;
    FineTimerHold& operator=(const FineTimerHold&) = delete;

    void Hold(bool hold);
    bool Held() const { return held_; }

private:
    TimerPeriodCalls calls_;
    bool loaded_ = false;
    bool held_ = false;
};

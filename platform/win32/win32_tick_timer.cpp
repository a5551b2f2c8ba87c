/*
 * Reads the performance counter as a TickTime and waits for deadlines on that clock. WaitTimer
 * owns a waitable timer, high-resolution where the system grants it, and lends it to an ArmedTimer
 * for each wait; WaitForDeadline drives that through SteadyNow, Arm and AwaitFired. FineTimerHold
 * separately raises the system timer's rate through winmm, for waits that run on its interrupt.
 */
#include "win32_tick_timer.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

std::int64_t CounterFrequency()
{
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        // Never zero, because PerformanceCounterNow divides by it.
        return f.QuadPart > 0 ? f.QuadPart : 1;
    }();
    return frequency;
}

} // namespace

TickTime PerformanceCounterNow()
{
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    const std::int64_t frequency = CounterFrequency();
    // Whole seconds are split off so that the multiplication cannot overflow. At 10,000,000 counts
    // a second, 25,000,000 counts give 2 s and a rest of 5,000,000, which is 500,000,000 ns.
    // Multiplying the full count by 1,000,000,000 would pass 64 bits after about 15 minutes.
    const std::int64_t seconds = count.QuadPart / frequency;
    const std::int64_t rest = count.QuadPart % frequency;
    return std::chrono::seconds(seconds) + TickTime(rest * 1'000'000'000 / frequency);
}

WaitTimer::WaitTimer(bool allowHighResolution)
{
    if (allowHighResolution) {
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        highResolution_ = timer_ != nullptr;
    }
    // Reached when high resolution was not allowed or was refused; highResolution_ then stays
    // false.
    if (timer_ == nullptr) {
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
}

WaitTimer::~WaitTimer()
{
    if (timer_ != nullptr) {
        ::CloseHandle(timer_);
    }
}

namespace {

// The timer as WaitForDeadline hands waits to it.
class ArmedTimer final : public OneShotTimer {
public:
    explicit ArmedTimer(HANDLE timer) : timer_(timer) {}

    TickTime SteadyNow() override { return PerformanceCounterNow(); }
    bool Arm(std::int64_t due) override
    {
        LARGE_INTEGER time{};
        // Passed on unchanged: SetWaitableTimer counts in units of 100 ns and takes a negative
        // value as relative to now.
        time.QuadPart = due;
        armed_ = timer_ != nullptr && ::SetWaitableTimer(timer_, &time, 0, nullptr, nullptr, FALSE);
        return armed_;
    }
    void AwaitFired(TickTime bound) override
    {
        // Rounded up to the millisecond of the wait calls.
        const auto milliseconds = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(bound).count());
        // The bound also limits the wait on an armed timer. Without an armed timer, or when the
        // wait fails, a plain sleep takes its place, so the caller does not spin.
        if (!armed_ || ::WaitForSingleObject(timer_, milliseconds) == WAIT_FAILED) {
            ::Sleep(milliseconds);
        }
        armed_ = false;
    }

private:
    HANDLE timer_;
    bool armed_ = false;
};

} // namespace

void WaitTimer::WaitUntil(TickTime deadline)
{
    ArmedTimer timer(timer_);
    WaitForDeadline(timer, deadline);
}

namespace {

// winmm's timeBeginPeriod and timeEndPeriod, loaded once; none where that fails. winmm is no
// KnownDLL: only System32's is loaded, never one beside the program, and it stays loaded.
TimerPeriodCalls WinmmPeriodCalls()
{
    using PeriodCall = UINT(WINAPI*)(UINT);
    static PeriodCall begin = nullptr;
    static PeriodCall end = nullptr;
    static const bool loaded = [] {
        const HMODULE winmm = ::LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (winmm == nullptr) {
            return false;
        }
        begin = reinterpret_cast<PeriodCall>(reinterpret_cast<void (*)()>(::GetProcAddress(winmm, "timeBeginPeriod")));
        end = reinterpret_cast<PeriodCall>(reinterpret_cast<void (*)()>(::GetProcAddress(winmm, "timeEndPeriod")));
        // Both or neither: a period that was begun must be possible to end.
        return begin != nullptr && end != nullptr;
    }();
    if (!loaded) {
        return {};
    }
    return {[](unsigned ms) -> unsigned { return begin(ms); }, [](unsigned ms) -> unsigned { return end(ms); }};
}

} // namespace

void FineTimerHold::Hold(bool hold)
{
    // Repeated calls stop here, which keeps each granted begin matched by exactly one end.
    if (hold == held_) {
        return;
    }
    // Calls given to the constructor are kept, and winmm is tried once at most.
    if (hold && calls_.begin == nullptr && !loaded_) {
        loaded_ = true;
        calls_ = WinmmPeriodCalls();
    }
    if (calls_.begin == nullptr || calls_.end == nullptr) {
        return;
    }
    if (hold) {
        // A refused request leaves held_ false, so no end is sent for it.
        held_ = calls_.begin(1) == 0;
    } else {
        calls_.end(1);
        held_ = false;
    }
}

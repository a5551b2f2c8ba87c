// The mouse played from a clock over the real platform, with the workers' ticks timed.

#include "metered_platform.h"

#include <cmath>
#include <optional>

using namespace bench;
using namespace std::chrono_literals;

namespace {

// Whether the calling thread is the input worker's, as it said when it started.
thread_local bool t_inputThread = false;
// When the calling thread's last wait for its tick returned.
thread_local std::optional<Clock::time_point> t_sleepEnded;

constexpr auto kPressLength = 100ms;

double TriangleWave(double seconds, double period)
{
    const double phase = std::fmod(seconds, period) / period;
    return phase < 0.5 ? phase * 2 : 2 - phase * 2;
}

} // namespace

ScriptedPlatform::ScriptedPlatform(Win32Platform& inner, ScreenAccess access, std::int32_t width, std::int32_t height)
    : MeteredPlatform(inner, access), width_(width), height_(height), start_(Clock::now())
{
}

void ScriptedPlatform::WorkerStarts(Worker worker)
{
    t_inputThread = worker == Worker::Input;
    inner_.WorkerStarts(worker);
}

bool ScriptedPlatform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    const auto now = Clock::now();
    if (t_sleepEnded && Recording()) {
        std::lock_guard lock(timesMutex_);
        lockWaits_.push_back(Ms(now - *t_sleepEnded));
    }
    std::int32_t realX = 0;
    std::int32_t realY = 0;
    inner_.GetCursorPos(realX, realY);
    if (Recording()) {
        ticks_.Reading(Clock::now());
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    constexpr int kMargin = 20;
    x = kMargin + static_cast<std::int32_t>(TriangleWave(seconds, 4.0) * (width_ - 2 * kMargin));
    y = kMargin + static_cast<std::int32_t>(TriangleWave(seconds, 2.6) * (height_ - 2 * kMargin));
    // That point opens the program's error box, which would stop the workers.
    if (x == 666 && y == 666) {
        ++x;
    }
    return true;
}

std::uint16_t ScriptedPlatform::GetPrimaryButtonState()
{
    inner_.GetPrimaryButtonState();
    const auto elapsed = Clock::now() - start_;
    const auto press = elapsed / kClickPeriod;
    if (elapsed - press * kClickPeriod >= kPressLength) {
        return 0;
    }
    // As Windows reports it: bit 0 on the first query after the press, then the down bit only.
    if (press != lastPress_) {
        lastPress_ = press;
        return 0x8001;
    }
    return 0x8000;
}

bool ScriptedPlatform::FullscreenProgramInFront()
{
    if (!t_inputThread && Recording()) {
        ticks_.FrameBegan(Clock::now());
    }
    return inner_.FullscreenProgramInFront();
}

void ScriptedPlatform::WaitUntil(TickTime deadline)
{
    if (!t_inputThread && Recording()) {
        const auto now = Clock::now();
        ticks_.FrameEnded(now);
        if (t_sleepEnded) {
            std::lock_guard lock(timesMutex_);
            renderTicks_.push_back(Ms(now - *t_sleepEnded));
        }
    }
    inner_.WaitUntil(deadline);
    t_sleepEnded = Clock::now();
}

std::vector<double> ScriptedPlatform::LockWaits()
{
    std::lock_guard lock(timesMutex_);
    return lockWaits_;
}

std::vector<double> ScriptedPlatform::RenderTicks()
{
    std::lock_guard lock(timesMutex_);
    return renderTicks_;
}

bool ScriptedPlatform::IsInputThread() const { return t_inputThread; }

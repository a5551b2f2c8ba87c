/*
 * Carries the program's requests to Windows: screen and cursor queries, button state, error boxes,
 * clocks and waits. Each worker sleeps on an event of its own, which Wake sets; the input worker's
 * event is also set by the mouse listener, started at the first wait or press count that needs it.
 * Waits for a wake end at the event or the deadline, whichever comes first, while WaitUntil runs
 * on a timer kept by each thread.
 */
#include "win32_platform.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <ctime>
#include <string>

#include "mouse_reports.h"

namespace {

std::wstring Widen(std::string_view utf8)
{
    // The conversion takes its length as an int and fails on a length of zero, so both cases end
    // here as an empty string.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int inLength = static_cast<int>(utf8.size());
    // With no output buffer this only measures. The input length is explicit, so the count has no
    // terminator in it: "abc" gives 3.
    const int outLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
    if (outLength <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(outLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, wide.data(), outLength);
    return wide;
}

} // namespace

Win32Platform::Win32Platform(SparkDisplay display, GdiObjects& objects)
    : objects_(objects), composited_(DesktopIsComposited()),
      layer_(display == SparkDisplay::Layer ? Win32Layer::Create() : nullptr),
      highResolutionWaits_(WaitTimer().HighResolution())
{
    for (void*& wake : wakes_) {
        // Auto-reset and unset at first: a wake sent before the wait is kept for it, one wait uses
        // it up, and several wakes in between count as one.
        wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
}

Win32Platform::~Win32Platform()
{
    // The listener's thread sets the input worker's event, so it has to go before the handles are
    // closed.
    mouseWake_.reset();
    for (void* wake : wakes_) {
        if (wake != nullptr) {
            ::CloseHandle(wake);
        }
    }
}

std::unique_ptr<AreaScreen> Win32Platform::TakeScreenAreas() { return ::TakeScreenAreas(objects_); }

std::unique_ptr<PixelSurface> Win32Platform::TakeScreenPixels() { return ::TakeScreenPixels(objects_); }

std::int32_t Win32Platform::ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

std::int32_t Win32Platform::ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

bool Win32Platform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    POINT point{};
    if (!::GetCursorPos(&point)) {
        return false;
    }
    x = point.x;
    y = point.y;
    return true;
}

bool Win32Platform::FullscreenProgramInFront() { return fullscreen_.ProgramInFront(); }

// The key state names the physical buttons; the swap is asked anew at every query, so that a
// change in the mouse settings counts from the next tick on.
std::uint16_t Win32Platform::GetPrimaryButtonState()
{
    const int key = PrimaryButton(::GetSystemMetrics(SM_SWAPBUTTON) != 0) == MouseButton::Left ? VK_LBUTTON
                                                                                               : VK_RBUTTON;
    return static_cast<std::uint16_t>(::GetAsyncKeyState(key));
}

void Win32Platform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    const std::wstring wideCaption = Widen(caption);
    const std::wstring wideText = Widen(text);
    ::MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_ICONERROR);
}

TickTime Win32Platform::Now() { return PerformanceCounterNow(); }

void Win32Platform::WaitUntil(TickTime deadline)
{
    thread_local WaitTimer timer;
    timer.WaitUntil(deadline);
}

namespace {

// Asks Windows to run the process for efficiency (lower clocks, efficient cores) or lets it go
// back to full speed: SetProcessInformation with ProcessPowerThrottling, Windows 10 1709 and
// later. Where the call is missing, nothing changes.
void RunForEfficiency(bool efficient)
{
    struct PowerThrottlingState {
        ULONG version;
        ULONG controlMask;
        ULONG stateMask;
    };
    constexpr int kProcessPowerThrottling = 4;
    constexpr ULONG kThrottlingVersion = 1;
    constexpr ULONG kExecutionSpeed = 0x1;
    using SetInformationCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    static const auto call = reinterpret_cast<SetInformationCall>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
    if (call == nullptr) {
        return;
    }
    // The control mask stays set in both cases: with a state of 0 it turns throttling off
    // outright, where clearing both would leave the choice to Windows.
    PowerThrottlingState state{kThrottlingVersion, kExecutionSpeed, efficient ? kExecutionSpeed : 0};
    call(::GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

} // namespace

// Without both events the workers tick as ever.
bool Win32Platform::IdleWaits() { return wakes_[0] != nullptr && wakes_[1] != nullptr; }

MouseWake* Win32Platform::StartedMouseWake()
{
    std::lock_guard lock(mouseWakeMutex_);
    if (!mouseWakeTried_) {
        // Marked before the attempt, so a failed start is not repeated on later calls, which then
        // get null.
        mouseWakeTried_ = true;
        mouseWake_ = MouseWake::Start(wakes_[static_cast<int>(Worker::Input)]);
    }
    return mouseWake_.get();
}

std::optional<int> Win32Platform::TakePrimaryPresses()
{
    if (MouseWake* const mouse = StartedMouseWake()) {
        return mouse->TakePrimaryPresses();
    }
    // Nothing is listening, which differs from a count of 0: no presses reported.
    return std::nullopt;
}

bool Win32Platform::WaitForWake(Worker worker, TickTime deadline)
{
    void* const wake = wakes_[static_cast<int>(worker)];
    if (worker == Worker::Input) {
        StartedMouseWake();
    }
    DWORD timeout = INFINITE;
    if (deadline != TickTime::max()) {
        // A deadline already past becomes a zero wait; a negative count would turn into a huge
        // DWORD.
        const TickTime left = std::max(deadline - PerformanceCounterNow(), TickTime::zero());
        // Rounded up, since rounding down would end the wait before the deadline: 2.3 ms left
        // waits 3 ms, and 0.3 ms waits 1 instead of 0.
        timeout = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    // While the render worker waits for work nothing is drawn: the process may run for efficiency
    // until its next frame, and gives that up before it.
    if (worker == Worker::Render) {
        RunForEfficiency(true);
    }
    // False for a timeout and for a failed wait alike.
    const bool woken = ::WaitForSingleObject(wake, timeout) == WAIT_OBJECT_0;
    if (worker == Worker::Render) {
        RunForEfficiency(false);
    }
    return woken;
}

void Win32Platform::Wake(Worker worker)
{
    if (void* const wake = wakes_[static_cast<int>(worker)]; wake != nullptr) {
        ::SetEvent(wake);
    }
}

void Win32Platform::HoldFineTimer(bool hold)
{
    if (!highResolutionWaits_) {
        fineTimer_.Hold(hold);
    }
}

std::uint32_t Win32Platform::CurrentTime() { return static_cast<std::uint32_t>(std::time(nullptr)); }

#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "frame_sinks.h"
#include "platform.h"
#include "win32_fullscreen.h"
#include "win32_layer.h"
#include "win32_mouse_wake.h"
#include "win32_screen.h"
#include "win32_tick_timer.h"

// Batched is the program's way to the screen; per-pixel stays for comparison and for the tests.
// The program hands it to the sinks it builds from the platform.
#if defined(EMBERWISP_PER_PIXEL_SCREEN)
inline constexpr ScreenAccess kDefaultScreenAccess = ScreenAccess::PerPixel;
#else
inline constexpr ScreenAccess kDefaultScreenAccess = ScreenAccess::Batched;
#endif

// Where the sparks are shown: written onto the screen, or on a layer over it.
enum class SparkDisplay { Screen, Layer };

// The platform of the real program: the whole screen through its device context, or the layer's
// windows over it, as primitives for the sinks (PresentSinks); the mouse through the cursor and
// key-state queries. No Windows header leaks out of this one.
class Win32Platform final : public Platform, public DisplayPrimitives {
public:
    // A layer that cannot be made leaves the sparks on the screen, where they are drawn only in a
    // format that allows it (DrawableFormat). The screen's GDI objects come
    // from `objects`, which outlives the platform and every screen it hands out.
    explicit Win32Platform(SparkDisplay display = SparkDisplay::Screen, GdiObjects& objects = SystemGdiObjects());
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    // The device context is taken only once a tick touches the screen, and released with the
    // screen.
    std::unique_ptr<AreaScreen> TakeScreenAreas() override;
    std::unique_ptr<PixelSurface> TakeScreenPixels() override;
    // Asked once, when the platform is made.
    bool DesktopComposited() override { return composited_; }
    Win32Layer* Layer() override { return layer_.get(); }
    std::int32_t ScreenWidth() override;
    std::int32_t ScreenHeight() override;
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    // See FullscreenDetector.
    bool FullscreenProgramInFront() override;
    // VK_LBUTTON, or VK_RBUTTON while SM_SWAPBUTTON says the buttons are swapped.
    std::uint16_t GetPrimaryButtonState() override;
    // Counted from the mouse's raw input (MouseWake, started at the first call or wait); nullopt
    // where that cannot be had.
    std::optional<int> TakePrimaryPresses() override;
    // Shown through the wide call, so that Russian texts come out right on any code page.
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    TickTime Now() override;
    // On a waitable timer of the calling thread's own, at relative due times.
    void WaitUntil(TickTime deadline) override;
    // Where waits are not high-resolution, the system timer at 1 ms.
    void HoldFineTimer(bool hold) override;
    bool IdleWaits() override;
    // On an event of the worker's own, with a timeout counted on the performance counter; the
    // input worker's event is also set by the mouse (MouseWake).
    bool WaitForWake(Worker worker, TickTime deadline) override;
    void Wake(Worker worker) override;
    std::uint32_t CurrentTime() override;

private:
    // Started once, by the input worker; nullptr where it could not be.
    MouseWake* StartedMouseWake();

    GdiObjects& objects_;
    bool composited_;
    std::unique_ptr<Win32Layer> layer_;
    bool highResolutionWaits_;
    FineTimerHold fineTimer_;
    // Auto-reset events, one for each Worker.
    void* wakes_[2] = {};
    std::mutex mouseWakeMutex_;
    bool mouseWakeTried_ = false;
    std::unique_ptr<MouseWake> mouseWake_;
    FullscreenDetector fullscreen_;
};

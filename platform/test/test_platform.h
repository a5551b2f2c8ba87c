#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frame_sinks.h"
#include "lent_screens.h"
#include "platform.h"
#include "recording_layer.h"
#include "scripted_input.h"
#include "test_clock.h"

// A scripted stand-in for Windows that lets a test drive the workers tick by tick. It is made of
// its virtual clock (TestClock), its scripted mouse (ScriptedInput), the screens it lends from a
// picture in memory (LentScreens) and, once used, its layer (RecordingLayer); each call of the
// workers goes to the one it concerns. The platform itself knows which worker makes each call, by
// what each said as it started, keeps the error box open until the test closes it, and builds the
// sinks the workers reach the screen and the layer through, as the program builds its own.
class TestPlatform final : public Platform, public DisplayPrimitives {
public:
    static constexpr auto kWaitBound = TestClock::kWaitBound;

    TestPlatform(std::int32_t width, std::int32_t height, ColorRef fill = 0);
    ~TestPlatform() override;

    std::unique_ptr<AreaScreen> TakeScreenAreas() override;
    std::unique_ptr<PixelSurface> TakeScreenPixels() override;
    LayerWindows* Layer() override;
    std::int32_t ScreenWidth() override;
    std::int32_t ScreenHeight() override;
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    bool FullscreenProgramInFront() override;
    std::uint16_t GetPrimaryButtonState() override;
    std::optional<int> TakePrimaryPresses() override;
    // Open until the test closes it.
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    TickTime Now() override;
    void WaitUntil(TickTime deadline) override;
    void HoldFineTimer(bool hold) override;
    bool IdleWaits() override;
    bool WaitForWake(Worker worker, TickTime deadline) override;
    void Wake(Worker worker) override;
    std::uint32_t CurrentTime() override;
    void WorkerStarts(Worker worker) override;

    TestClock& Clock() { return clock_; }
    ScriptedInput& Input() { return input_; }
    LentScreens& Screens() { return screens_; }

    // The sinks built from this platform's primitives, as the program builds its own.
    PresentSinks& Sinks() { return sinks_; }

    // How the sinks reach the screen: pixel by pixel (the default), or frame-batched through copies
    // of whole areas, as the real program reaches it, by default at the program's copy cost. A copy
    // call worth fewer pixels splits a small screen's scenes into many areas.
    using Access = ScreenAccess;
    void SetScreenAccess(Access access) { sinks_.SetScreenAccess(access); }
    void SetScreenAccess(Access access, const CallCost& copyCost) { sinks_.SetScreenAccess(access, copyCost); }

    // Shows the sparks on a layer instead of the screen, its tiles at kTestLayerTileCost; set
    // before any worker starts.
    void UseLayer();
    // What the layer was told.
    using LayerRecord = ::LayerRecord;
    LayerRecord GetLayerRecord();

    // What the mouse does at a time of the clock while it runs on its own (Clock().RunClockUntil),
    // as the input applies it; reported, it wakes an idle wait of the input worker as the real
    // platform's report does: when it shows a movement or a primary press.
    using MouseEvent = ScriptedInput::MouseEvent;
    void ScheduleMouse(MouseEvent event);
    // A report of the buttons' transitions with the mouse still, as the input counts it; one of a
    // press of the primary button wakes the input worker's idle wait, as the real platform's does.
    void ReportButtons(std::uint16_t buttons);

    // The calls that most tests make, passed on.
    MemorySurface& Screen() { return screens_.Picture(); }
    void SetReportedScreenSize(std::int32_t width, std::int32_t height)
    {
        screens_.SetReportedScreenSize(width, height);
    }
    void SetCursor(std::int32_t x, std::int32_t y) { input_.SetCursor(x, y); }
    void SetButtonSteady(std::uint16_t reading, MouseButton button = MouseButton::Left)
    {
        input_.SetButtonSteady(reading, button);
    }
    void SetFullscreenProgramInFront(bool inFront) { input_.SetFullscreenProgramInFront(inFront); }
    void OnCursorQuery(std::function<void()> hook) { input_.OnCursorQuery(std::move(hook)); }
    void SetTime(std::uint32_t seconds) { clock_.SetTime(seconds); }
    void SetIdleWaits(bool idleWaits) { clock_.SetIdleWaits(idleWaits); }
    bool AwaitSleepers(int count = 1) { return clock_.AwaitSleepers(count); }
    void WakeSleepers() { clock_.WakeSleepers(); }
    void SetFreeRunning(bool freeRunning) { clock_.SetFreeRunning(freeRunning); }

    bool AwaitErrorBox();
    void CloseErrorBox();
    std::string ErrorBoxCaption();
    std::string ErrorBoxText();

    // What the clock, the input and the screens count, and what the platform itself does.
    struct Counts : TestClock::Counts, ScriptedInput::Counts, LentScreens::Counts {
        int errorBoxes = 0;
        int renderThreads = 0; // distinct threads that said they are render workers
        int inputThreads = 0;
        // Calls from a worker after a newer worker of its kind has started: two workers of one
        // kind were at work together.
        int interleavings = 0;
    };
    Counts GetCounts();
    // Waits for a predicate over the counts, bounded.
    bool AwaitCounts(const std::function<bool(const Counts&)>& done);

private:
    // Notes a call of the calling thread; its kind is what it said as it started, nullopt for a
    // thread that said none (the test's own).
    std::optional<Worker> Track();
    // Called with mutex_.
    std::optional<Worker> TrackLocked();

    TestClock clock_;
    ScriptedInput input_;
    LentScreens screens_;
    std::unique_ptr<RecordingLayer> layer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool boxOpen_ = false;
    bool boxCloseRequested_ = false;
    std::string boxCaption_;
    std::string boxText_;
    int errorBoxes_ = 0;
    int threads_[2] = {};          // by Worker: distinct threads that said they are one
    std::uint64_t owners_[2] = {}; // by Worker: the newest thread that said it is one
    int interleavings_ = 0;
    // Last: made once the platform it draws on is.
    PresentSinks sinks_{*this, Access::PerPixel};
};

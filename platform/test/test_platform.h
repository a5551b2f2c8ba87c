#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame_sinks.h"
#include "memory_surface.h"
#include "mouse_reports.h"
#include "platform.h"
#include "recording_layer.h"

// A scripted stand-in for Windows that lets a test drive the workers tick by tick: the screen is
// a MemorySurface, the cursor and the buttons replay what the test sets, the error box stays
// open until the test closes it, and the clock is virtual: it moves only when a wait ends or the
// test moves it. A worker's wait blocks until the test wakes the sleepers (or returns at once in
// free-running mode), or, while the clock runs on its own, until it is the first to end. Every
// wait of the test is bounded, so a lost worker fails the test instead of hanging it.
// The workers reach the screen and the layer through the sinks the program builds from the
// platform's primitives (Sinks(), installed with the platform).
// The clock, the lent screens and the scripted input are each defined in a file of their own
// (test_platform_clock.cpp, _screens.cpp, _input.cpp); test_platform.cpp keeps the bookkeeping.
class TestPlatform final : public Platform, public DisplayPrimitives {
public:
    enum class Kind { Unknown, Render, Input };

    TestPlatform(std::int32_t width, std::int32_t height, ColorRef fill = 0);
    ~TestPlatform() override;

    // Each counts as a screen taken, and is given back when destroyed.
    std::unique_ptr<AreaScreen> TakeScreenAreas() override;
    std::unique_ptr<PixelSurface> TakeScreenPixels() override;
    LayerWindows* Layer() override;
    // The size the platform reports (SetReportedScreenSize), the picture's until set.
    std::int32_t ScreenWidth() override;
    std::int32_t ScreenHeight() override;
    // The cursor the test set (SetCursor, ScheduleMouse); false while queries fail.
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    bool FullscreenProgramInFront() override;
    // The primary button's queued readings, one a query, then its steady one.
    std::uint16_t GetPrimaryButtonState() override;
    // The presses counted from the buttons' reports (ReportButtons, ScheduleMouse) while the
    // platform reports presses (SetPressReports); nullopt otherwise.
    std::optional<int> TakePrimaryPresses() override;
    // Open until the test closes it.
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    // The virtual clock.
    TickTime Now() override;
    // On the model of Windows' timer (SetWaitModel): ends once the test wakes the sleepers, or the
    // clock running on its own reaches the timer's end, also when the deadline has passed; at
    // once while free-running.
    void WaitUntil(TickTime deadline) override;
    // Counted, so that a test sees when the fine timer is held.
    void HoldFineTimer(bool hold) override;
    bool IdleWaits() override;
    // Ends at its deadline also when the test wakes the sleepers, or at once while free-running;
    // without a deadline only a wake ends it.
    bool WaitForWake(Worker worker, TickTime deadline) override;
    void Wake(Worker worker) override;
    // The wall clock the test set, stepped as it scheduled.
    std::uint32_t CurrentTime() override;
    void WorkerStarts(Worker worker) override;

    // The sinks built from this platform's primitives, as the program builds its own.
    PresentSinks& Sinks() { return sinks_; }

    // The picture; touch it only while no worker is between two sleeps.
    MemorySurface& Screen() { return screen_; }

    // How the sinks reach the screen: pixel by pixel (the default), or frame-batched through copies
    // of whole areas, as the real program reaches it, by default at the program's copy cost. A copy
    // call worth fewer pixels splits a small screen's scenes into many areas.
    using Access = ScreenAccess;
    void SetScreenAccess(Access access);
    void SetScreenAccess(Access access, const CallCost& copyCost);

    // Shows the sparks on a layer instead of the screen, its tiles at kTestLayerTileCost; set
    // before any worker starts.
    void UseLayer();
    // What the layer was told.
    using LayerRecord = ::LayerRecord;
    LayerRecord GetLayerRecord();

    // A display of another size than the picture, as after a change of resolution: the screens
    // lent from then on read kInvalidColor and write nothing outside it.
    void SetReportedScreenSize(std::int32_t width, std::int32_t height);
    void SetCursor(std::int32_t x, std::int32_t y);
    void SetCursorQueriesFail(bool fail);
    void SetFullscreenProgramInFront(bool inFront);
    // A physical button's key state: readings handed out one per query while it is the primary
    // button; when they run out, every query reads `steady`.
    void QueueButtonReadings(std::initializer_list<std::uint16_t> readings, MouseButton button = MouseButton::Left);
    void SetButtonSteady(std::uint16_t reading, MouseButton button = MouseButton::Left);
    // Whether the user swapped the buttons, which makes the right one the primary.
    void SetButtonsSwapped(bool swapped);
    // Whether the system reports the buttons' transitions: off (the default), presses show only
    // in the key state, which the test sets apart.
    void SetPressReports(bool reports);
    // The wall clock, which CurrentTime reads: set to `seconds` now, and stepped by `by` once the
    // platform's clock reaches `at`, as a user, the time service or a resume from sleep steps it.
    // The platform's waits hand their due times to a timer that, like Windows' waitable timer,
    // follows the wall clock when given an absolute due time.
    void SetTime(std::uint32_t seconds);
    void StepWallClock(TickTime at, TickTime by);
    // What IdleWaits answers: false (the default) keeps both workers ticking while idle.
    void SetIdleWaits(bool idleWaits);
    // The system reports a movement or a press of the mouse, which wakes the input worker's idle
    // wait; SetCursor alone moves the cursor without a report, as another program may.
    void ReportMouseInput();
    // A report of the buttons' transitions (button_flags) with the mouse still, counted while the
    // platform reports presses; one of a press of the primary button wakes the input worker's
    // idle wait, as the real platform's does.
    void ReportButtons(std::uint16_t buttons);
    // What the mouse does at a time of the clock while it runs on its own (RunClockUntil): the
    // cursor moves there, the left button's readings are queued and its steady reading set, and
    // the system reports it or not: the motion from where the cursor was, or the place itself
    // (`absolute`), with the buttons' transitions. Reported, it wakes an idle wait of the input
    // worker as the real platform's report does: when it shows a movement or a primary press.
    struct MouseEvent {
        TickTime at;
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool reported = true;
        std::vector<std::uint16_t> buttonReadings;
        std::optional<std::uint16_t> buttonSteady;
        std::uint16_t buttons = 0;
        bool absolute = false;
    };
    void ScheduleMouse(MouseEvent event);
    // Runs on the worker's thread at the start of every cursor query or screen take, or of every
    // fullscreen check of the render worker's (one a tick while sparks are in the air).
    void OnCursorQuery(std::function<void()> hook);
    void OnTakeScreen(std::function<void()> hook);
    void OnRenderWork(std::function<void()> hook);

    // When a wait of the timer ends, from the time it is due (the timer's due time, or the bound
    // of the wait) and the time it began; by default then, or at once when that has passed.
    using WaitModel = std::function<TickTime(TickTime deadline, TickTime now)>;
    void SetWaitModel(WaitModel model);
    // Moves the clock on, as a worker's work that takes that long.
    void AdvanceTime(TickTime by);
    // Lets the clock run on its own: whenever all `workers` wait, the one whose wait ends first
    // goes on (the one due first among equals), and the clock moves to that end. Returns once the
    // next wait would end after `until`, with every worker still waiting; false after the bound.
    bool RunClockUntil(int workers, TickTime until);
    // When each wait of the workers of one kind returned, which is when their ticks began.
    std::vector<TickTime> TickStarts(Kind kind);
    // Runs on the worker's thread in each write-back of a batched screen, with the area and the
    // points the frame's write-backs put back, this one's included: another window painting between
    // the copy and the write. Either as the write-back begins, before its looks, or just before each
    // piece's flip, after the look that decided it (the area is the piece).
    using WriteHook = std::function<void(const PixelRect& area, std::span<const PixelRect> frameWrites)>;
    enum class WriteMoment { BeforeTheLooks, BetweenLookAndWrite };
    void OnBeforeWrite(WriteHook hook, WriteMoment moment = WriteMoment::BeforeTheLooks);

    // How the batched screen stores colours, for the screens lent from then on.
    void SetScreenFormat(const ScreenFormat& format);
    // Which calls of the batched screen fail: asked of every read and flip, with the step of the
    // frame it makes as the write-back told it (a read it did not tell is a copy in). Unset, none
    // fails.
    enum class ScreenStep { CopyIn, LookBefore, Flip, LookAfter, TakeBack };
    using CallFails = std::function<bool(ScreenStep step)>;
    void FailScreenCalls(CallFails fails);

    // The calls made on the screen as whole areas, in order, while recording: the copies in, and
    // the flips and ends of each write-back.
    struct AreaCall {
        enum class Kind { Read, Flip, EndWrite } kind;
        PixelRect area;
    };
    void RecordAreaCalls(bool record);
    std::vector<AreaCall> TakeAreaCalls();

    // Waits until `count` sleeps have begun since the last wake. False after the bound.
    bool AwaitSleepers(int count = 1);
    void WakeSleepers();
    // Sleeps return at once (after a yield) while set; setting it also wakes every sleeper.
    void SetFreeRunning(bool freeRunning);

    bool AwaitErrorBox();
    void CloseErrorBox();

    struct Counts {
        int screenTakes = 0;
        int screensOut = 0;
        // Calls that reached the picture: single pixels, and whole areas copied in and put back.
        int pixelReads = 0;
        int pixelWrites = 0;
        int copiesIn = 0;
        int copiesOut = 0;
        std::int64_t pixelsCopiedIn = 0;
        int cursorQueries = 0;
        int buttonQueries = 0;
        int fullscreenChecks = 0;
        int errorBoxes = 0;
        int renderSleeps = 0; // waits for a tick's due time
        int inputSleeps = 0;
        int renderIdleWaits = 0; // waits for a wake
        int inputIdleWaits = 0;
        int fineTimerHolds = 0;
        int fineTimerReleases = 0;
        int renderThreads = 0; // distinct threads that said they are render workers
        int inputThreads = 0;
        // Calls from a worker after a newer worker of its kind has started: two workers of one
        // kind were at work together.
        int interleavings = 0;
        // Calls of the batched screen that were not the step its write-back told for them, and
        // steps told with no call after them.
        int missteps = 0;

        int ScreenCalls() const { return pixelReads + pixelWrites + copiesIn + copiesOut; }
    };
    Counts GetCounts();
    // The due time of every wait, in order.
    std::vector<TickTime> WaitDeadlines();
    std::string ErrorBoxCaption();
    std::string ErrorBoxText();

    // Waits for a predicate over the counts, bounded.
    bool AwaitCounts(const std::function<bool(const Counts&)>& done);

    static constexpr std::chrono::seconds kWaitBound{20};

private:
    class LentScreen;
    class LentAreas;
    class ModelTimer;
    // Counts a screen taken and runs the hook for it.
    void Lend();
    // Records which worker thread made a call; a thread's kind is what it said as it started,
    // Unknown for a thread that said none (the test's own). Called with mutex_.
    Kind Track();
    void GiveBack();
    bool OnDisplay(int x, int y) const;
    // The counts as they stand; called with mutex_.
    Counts CountsLocked() const;
    void RecordAreaCall(AreaCall::Kind kind, const PixelRect& area);
    // While the clock runs on its own and every worker waits: lets the first one go on, or marks
    // the clock's end reached. Called with mutex_.
    void ReleaseFirstWaiter();
    // A worker's wait for a wake or the clock to reach `ends` (modelled already), its tick due at
    // `deadline`; the first wait of a tick's sleep counts it, as `sleep`, in the same hold of the
    // mutex, so that a wake never falls between the two.
    void Block(TickTime ends, TickTime deadline, std::optional<Kind> sleep);
    // Applies the mouse events due by `until`; true when one woke an idle wait of the input
    // worker. Called with mutex_.
    bool ApplyMouseEvents(TickTime until);
    // Sets the worker's wake; true when that ended an idle wait of it. Called with mutex_.
    bool WakeLocked(Worker worker);
    // The wall clock at a time of the platform's clock, and the first time at or after `from` at
    // which it reads `wall` or later. Called with mutex_.
    TickTime WallAt(TickTime t) const;
    TickTime WhenWallReaches(TickTime wall, TickTime from) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    MemorySurface screen_;
    // The screen's size as the platform reports it, and as far as the screens lent pixel by pixel
    // reach (the batched ones keep to the engine's snapshot of it): a picture larger than that
    // holds what lies beyond the display. Read by the workers without the mutex.
    std::atomic<std::int32_t> reportedWidth_;
    std::atomic<std::int32_t> reportedHeight_;
    std::int32_t cursorX_ = 0;
    std::int32_t cursorY_ = 0;
    bool cursorFails_ = false;
    bool fullscreenInFront_ = false;
    struct KeyState {
        std::deque<std::uint16_t> queued;
        std::uint16_t steady = 0;
    };
    KeyState keys_[2]; // by MouseButton
    bool swapped_ = false;
    bool pressReports_ = false;
    MouseReports reports_;
    // The wall clock at 0 on the platform's clock, before any step, and its steps.
    TickTime wallAtZero_{};
    struct WallStep {
        TickTime at;
        TickTime by;
    };
    std::vector<WallStep> wallSteps_;
    bool idleWaits_ = false;
    bool wakes_[2] = {}; // kept for each Worker until its next idle wait
    std::deque<MouseEvent> mouseEvents_;
    std::unique_ptr<RecordingLayer> layer_;
    std::function<void()> onCursorQuery_;
    std::function<void()> onTakeScreen_;
    std::function<void()> onRenderWork_;
    TickTime time_{};
    WaitModel waitModel_;
    struct Waiter {
        std::uint64_t ticket;
        TickTime ends;
        TickTime deadline;
        std::optional<Worker> idle; // an idle wait for this worker's wake
    };
    std::vector<Waiter> waiters_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t released_ = 0;
    int clockWorkers_ = 0; // 0: the clock does not run on its own
    TickTime clockUntil_{};
    bool clockReached_ = false;
    std::vector<TickTime> renderTickStarts_;
    std::vector<TickTime> inputTickStarts_;
    WriteHook beforeWrite_;
    ScreenFormat format_ = kTrueColor;
    CallFails callsFail_;
    WriteMoment writeMoment_ = WriteMoment::BeforeTheLooks;
    std::vector<PixelRect> frameWrites_; // put back by the batched screen's current frame
    bool recordAreaCalls_ = false;
    std::vector<AreaCall> areaCalls_;
    // Counted where the calls are made, without the mutex.
    std::atomic<int> pixelReads_{0};
    std::atomic<int> pixelWrites_{0};
    std::atomic<int> copiesIn_{0};
    std::atomic<int> copiesOut_{0};
    std::atomic<std::int64_t> pixelsCopiedIn_{0};
    std::atomic<int> missteps_{0};
    bool freeRunning_ = false;
    std::uint64_t wakeGeneration_ = 0;
    int sleepersSinceWake_ = 0;
    std::vector<TickTime> waitDeadlines_;
    bool boxOpen_ = false;
    bool boxCloseRequested_ = false;
    std::string boxCaption_;
    std::string boxText_;
    Counts counts_;
    std::uint64_t renderOwner_ = 0;
    std::uint64_t inputOwner_ = 0;
    // Last: made once the platform it draws on is.
    PresentSinks sinks_{*this, Access::PerPixel};
};

/*
 * Passes the workers' calls on to the clock, the input and the screens, and keeps account of which
 * thread makes them. WorkerStarts gives the calling thread a serial and a kind; Track then
 * compares that serial with the newest of its kind to notice an older worker still calling. The
 * error box is a handshake between the worker that shows it and the test that closes it, over
 * mutex_ and changed_. GetCounts joins the parts' counts with the platform's own.
 */
#include "test_platform.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

struct WorkerIdentity {
    std::uint64_t serial = 0; // unique for the life of the process, unlike thread ids
    std::optional<Worker> kind;
};

// A thread that never calls WorkerStarts keeps the empty kind, and TrackLocked then counts nothing
// for it.
thread_local WorkerIdentity t_identity;
std::atomic<std::uint64_t> g_nextSerial{0};

} // namespace

TestPlatform::TestPlatform(std::int32_t width, std::int32_t height, ColorRef fill) : screens_(width, height, fill) {}

TestPlatform::~TestPlatform() = default;

void TestPlatform::WorkerStarts(Worker worker)
{
    std::lock_guard lock(mutex_);
    // Serials are handed out under mutex_ and start at 1, above the initial 0 in owners_, so a
    // higher serial means a later start. TrackLocked below makes this thread the owner at once.
    t_identity = {++g_nextSerial, worker};
    ++threads_[static_cast<int>(worker)];
    TrackLocked();
}

std::optional<Worker> TestPlatform::Track()
{
    std::lock_guard lock(mutex_);
    return TrackLocked();
}

std::optional<Worker> TestPlatform::TrackLocked()
{
    if (t_identity.kind) {
        std::uint64_t& owner = owners_[static_cast<int>(*t_identity.kind)];
        // If worker 3 has started after worker 2 of the same kind, a call from 2 finds 2 < 3 and
        // counts as an interleaving, while calls from 3 leave the owner at 3.
        if (t_identity.serial < owner) {
            ++interleavings_;
        } else {
            owner = t_identity.serial;
        }
    }
    return t_identity.kind;
}

std::unique_ptr<AreaScreen> TestPlatform::TakeScreenAreas()
{
    Track();
    return screens_.TakeScreenAreas();
}

std::unique_ptr<PixelSurface> TestPlatform::TakeScreenPixels()
{
    Track();
    return screens_.TakeScreenPixels();
}

std::int32_t TestPlatform::ScreenWidth()
{
    Track();
    return screens_.ScreenWidth();
}

std::int32_t TestPlatform::ScreenHeight()
{
    Track();
    return screens_.ScreenHeight();
}

bool TestPlatform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    Track();
    return input_.GetCursorPos(x, y);
}

bool TestPlatform::FullscreenProgramInFront() { return input_.FullscreenProgramInFront(Track() == Worker::Render); }

std::uint16_t TestPlatform::GetPrimaryButtonState()
{
    Track();
    return input_.GetPrimaryButtonState();
}

std::optional<int> TestPlatform::TakePrimaryPresses()
{
    Track();
    return input_.TakePrimaryPresses();
}

// Now, HoldFineTimer, IdleWaits and Wake are passed on untracked, so they never add to
// interleavings_.
TickTime TestPlatform::Now() { return clock_.Now(); }

// Track has released mutex_ before the clock blocks; holding it through the wait would stall the
// other worker's tracked calls.
void TestPlatform::WaitUntil(TickTime deadline) { clock_.WaitUntil(deadline, Track()); }

void TestPlatform::HoldFineTimer(bool hold) { clock_.HoldFineTimer(hold); }

bool TestPlatform::IdleWaits() { return clock_.IdleWaits(); }

bool TestPlatform::WaitForWake(Worker worker, TickTime deadline)
{
    Track();
    return clock_.WaitForWake(worker, deadline);
}

void TestPlatform::Wake(Worker worker) { clock_.Wake(worker); }

std::uint32_t TestPlatform::CurrentTime()
{
    Track();
    return clock_.CurrentTime();
}

void TestPlatform::ScheduleMouse(MouseEvent event)
{
    // Copied first, because the order in which At's arguments are evaluated is not fixed and the
    // lambda moves the event away.
    const TickTime at = event.at;
    clock_.At(at, [this, event = std::move(event)]() -> std::optional<Worker> {
        // Runs under the clock's mutex, so it returns the worker to wake; calling clock_.Wake here
        // would lock that mutex twice.
        return input_.Apply(event) ? std::optional(Worker::Input) : std::nullopt;
    });
}

void TestPlatform::ReportButtons(std::uint16_t buttons)
{
    if (input_.ReportButtons(buttons)) {
        clock_.Wake(Worker::Input);
    }
}

void TestPlatform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    std::unique_lock lock(mutex_);
    TrackLocked();
    ++errorBoxes_;
    boxCaption_ = caption;
    boxText_ = text;
    boxOpen_ = true;
    // Drops a close requested before this box opened, so a test has to see the box through
    // AwaitErrorBox before it calls CloseErrorBox. The wait below has no time limit.
    boxCloseRequested_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return boxCloseRequested_; });
    boxOpen_ = false;
}

bool TestPlatform::AwaitErrorBox()
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [this] { return boxOpen_; });
}

void TestPlatform::CloseErrorBox()
{
    std::lock_guard lock(mutex_);
    boxCloseRequested_ = true;
    changed_.notify_all();
}

std::string TestPlatform::ErrorBoxCaption()
{
    std::lock_guard lock(mutex_);
    return boxCaption_;
}

std::string TestPlatform::ErrorBoxText()
{
    std::lock_guard lock(mutex_);
    return boxText_;
}

TestPlatform::Counts TestPlatform::GetCounts()
{
    Counts counts;
    // Each cast assigns just that base part of counts. The parts are read one after another under
    // their own locks, so the result is not a snapshot of a single moment.
    static_cast<TestClock::Counts&>(counts) = clock_.GetCounts();
    static_cast<ScriptedInput::Counts&>(counts) = input_.GetCounts();
    static_cast<LentScreens::Counts&>(counts) = screens_.GetCounts();
    std::lock_guard lock(mutex_);
    counts.errorBoxes = errorBoxes_;
    counts.renderThreads = threads_[static_cast<int>(Worker::Render)];
    counts.inputThreads = threads_[static_cast<int>(Worker::Input)];
    counts.interleavings = interleavings_;
    return counts;
}

bool TestPlatform::AwaitCounts(const std::function<bool(const Counts&)>& done)
{
    // The counts change without a notification for each; poll them with short pauses.
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    // The predicate gets a copy and runs without mutex_, so it may call the platform. The bound is
    // real time, not the virtual clock's.
    while (!done(GetCounts())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TestPlatform::UseLayer()
{
    // layer_ is written and read without a lock, which is why this has to come before the workers
    // start. Until then Layer returns null and GetLayerRecord an empty record.
    layer_ = std::make_unique<RecordingLayer>();
    sinks_.SetLayerTileCost(kTestLayerTileCost);
}

LayerWindows* TestPlatform::Layer() { return layer_.get(); }

TestPlatform::LayerRecord TestPlatform::GetLayerRecord() { return layer_ ? layer_->Get() : LayerRecord{}; }

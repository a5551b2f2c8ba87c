#include "test_platform.h"

#include <algorithm>
#include <optional>
#include <atomic>
#include <thread>
#include <tuple>
#include <utility>

namespace {

struct WorkerIdentity {
    std::uint64_t serial = 0; // unique for the life of the process, unlike thread ids
    TestPlatform::Kind kind = TestPlatform::Kind::Unknown;
};

thread_local WorkerIdentity t_identity;
std::atomic<std::uint64_t> g_nextSerial{0};

} // namespace

// The picture pixel by pixel.
class TestPlatform::LentScreen final : public PixelSurface {
public:
    explicit LentScreen(TestPlatform& owner) : owner_(owner) {}
    ~LentScreen() override { owner_.GiveBack(); }
    LentScreen(const LentScreen&) = delete;
    LentScreen& operator=(const LentScreen&) = delete;

    // The screen itself is only touched by the worker holding the engine lock, or by the test
    // while every worker sleeps.
    ColorRef GetPixel(int x, int y) override
    {
        owner_.pixelReads_.fetch_add(1, std::memory_order_relaxed);
        return owner_.OnDisplay(x, y) ? owner_.screen_.GetPixel(x, y) : kInvalidColor;
    }
    void SetPixel(int x, int y, ColorRef color) override
    {
        owner_.pixelWrites_.fetch_add(1, std::memory_order_relaxed);
        if (owner_.OnDisplay(x, y)) {
            owner_.screen_.SetPixel(x, y, color);
        }
    }

private:
    TestPlatform& owner_;
};

// The picture as whole areas, the batched view's screen; destroyed with the view. Reads outside
// a write-back are the frame's copies; those inside it are its looks.
class TestPlatform::LentAreas final : public AreaScreen {
public:
    explicit LentAreas(TestPlatform& owner) : owner_(owner), areas_(owner.screen_, owner.format_)
    {
        areas_.beforeCall = [this](MemoryAreaScreen::Call call, const PixelRect& rect) {
            if (call == MemoryAreaScreen::Call::Read && writingBack_ && !looked_) {
                looked_ = true;
                RunHook(WriteMoment::BeforeTheLooks, rect);
            } else if (call == MemoryAreaScreen::Call::Flip) {
                RunHook(WriteMoment::BetweenLookAndWrite, rect);
            }
        };
        areas_.fails = [this](MemoryAreaScreen::Call call, const PixelRect& rect) {
            const ScreenStep step = StepOf(call, rect);
            std::lock_guard lock(owner_.mutex_);
            return owner_.callsFail_ && owner_.callsFail_(step);
        };
    }
    ~LentAreas() override { owner_.GiveBack(); }
    LentAreas(const LentAreas&) = delete;
    LentAreas& operator=(const LentAreas&) = delete;

    PixelRect Bounds() override
    {
        return Intersection(areas_.Bounds(), {0, 0, owner_.reportedWidth_.load(), owner_.reportedHeight_.load()});
    }
    ScreenFormat Format() override { return areas_.Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        if (!writingBack_) {
            owner_.copiesIn_.fetch_add(1, std::memory_order_relaxed);
            owner_.pixelsCopiedIn_.fetch_add(rect.Size(), std::memory_order_relaxed);
            owner_.RecordAreaCall(AreaCall::Kind::Read, rect);
        }
        return areas_.Read(rect, pixels);
    }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        owner_.RecordAreaCall(AreaCall::Kind::Flip, rect);
        const bool flipped = areas_.Flip(rect, change);
        flipped_ = true;
        lastFlip_ = rect;
        return flipped;
    }
    void EndWrite() override
    {
        const int before = areas_.writes;
        areas_.EndWrite();
        owner_.copiesOut_.fetch_add(areas_.writes - before, std::memory_order_relaxed);
        owner_.RecordAreaCall(AreaCall::Kind::EndWrite, {});
        looked_ = false;
        flipped_ = false;
    }
    void WritingBack(bool writing)
    {
        writingBack_ = writing;
        looked_ = false;
    }

private:
    void RunHook(WriteMoment moment, const PixelRect& area)
    {
        WriteHook hook;
        {
            std::lock_guard lock(owner_.mutex_);
            if (owner_.writeMoment_ == moment) {
                hook = owner_.beforeWrite_;
            }
        }
        if (hook) {
            hook(area, owner_.frameWrites_);
        }
    }

    // Within a write-back a piece is looked at, flipped and looked at again, and flipped again
    // to take points back: the calls after its flip are on the rectangle flipped.
    ScreenStep StepOf(MemoryAreaScreen::Call call, const PixelRect& rect) const
    {
        switch (call) {
        case MemoryAreaScreen::Call::Read:
            return !writingBack_ ? ScreenStep::CopyIn
                   : flipped_ && rect == lastFlip_ ? ScreenStep::LookAfter
                                                   : ScreenStep::LookBefore;
        case MemoryAreaScreen::Call::Flip:
            return ScreenStep::Flip;
        case MemoryAreaScreen::Call::FlipAgain:
            return ScreenStep::TakeBack;
        }
        return ScreenStep::CopyIn;
    }

    TestPlatform& owner_;
    MemoryAreaScreen areas_;
    bool writingBack_ = false;
    bool looked_ = false;
    bool flipped_ = false;
    PixelRect lastFlip_;
};

// The batched surface, with the points each frame writes noted as the frame writes them, so that
// a painter during the write-back knows them whatever the surface puts back. Only the worker
// holding the engine lock draws.
class TestPlatform::LentBatched final : public PixelSurface {
public:
    LentBatched(TestPlatform& owner, const CallCost& copyCost) : owner_(owner)
    {
        auto areas = std::make_unique<LentAreas>(owner);
        areas_ = areas.get();
        inner_.emplace(std::move(areas), copyCost);
    }
    ~LentBatched() override
    {
        areas_->WritingBack(true);
        inner_.reset();
    }
    LentBatched(const LentBatched&) = delete;
    LentBatched& operator=(const LentBatched&) = delete;

    ColorRef GetPixel(int x, int y) override { return inner_->GetPixel(x, y); }
    void SetPixel(int x, int y, ColorRef color) override
    {
        owner_.frameWrites_.push_back({x, y, x + 1, y + 1});
        areas_->WritingBack(false);
        inner_->SetPixel(x, y, color);
    }
    void Prepare(std::span<const PixelRect> areas) override
    {
        areas_->WritingBack(true);
        inner_->Flush();
        owner_.frameWrites_.clear();
        areas_->WritingBack(false);
        inner_->Prepare(areas);
    }
    std::span<const RepaintedPoint> Flush() override
    {
        areas_->WritingBack(true);
        const std::span<const RepaintedPoint> repainted = inner_->Flush();
        areas_->WritingBack(false);
        return repainted;
    }
    bool Owes() const override { return inner_->Owes(); }

private:
    TestPlatform& owner_;
    LentAreas* areas_ = nullptr;
    std::optional<BatchedSurface> inner_;
};

TestPlatform::TestPlatform(std::int32_t width, std::int32_t height, ColorRef fill)
    : screen_(width, height, fill), reportedWidth_(width), reportedHeight_(height)
{
}

bool TestPlatform::OnDisplay(int x, int y) const
{
    return x >= 0 && y >= 0 && x < reportedWidth_.load() && y < reportedHeight_.load();
}

void TestPlatform::GiveBack()
{
    std::lock_guard lock(mutex_);
    --counts_.screensOut;
}

void TestPlatform::RecordAreaCall(AreaCall::Kind kind, const PixelRect& area)
{
    std::lock_guard lock(mutex_);
    if (recordAreaCalls_) {
        areaCalls_.push_back({kind, area});
    }
}

void TestPlatform::RecordAreaCalls(bool record)
{
    std::lock_guard lock(mutex_);
    recordAreaCalls_ = record;
    areaCalls_.clear();
}

std::vector<TestPlatform::AreaCall> TestPlatform::TakeAreaCalls()
{
    std::lock_guard lock(mutex_);
    return std::exchange(areaCalls_, {});
}

void TestPlatform::SetScreenFormat(const ScreenFormat& format)
{
    std::lock_guard lock(mutex_);
    format_ = format;
}

void TestPlatform::FailScreenCalls(CallFails fails)
{
    std::lock_guard lock(mutex_);
    callsFail_ = std::move(fails);
}

void TestPlatform::OnBeforeWrite(WriteHook hook, WriteMoment moment)
{
    std::lock_guard lock(mutex_);
    beforeWrite_ = std::move(hook);
    writeMoment_ = moment;
}

TestPlatform::Kind TestPlatform::Track(Kind kindIfFirst)
{
    if (t_identity.serial == 0) {
        t_identity.serial = ++g_nextSerial;
        t_identity.kind = kindIfFirst;
        if (kindIfFirst == Kind::Render) {
            ++counts_.renderThreads;
        } else if (kindIfFirst == Kind::Input) {
            ++counts_.inputThreads;
        }
    }
    std::uint64_t* owner = t_identity.kind == Kind::Render  ? &renderOwner_
                           : t_identity.kind == Kind::Input ? &inputOwner_
                                                            : nullptr;
    if (owner != nullptr) {
        if (t_identity.serial < *owner) {
            ++counts_.interleavings;
        } else {
            *owner = t_identity.serial;
        }
    }
    return t_identity.kind;
}

std::unique_ptr<PixelSurface> TestPlatform::TakeScreen()
{
    std::function<void()> hook;
    Access access = Access::PerPixel;
    CallCost copyCost;
    {
        std::lock_guard lock(mutex_);
        Track(Kind::Unknown);
        ++counts_.screenTakes;
        ++counts_.screensOut;
        hook = onTakeScreen_;
        access = access_;
        copyCost = copyCost_;
    }
    if (hook) {
        hook();
    }
    if (access == Access::Batched) {
        return std::make_unique<LentBatched>(*this, copyCost);
    }
    return std::make_unique<LentScreen>(*this);
}

std::int32_t TestPlatform::ScreenWidth()
{
    std::lock_guard lock(mutex_);
    Track(Kind::Input);
    return reportedWidth_;
}

std::int32_t TestPlatform::ScreenHeight()
{
    std::lock_guard lock(mutex_);
    Track(Kind::Input);
    return reportedHeight_;
}

bool TestPlatform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        hook = onCursorQuery_;
    }
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    Track(Kind::Unknown);
    ++counts_.cursorQueries;
    if (cursorFails_) {
        return false;
    }
    x = cursorX_;
    y = cursorY_;
    return true;
}

bool TestPlatform::FullscreenProgramInFront()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (Track(Kind::Unknown) == Kind::Render) {
            hook = onRenderWork_;
        }
    }
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    ++counts_.fullscreenChecks;
    return fullscreenInFront_;
}

std::uint16_t TestPlatform::GetLeftButtonState()
{
    std::lock_guard lock(mutex_);
    Track(Kind::Unknown);
    ++counts_.buttonQueries;
    if (buttonReadings_.empty()) {
        return buttonSteady_;
    }
    const std::uint16_t reading = buttonReadings_.front();
    buttonReadings_.pop_front();
    return reading;
}

void TestPlatform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    std::unique_lock lock(mutex_);
    Track(Kind::Unknown);
    ++counts_.errorBoxes;
    boxCaption_ = caption;
    boxText_ = text;
    boxOpen_ = true;
    boxCloseRequested_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return boxCloseRequested_; });
    boxOpen_ = false;
}

TickTime TestPlatform::Now()
{
    std::lock_guard lock(mutex_);
    return time_;
}

// The system's one-shot timer as the platform's waits hand it over, on the platform's clock:
// a relative due time counts on it, an absolute one on the wall clock, which may step meanwhile.
class TestPlatform::ModelTimer final : public OneShotTimer {
public:
    ModelTimer(TestPlatform& owner, TickTime deadline, Kind kind) : owner_(owner), deadline_(deadline), kind_(kind) {}

    // Whether a wait has begun: the first one counts the sleep.
    bool Waited() const { return waited_; }

    TickTime SteadyNow() override { return owner_.Now(); }
    bool Arm(std::int64_t due) override
    {
        std::lock_guard lock(owner_.mutex_);
        const TickTime at = TickTime{due * 100};
        fires_ = due < 0 ? owner_.time_ - at : owner_.WhenWallReaches(at, owner_.time_);
        armed_ = true;
        return true;
    }
    void AwaitFired(TickTime bound) override
    {
        TickTime ends{};
        {
            std::lock_guard lock(owner_.mutex_);
            const TickTime now = owner_.time_;
            const auto model = [this, now](TickTime due) {
                return owner_.waitModel_ ? owner_.waitModel_(due, now) : std::max(due, now);
            };
            ends = model(now + bound);
            if (armed_) {
                ends = std::min(ends, model(fires_));
            }
        }
        armed_ = false;
        owner_.Block(ends, deadline_, waited_ ? std::nullopt : std::optional<Kind>(kind_));
        waited_ = true;
    }

private:
    TestPlatform& owner_;
    TickTime deadline_;
    Kind kind_;
    TickTime fires_{};
    bool armed_ = false;
    bool waited_ = false;
};

void TestPlatform::WaitUntil(TickTime deadline)
{
    Kind kind = Kind::Unknown;
    {
        std::lock_guard lock(mutex_);
        kind = Track(Kind::Unknown);
    }
    ModelTimer timer(*this, deadline, kind);
    WaitForDeadline(timer, deadline);
    // A wait whose deadline has passed still ends only when the test lets it.
    if (!timer.Waited()) {
        timer.AwaitFired(TickTime::zero());
    }
    std::lock_guard lock(mutex_);
    if (kind != Kind::Unknown) {
        (kind == Kind::Render ? renderTickStarts_ : inputTickStarts_).push_back(time_);
    }
}

void TestPlatform::Block(TickTime ends, TickTime deadline, std::optional<Kind> sleep)
{
    std::unique_lock lock(mutex_);
    if (sleep) {
        ++(*sleep == Kind::Render ? counts_.renderSleeps : counts_.inputSleeps);
        waitDeadlines_.push_back(deadline);
    }
    if (freeRunning_) {
        time_ = std::max(time_, ends);
        lock.unlock();
        std::this_thread::yield();
        return;
    }
    const std::uint64_t generation = wakeGeneration_;
    const std::uint64_t ticket = ++nextTicket_;
    ++sleepersSinceWake_;
    waiters_.push_back({ticket, ends, deadline, std::nullopt});
    ReleaseFirstWaiter();
    changed_.notify_all();
    changed_.wait(lock, [this, generation, ticket] { return wakeGeneration_ != generation || released_ == ticket; });
    std::erase_if(waiters_, [ticket](const Waiter& w) { return w.ticket == ticket; });
    time_ = std::max(time_, ends);
}

bool TestPlatform::ApplyMouseEvents(TickTime until)
{
    while (!mouseEvents_.empty() && mouseEvents_.front().at <= until) {
        const MouseEvent event = std::move(mouseEvents_.front());
        mouseEvents_.pop_front();
        time_ = std::max(time_, event.at);
        cursorX_ = event.x;
        cursorY_ = event.y;
        buttonReadings_.insert(buttonReadings_.end(), event.buttonReadings.begin(), event.buttonReadings.end());
        if (event.buttonSteady) {
            buttonSteady_ = *event.buttonSteady;
        }
        if (event.reported && WakeLocked(Worker::Input)) {
            return true;
        }
    }
    return false;
}

bool TestPlatform::WaitForWake(Worker worker, TickTime deadline)
{
    std::unique_lock lock(mutex_);
    Track(Kind::Unknown);
    ++(worker == Worker::Render ? counts_.renderIdleWaits : counts_.inputIdleWaits);
    bool& wake = wakes_[static_cast<int>(worker)];
    const bool bounded = deadline != TickTime::max();
    if (!wake && freeRunning_ && bounded) {
        time_ = std::max(time_, deadline);
        lock.unlock();
        std::this_thread::yield();
        return false;
    }
    if (!wake) {
        const std::uint64_t generation = wakeGeneration_;
        const std::uint64_t ticket = ++nextTicket_;
        ++sleepersSinceWake_;
        waiters_.push_back({ticket, deadline, deadline, worker});
        ReleaseFirstWaiter();
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return wake || (bounded && (wakeGeneration_ != generation || released_ == ticket));
        });
        std::erase_if(waiters_, [ticket](const Waiter& w) { return w.ticket == ticket; });
    }
    if (std::exchange(wake, false)) {
        return true;
    }
    time_ = std::max(time_, deadline);
    return false;
}

void TestPlatform::Wake(Worker worker)
{
    std::lock_guard lock(mutex_);
    WakeLocked(worker);
}

bool TestPlatform::WakeLocked(Worker worker)
{
    wakes_[static_cast<int>(worker)] = true;
    changed_.notify_all();
    // The woken worker runs from now on: the clock waits for it to wait again.
    return std::erase_if(waiters_, [worker](const Waiter& w) { return w.idle == worker; }) > 0;
}

void TestPlatform::ReportMouseInput() { Wake(Worker::Input); }

void TestPlatform::ScheduleMouse(MouseEvent event)
{
    std::lock_guard lock(mutex_);
    mouseEvents_.push_back(std::move(event));
}

TickTime TestPlatform::WallAt(TickTime t) const
{
    TickTime wall = wallAtZero_ + t;
    for (const WallStep& step : wallSteps_) {
        if (step.at <= t) {
            wall += step.by;
        }
    }
    return wall;
}

TickTime TestPlatform::WhenWallReaches(TickTime wall, TickTime from) const
{
    // Between two steps the wall clock runs with the platform's; try each stretch from `from` on.
    std::vector<TickTime> starts{from};
    for (const WallStep& step : wallSteps_) {
        if (step.at > from) {
            starts.push_back(step.at);
        }
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const TickTime reached = std::max(starts[k], wall - (WallAt(starts[k]) - starts[k]));
        if (k + 1 == starts.size() || reached < starts[k + 1]) {
            return reached;
        }
    }
    return from;
}

void TestPlatform::ReleaseFirstWaiter()
{
    if (clockWorkers_ == 0 || static_cast<int>(waiters_.size()) < clockWorkers_ ||
        std::any_of(waiters_.begin(), waiters_.end(), [this](const Waiter& w) { return w.ticket == released_; })) {
        return;
    }
    const Waiter& first = *std::min_element(waiters_.begin(), waiters_.end(), [](const Waiter& a, const Waiter& b) {
        return std::tie(a.ends, a.deadline, a.ticket) < std::tie(b.ends, b.deadline, b.ticket);
    });
    if (ApplyMouseEvents(std::min(first.ends, clockUntil_))) {
        return;
    }
    if (first.ends > clockUntil_) {
        clockReached_ = true;
    } else {
        released_ = first.ticket;
    }
}

bool TestPlatform::RunClockUntil(int workers, TickTime until)
{
    std::unique_lock lock(mutex_);
    clockWorkers_ = workers;
    clockUntil_ = until;
    clockReached_ = false;
    ReleaseFirstWaiter();
    changed_.notify_all();
    const bool reached = changed_.wait_for(lock, kWaitBound, [this] { return clockReached_; });
    clockWorkers_ = 0;
    return reached;
}

void TestPlatform::SetWaitModel(WaitModel model)
{
    std::lock_guard lock(mutex_);
    waitModel_ = std::move(model);
}

void TestPlatform::AdvanceTime(TickTime by)
{
    std::lock_guard lock(mutex_);
    time_ += by;
}

std::vector<TickTime> TestPlatform::TickStarts(Kind kind)
{
    std::lock_guard lock(mutex_);
    return kind == Kind::Render ? renderTickStarts_ : inputTickStarts_;
}

void TestPlatform::HoldFineTimer(bool hold)
{
    std::lock_guard lock(mutex_);
    ++(hold ? counts_.fineTimerHolds : counts_.fineTimerReleases);
}

TestPlatform::~TestPlatform() = default;

void TestPlatform::UseLayer() { layer_ = std::make_unique<RecordingLayer>(); }

SparkLayer* TestPlatform::Layer() { return layer_.get(); }

TestPlatform::LayerRecord TestPlatform::GetLayerRecord() { return layer_ ? layer_->Get() : LayerRecord{}; }

bool TestPlatform::IdleWaits()
{
    std::lock_guard lock(mutex_);
    return idleWaits_;
}

void TestPlatform::SetIdleWaits(bool idleWaits)
{
    std::lock_guard lock(mutex_);
    idleWaits_ = idleWaits;
}

std::uint32_t TestPlatform::CurrentTime()
{
    std::lock_guard lock(mutex_);
    Track(Kind::Render);
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(WallAt(time_)).count());
}

void TestPlatform::SetScreenAccess(Access access, const CallCost& copyCost)
{
    std::lock_guard lock(mutex_);
    access_ = access;
    copyCost_ = copyCost;
}

void TestPlatform::SetReportedScreenSize(std::int32_t width, std::int32_t height)
{
    std::lock_guard lock(mutex_);
    reportedWidth_ = width;
    reportedHeight_ = height;
}

void TestPlatform::SetCursor(std::int32_t x, std::int32_t y)
{
    std::lock_guard lock(mutex_);
    cursorX_ = x;
    cursorY_ = y;
}

void TestPlatform::SetFullscreenProgramInFront(bool inFront)
{
    std::lock_guard lock(mutex_);
    fullscreenInFront_ = inFront;
}

void TestPlatform::SetCursorQueriesFail(bool fail)
{
    std::lock_guard lock(mutex_);
    cursorFails_ = fail;
}

void TestPlatform::QueueButtonReadings(std::initializer_list<std::uint16_t> readings)
{
    std::lock_guard lock(mutex_);
    buttonReadings_.insert(buttonReadings_.end(), readings);
}

void TestPlatform::SetButtonSteady(std::uint16_t reading)
{
    std::lock_guard lock(mutex_);
    buttonSteady_ = reading;
}

void TestPlatform::SetTime(std::uint32_t seconds)
{
    std::lock_guard lock(mutex_);
    wallAtZero_ += std::chrono::seconds(seconds) - WallAt(time_);
}

void TestPlatform::StepWallClock(TickTime at, TickTime by)
{
    std::lock_guard lock(mutex_);
    wallSteps_.push_back({at, by});
}

void TestPlatform::OnCursorQuery(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onCursorQuery_ = std::move(hook);
}

void TestPlatform::OnTakeScreen(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onTakeScreen_ = std::move(hook);
}

void TestPlatform::OnRenderWork(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onRenderWork_ = std::move(hook);
}

bool TestPlatform::AwaitSleepers(int count)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [this, count] { return sleepersSinceWake_ >= count; });
}

void TestPlatform::WakeSleepers()
{
    std::lock_guard lock(mutex_);
    ++wakeGeneration_;
    sleepersSinceWake_ = 0;
    changed_.notify_all();
}

void TestPlatform::SetFreeRunning(bool freeRunning)
{
    std::lock_guard lock(mutex_);
    freeRunning_ = freeRunning;
    ++wakeGeneration_;
    sleepersSinceWake_ = 0;
    changed_.notify_all();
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

TestPlatform::Counts TestPlatform::GetCounts()
{
    std::lock_guard lock(mutex_);
    return CountsLocked();
}

TestPlatform::Counts TestPlatform::CountsLocked() const
{
    Counts counts = counts_;
    counts.pixelReads = pixelReads_;
    counts.pixelWrites = pixelWrites_;
    counts.copiesIn = copiesIn_;
    counts.copiesOut = copiesOut_;
    counts.pixelsCopiedIn = pixelsCopiedIn_;
    return counts;
}

std::vector<TickTime> TestPlatform::WaitDeadlines()
{
    std::lock_guard lock(mutex_);
    return waitDeadlines_;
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

bool TestPlatform::AwaitCounts(const std::function<bool(const Counts&)>& done)
{
    // Counts change under mutex_ without a notification for each; poll them with short waits.
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    std::unique_lock lock(mutex_);
    while (!done(CountsLocked())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

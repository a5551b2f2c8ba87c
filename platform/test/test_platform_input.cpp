// The scripted input: the cursor, the buttons, the fullscreen program and the mouse events.

#include "test_platform.h"

#include <algorithm>
#include <utility>

bool TestPlatform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so the hook can use setters that take
        // mutex_. A SetCursor made in the hook already shows in this very query.
        hook = onCursorQuery_;
    }
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    Track();
    ++counts_.cursorQueries;
    // A failing query is still counted and leaves x and y untouched.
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
        // Only a call from the render worker runs the hook, and it runs before this check is
        // counted.
        if (Track() == Kind::Render) {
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

std::uint16_t TestPlatform::GetPrimaryButtonState()
{
    std::lock_guard lock(mutex_);
    Track();
    ++counts_.buttonQueries;
    KeyState& key = keys_[static_cast<int>(PrimaryButton(swapped_))];
    // Queued readings are used up one per call, then the steady one repeats: 1 and 0 queued with
    // steady 1 read as 1, 0, 1, 1.
    if (key.queued.empty()) {
        return key.steady;
    }
    const std::uint16_t reading = key.queued.front();
    key.queued.pop_front();
    return reading;
}

std::optional<int> TestPlatform::TakePrimaryPresses()
{
    std::lock_guard lock(mutex_);
    Track();
    // Presses are taken even while press reports are off; the caller then gets nullopt, which is
    // distinct from 0 presses.
    const int presses = reports_.TakePresses();
    return pressReports_ ? std::optional(presses) : std::nullopt;
}

bool TestPlatform::ApplyMouseEvents(TickTime until)
{
    // Events apply in the order they were queued, so an early one behind a later one waits for it.
    // The caller holds mutex_, as WakeLocked needs.
    while (!mouseEvents_.empty() && mouseEvents_.front().at <= until) {
        const MouseEvent event = std::move(mouseEvents_.front());
        mouseEvents_.pop_front();
        time_ = std::max(time_, event.at);
        // The report names a place, or the motion from where the cursor was.
        const MouseReport report = event.absolute
                                       ? MouseReport{true, event.x, event.y, event.buttons}
                                       : MouseReport{false, event.x - cursorX_, event.y - cursorY_, event.buttons};
        // Moved only after the report is built: from 100 to 130 the relative motion is 30, but
        // measured after the move it would be 0.
        cursorX_ = event.x;
        cursorY_ = event.y;
        KeyState& left = keys_[static_cast<int>(MouseButton::Left)];
        left.queued.insert(left.queued.end(), event.buttonReadings.begin(), event.buttonReadings.end());
        if (event.buttonSteady) {
            left.steady = *event.buttonSteady;
        }
        // An unreported event still changes the cursor and the readings but wakes no one. When an
        // idle wait ends, the remaining events stay queued so that the woken worker can act first.
        if (event.reported && reports_.Receive(report, swapped_) && WakeLocked(Worker::Input)) {
            return true;
        }
    }
    return false;
}

void TestPlatform::ReportMouseInput() { Wake(Worker::Input); }

void TestPlatform::ReportButtons(std::uint16_t buttons)
{
    std::lock_guard lock(mutex_);
    // A relative report of 0, 0 carries the buttons alone and leaves the cursor where it is.
    if (reports_.Receive({false, 0, 0, buttons}, swapped_)) {
        WakeLocked(Worker::Input);
    }
}

void TestPlatform::ScheduleMouse(MouseEvent event)
{
    std::lock_guard lock(mutex_);
    mouseEvents_.push_back(std::move(event));
}

void TestPlatform::SetCursor(std::int32_t x, std::int32_t y)
{
    std::lock_guard lock(mutex_);
    // No report goes with this move, so it wakes no worker; the next query finds it.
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

void TestPlatform::QueueButtonReadings(std::initializer_list<std::uint16_t> readings, MouseButton button)
{
    std::lock_guard lock(mutex_);
    std::deque<std::uint16_t>& queued = keys_[static_cast<int>(button)].queued;
    // Added behind the readings still waiting, for the named button whatever the swap setting.
    queued.insert(queued.end(), readings);
}

void TestPlatform::SetButtonSteady(std::uint16_t reading, MouseButton button)
{
    std::lock_guard lock(mutex_);
    // Readings already queued for the button are kept and come before this one.
    keys_[static_cast<int>(button)].steady = reading;
}

void TestPlatform::SetButtonsSwapped(bool swapped)
{
    std::lock_guard lock(mutex_);
    // Decides which button's readings GetPrimaryButtonState takes, and is handed to reports_ with
    // each report.
    swapped_ = swapped;
}

void TestPlatform::SetPressReports(bool reports)
{
    std::lock_guard lock(mutex_);
    pressReports_ = reports;
}

void TestPlatform::OnCursorQuery(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    // An empty function removes the hook, though a query that has already copied the old one still
    // runs it.
    onCursorQuery_ = std::move(hook);
}

void TestPlatform::OnRenderWork(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onRenderWork_ = std::move(hook);
}

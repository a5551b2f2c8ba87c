// The scripted input: the cursor, the left button, the fullscreen program and the mouse events.

#include "test_platform.h"

#include <algorithm>
#include <utility>

// The hook is copied under the mutex but run without it, so it may call the platform's setters. It
// runs before the cursor is read, so a position it sets is the one this query returns.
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
    // A failed query is still counted, and leaves x and y as they were.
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
        // Track gives the kind fixed by the thread's first call, so calls from input or unknown
        // threads run no hook.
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

// Looks only at the front of the queue, so events have to be scheduled in order of time: one at 50
// ahead of one at 20 holds it back until 50. Stops at the first event that ends an idle wait and
// leaves the rest for a later call.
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
        // An unreported event changes the input without a wake. A reported one that finds no idle
        // wait leaves the wake pending, and the loop goes on.
        if (event.reported && WakeLocked(Worker::Input)) {
            return true;
        }
    }
    return false;
}

// Takes no lock here, since Wake locks the mutex itself.
void TestPlatform::ReportMouseInput() { Wake(Worker::Input); }

void TestPlatform::ScheduleMouse(MouseEvent event)
{
    std::lock_guard lock(mutex_);
    mouseEvents_.push_back(std::move(event));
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

void TestPlatform::OnCursorQuery(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onCursorQuery_ = std::move(hook);
}

void TestPlatform::OnRenderWork(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    // An empty function turns the hook off; a check that has already copied the old one still runs
    // it.
    onRenderWork_ = std::move(hook);
}

/*
 * Plays the mouse and the fullscreen program from state the test sets, guarded by one mutex. The
 * setters and Apply write that state, the queries read it and count themselves, and button reports
 * go through MouseReports. The two hooks run before their query reads its answer, with the mutex
 * free.
 */
#include "scripted_input.h"

#include <utility>

bool ScriptedInput::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Run from a copy outside the lock, the hook may call SetCursor, and this same query then
        // returns the new place.
        hook = onCursorQuery_;
    }
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    // A failing query is counted too, and leaves x and y as they were.
    ++counts_.cursorQueries;
    if (cursorFails_) {
        return false;
    }
    x = cursorX_;
    y = cursorY_;
    return true;
}

bool ScriptedInput::FullscreenProgramInFront(bool renderWorker)
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        if (renderWorker) {
            hook = onRenderWork_;
        }
    }
    // As with the cursor, the hook can still change the answer this check gives.
    if (hook) {
        hook();
    }
    std::lock_guard lock(mutex_);
    ++counts_.fullscreenChecks;
    return fullscreenInFront_;
}

std::uint16_t ScriptedInput::GetPrimaryButtonState()
{
    std::lock_guard lock(mutex_);
    ++counts_.buttonQueries;
    // Readings queued for the other button stay in its queue until a swap makes it the primary.
    KeyState& key = keys_[static_cast<int>(PrimaryButton(swapped_))];
    if (key.queued.empty()) {
        return key.steady;
    }
    const std::uint16_t reading = key.queued.front();
    key.queued.pop_front();
    return reading;
}

std::optional<int> ScriptedInput::TakePrimaryPresses()
{
    std::lock_guard lock(mutex_);
    // Taken even while press reports are off, so presses counted meanwhile are dropped instead of
    // turning up once reports are on.
    const int presses = reports_.TakePresses();
    return pressReports_ ? std::optional(presses) : std::nullopt;
}

bool ScriptedInput::Apply(const MouseEvent& event)
{
    std::lock_guard lock(mutex_);
    // The report names a place, or the motion from where the cursor was.
    const MouseReport report = event.absolute
                                   ? MouseReport{true, event.x, event.y, event.buttons}
                                   : MouseReport{false, event.x - cursorX_, event.y - cursorY_, event.buttons};
    // Moved only after the report is made, since the motion needs the old place: from (10, 10) to
    // (13, 10) it is (3, 0).
    cursorX_ = event.x;
    cursorY_ = event.y;
    KeyState& left = keys_[static_cast<int>(MouseButton::Left)];
    left.queued.insert(left.queued.end(), event.buttonReadings.begin(), event.buttonReadings.end());
    if (event.buttonSteady) {
        left.steady = *event.buttonSteady;
    }
    // An unreported event has still moved the cursor and set the key state, but its presses are
    // not counted.
    return event.reported && reports_.Receive(report, swapped_);
}

bool ScriptedInput::ReportButtons(std::uint16_t buttons)
{
    std::lock_guard lock(mutex_);
    // With no motion in the report, only a primary press can make this true.
    return reports_.Receive({false, 0, 0, buttons}, swapped_);
}

void ScriptedInput::SetCursor(std::int32_t x, std::int32_t y)
{
    std::lock_guard lock(mutex_);
    cursorX_ = x;
    cursorY_ = y;
}

void ScriptedInput::SetFullscreenProgramInFront(bool inFront)
{
    std::lock_guard lock(mutex_);
    fullscreenInFront_ = inFront;
}

void ScriptedInput::SetCursorQueriesFail(bool fail)
{
    std::lock_guard lock(mutex_);
    cursorFails_ = fail;
}

void ScriptedInput::QueueButtonReadings(std::initializer_list<std::uint16_t> readings, MouseButton button)
{
    std::lock_guard lock(mutex_);
    std::deque<std::uint16_t>& queued = keys_[static_cast<int>(button)].queued;
    // Goes behind readings still waiting, so several calls play in order.
    queued.insert(queued.end(), readings);
}

void ScriptedInput::SetButtonSteady(std::uint16_t reading, MouseButton button)
{
    std::lock_guard lock(mutex_);
    keys_[static_cast<int>(button)].steady = reading;
}

void ScriptedInput::SetButtonsSwapped(bool swapped)
{
    std::lock_guard lock(mutex_);
    swapped_ = swapped;
}

void ScriptedInput::SetPressReports(bool reports)
{
    std::lock_guard lock(mutex_);
    pressReports_ = reports;
}

void ScriptedInput::OnCursorQuery(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onCursorQuery_ = std::move(hook);
}

void ScriptedInput::OnRenderWork(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onRenderWork_ = std::move(hook);
}

ScriptedInput::Counts ScriptedInput::GetCounts()
{
    std::lock_guard lock(mutex_);
    return counts_;
}

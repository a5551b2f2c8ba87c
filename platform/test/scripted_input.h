#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "mouse_reports.h"
#include "tick_schedule.h"

// The test platform's mouse and fullscreen program, as the test plays them: the cursor and the
// buttons replay what it sets, and the system's reports of them are counted as the real
// platform's are.
class ScriptedInput {
public:
    struct Counts {
        int cursorQueries = 0;
        int buttonQueries = 0;
        int fullscreenChecks = 0;
    };

    // What the mouse does at a time of the clock: the cursor moves there, the left button's
    // readings are queued and its steady reading set, and the system reports it or not: the motion
    // from where the cursor was, or the place itself (`absolute`), with the buttons' transitions.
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

    // The cursor the test set; false while queries fail.
    bool GetCursorPos(std::int32_t& x, std::int32_t& y);
    // The render worker's check runs the render work hook first.
    bool FullscreenProgramInFront(bool renderWorker);
    // The primary button's queued readings, one a query, then its steady one.
    std::uint16_t GetPrimaryButtonState();
    // The presses counted from the buttons' reports while presses are reported; nullopt otherwise.
    std::optional<int> TakePrimaryPresses();

    // Does what the event does; true when the system reports it and the report shows a movement
    // or a primary press, which wakes an idle wait of the input worker as the real report does.
    bool Apply(const MouseEvent& event);
    // A report of the buttons' transitions (button_flags) with the mouse still, counted while
    // presses are reported; true when it shows a press of the primary button, which wakes the
    // input worker.
    bool ReportButtons(std::uint16_t buttons);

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
    // Run on the caller's thread at the start of every cursor query, or of every fullscreen check
    // of the render worker's (one a tick while sparks are in the air).
    void OnCursorQuery(std::function<void()> hook);
    void OnRenderWork(std::function<void()> hook);

    Counts GetCounts();

private:
    struct KeyState {
        std::deque<std::uint16_t> queued;
        std::uint16_t steady = 0;
    };

    std::mutex mutex_;
    std::int32_t cursorX_ = 0;
    std::int32_t cursorY_ = 0;
    bool cursorFails_ = false;
    bool fullscreenInFront_ = false;
    KeyState keys_[2]; // by MouseButton
    bool swapped_ = false;
    bool pressReports_ = false;
    MouseReports reports_;
    std::function<void()> onCursorQuery_;
    std::function<void()> onRenderWork_;
    Counts counts_;
};

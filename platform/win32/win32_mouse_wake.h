#pragma once

#include <memory>

// Sets an event whenever the system reports a movement of a mouse or a press of its primary button,
// whichever window it goes to, and counts those presses. Raw input (RIDEV_INPUTSINK) on a
// message-only window of a thread of its own; the thread only counts and signals. A cursor moved
// by a program, a pen or a remote session may come without such a report. Every program that
// listens gets every report, unlike the key state's bit of a press.
class MouseWake {
public:
    // nullptr when the thread, its window or the registration cannot be made. The event outlives
    // the object.
    static std::unique_ptr<MouseWake> Start(void* event);
    ~MouseWake();
    // The presses reported since the last call.
    int TakePrimaryPresses();
    MouseWake(const MouseWake&) = delete;
    MouseWake& operator=(const MouseWake&) = delete;

private:
    class Thread;
    explicit MouseWake(std::unique_ptr<Thread> thread);
    std::unique_ptr<Thread> thread_;
};

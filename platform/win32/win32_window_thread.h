#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Registers a window class of the program's; a second registration of the same name fails
// harmlessly.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// A thread that does nothing but pump the messages of windows it makes itself, so that no
// broadcast ever waits on a worker. On the thread, `begin` makes the first window and returns it
// (null: none, and the thread ends at once); the constructor returns once it has, and the handle
// never changes: other threads reach the thread through it. Then `ready` runs, the messages are
// pumped until the window's procedure answers kEndMessage with PostQuitMessage, and `end` runs,
// still on the thread, to destroy what it made. The destructor posts kEndMessage and waits.
class WindowThread {
public:
    static constexpr UINT kEndMessage = WM_APP;

    WindowThread(std::function<HWND()> begin, std::function<void()> ready, std::function<void()> end);
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    HWND Window() const { return window_; }

private:
    void Run(const std::function<HWND()>& begin, const std::function<void()>& ready, const std::function<void()>& end);

    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    HWND window_ = nullptr;
    std::thread thread_; // last: it starts once everything above is made
};

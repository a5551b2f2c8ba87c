/*
 * Runs a message loop on a thread of its own and hands its window to the creating thread. The
 * constructor blocks until Run has published the result of begin; the destructor posts kEndMessage
 * and joins.
 */
#include "win32_window_thread.h"

#include <utility>

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
}

WindowThread::WindowThread(std::function<HWND()> begin, std::function<void()> ready, std::function<void()> end)
    : thread_(
          [this, begin = std::move(begin), ready = std::move(ready), end = std::move(end)] { Run(begin, ready, end); })
{
    std::unique_lock lock(mutex_);
    // The flag covers a notification sent before this wait begins, and spurious wakeups.
    started_.wait(lock, [this] { return ready_; });
}

WindowThread::~WindowThread()
{
    // With no window the thread has no loop to end, and joining is enough.
    if (window_ != nullptr) {
        ::PostMessageW(window_, kEndMessage, 0, 0);
    }
    thread_.join();
}

void WindowThread::Run(const std::function<HWND()>& begin, const std::function<void()>& ready,
                       const std::function<void()>& end)
{
    const HWND window = begin();
    {
        std::lock_guard lock(mutex_);
        // Written once, before ready_, so later reads need no lock.
        window_ = window;
        ready_ = true;
    }
    started_.notify_all();
    if (window == nullptr) {
        return;
    }
    ready();
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::DispatchMessageW(&message);
    }
    end();
}

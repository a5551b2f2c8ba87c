#include "win32_mouse_wake.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "win32_handles.h"

namespace {

constexpr wchar_t kClassName[] = L"EmberwispMouseWake";
constexpr UINT kEndMessage = WM_APP;
// The generic desktop page's mouse, as raw input names it.
constexpr USHORT kGenericDesktopPage = 0x01;
constexpr USHORT kMouseUsage = 0x02;

bool RegisterMouse(HWND target, DWORD flags)
{
    RAWINPUTDEVICE device{};
    device.usUsagePage = kGenericDesktopPage;
    device.usUsage = kMouseUsage;
    device.dwFlags = flags;
    device.hwndTarget = target;
    return ::RegisterRawInputDevices(&device, 1, sizeof device) != FALSE;
}

} // namespace

// The window is made, registered for and destroyed on the thread alone; its handle is set before
// the constructor returns and never changes.
class MouseWake::Thread {
public:
    explicit Thread(HANDLE event) : event_(event), thread_([this] { Run(); })
    {
        std::unique_lock lock(mutex_);
        started_.wait(lock, [this] { return ready_; });
    }
    ~Thread()
    {
        if (window_ != nullptr) {
            ::PostMessageW(window_, kEndMessage, 0, 0);
        }
        thread_.join();
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Listening() const { return window_ != nullptr; }

private:
    void Run()
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Thread::Procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        ::RegisterClassExW(&windowClass); // fails harmlessly when one before registered it
        UniqueWindow window(
            ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this));
        // Input sink: reports while another program is in front, which is nearly always.
        if (window && !RegisterMouse(window.Get(), RIDEV_INPUTSINK)) {
            window.Reset();
        }
        {
            std::lock_guard lock(mutex_);
            window_ = window.Get();
            ready_ = true;
        }
        started_.notify_all();
        if (!window) {
            return;
        }
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&message);
        }
        RegisterMouse(nullptr, RIDEV_REMOVE);
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        const auto* self = reinterpret_cast<const Thread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_INPUT && self != nullptr) {
            ::SetEvent(self->event_);
        } else if (message == kEndMessage) {
            ::PostQuitMessage(0);
            return 0;
        }
        // Also for WM_INPUT, whose data it frees.
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HANDLE event_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    HWND window_ = nullptr;
    std::thread thread_; // last: it starts once everything above is made
};

std::unique_ptr<MouseWake> MouseWake::Start(void* event)
{
    auto thread = std::make_unique<Thread>(static_cast<HANDLE>(event));
    if (!thread->Listening()) {
        return nullptr;
    }
    return std::unique_ptr<MouseWake>(new MouseWake(std::move(thread)));
}

MouseWake::MouseWake(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}

MouseWake::~MouseWake() = default;

#include "win32_mouse_wake.h"

#include <windows.h>

#include "mouse_reports.h"
#include "win32_handles.h"
#include "win32_window_thread.h"

namespace {

static_assert(button_flags::kLeftDown == RI_MOUSE_LEFT_BUTTON_DOWN &&
              button_flags::kLeftUp == RI_MOUSE_LEFT_BUTTON_UP &&
              button_flags::kRightDown == RI_MOUSE_RIGHT_BUTTON_DOWN &&
              button_flags::kRightUp == RI_MOUSE_RIGHT_BUTTON_UP &&
              button_flags::kMiddleDown == RI_MOUSE_MIDDLE_BUTTON_DOWN && button_flags::kWheel == RI_MOUSE_WHEEL);

constexpr wchar_t kClassName[] = L"EmberwispMouseWake";
// The generic desktop page's mouse, as raw input names it.
constexpr USHORT kGenericDesktopPage = 0x01;
constexpr USHORT kMouseUsage = 0x02;

// A target goes with RIDEV_INPUTSINK; RIDEV_REMOVE needs a null one, or the call fails.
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

// The window is made, registered for and destroyed on the thread alone.
class MouseWake::Thread {
public:
    explicit Thread(HANDLE event) : event_(event) {}
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Listening() const { return thread_.Window() != nullptr; }
    MouseReports& Reports() { return reports_; }

private:
    HWND Begin()
    {
        RegisterWindowClass(kClassName, &Thread::Procedure);
        window_.Reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), this));
        // Input sink: reports while another program is in front, which is nearly always.
        if (window_ && !RegisterMouse(window_.Get(), RIDEV_INPUTSINK)) {
            // A null return from Begin ends the thread at once, so Listening is false and Start
            // gives nullptr.
            window_.Reset();
        }
        return window_.Get();
    }

    void End()
    {
        RegisterMouse(nullptr, RIDEV_REMOVE);
        window_.Reset();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Thread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_INPUT && self != nullptr) {
            self->Receive(reinterpret_cast<HRAWINPUT>(lParam));
        } else if (message == WindowThread::kEndMessage) {
            ::PostQuitMessage(0);
            return 0;
        }
        // Also for WM_INPUT, whose data it frees.
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    // Counted before the event is set, so that the tick it wakes finds the press. The buttons'
    // swap is asked at each report that moves a button: the reports name the physical ones.
    void Receive(HRAWINPUT input)
    {
        RAWINPUT raw{};
        UINT size = sizeof raw;
        if (::GetRawInputData(input, RID_INPUT, &raw, &size, sizeof raw.header) == static_cast<UINT>(-1) ||
            raw.header.dwType != RIM_TYPEMOUSE) {
            return;
        }
        const RAWMOUSE& mouse = raw.data.mouse;
        const MouseReport report{(mouse.usFlags & MOUSE_MOVE_ABSOLUTE) != 0, mouse.lLastX, mouse.lLastY,
                                 mouse.usButtonFlags};
        if (reports_.Receive(report, mouse.usButtonFlags != 0 && ::GetSystemMetrics(SM_SWAPBUTTON) != 0)) {
            ::SetEvent(event_);
        }
    }

    HANDLE event_;
    MouseReports reports_;
    UniqueWindow window_;
    // Last: it starts once everything above is made.
    WindowThread thread_{[this] { return Begin(); }, [] {}, [this] { End(); }};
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

int MouseWake::TakePrimaryPresses() { return thread_->Reports().TakePresses(); }

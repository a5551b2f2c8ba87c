#include "win32_layer.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr UINT kShowMessage = WM_APP + 1;
constexpr UINT kHideMessage = WM_APP + 2;
constexpr UINT kEndMessage = WM_APP + 3;
constexpr wchar_t kClassName[] = L"EmberwispLayer";

std::atomic<std::int64_t> g_updateCalls{0};
std::atomic<std::int64_t> g_updatePoints{0};
std::atomic<std::int64_t> g_updateMicroseconds{0};

std::int64_t Microseconds()
{
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / frequency;
}

} // namespace

// The window and everything drawn into it; touched only on the layer's own thread, apart from
// the window handle, which is set before the constructor returns and never changes.
class Win32Layer::Thread {
public:
    Thread() : thread_([this] { Run(); })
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

    HWND Window() const { return window_; }

private:
    void Run()
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Thread::Procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kClassName;
        ::RegisterClassExW(&windowClass); // fails harmlessly when a layer before registered it
        const HWND window = ::CreateWindowExW(
            WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, kClassName,
            L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, this);
        {
            std::lock_guard lock(mutex_);
            window_ = window;
            ready_ = true;
        }
        started_.notify_all();
        if (window == nullptr) {
            return;
        }
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&message);
        }
        FreeBuffer();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Thread*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case kShowMessage:
            self->Present(window, *reinterpret_cast<const LayerImage*>(lParam));
            return 1;
        case kHideMessage:
            self->HideWindow(window);
            return 1;
        case kEndMessage:
            ::DestroyWindow(window);
            ::PostQuitMessage(0);
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_CLOSE:
            return 0; // the program ends its layer itself
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
    }

    void Present(HWND window, const LayerImage& image)
    {
        const int width = static_cast<int>(image.bounds.Width());
        const int height = static_cast<int>(image.bounds.Height());
        if (image.bounds.Empty() || !HoldBuffer(width, height)) {
            HideWindow(window);
            return;
        }
        for (int row = 0; row < height; ++row) {
            std::memcpy(bits_ + static_cast<std::size_t>(row) * bufferWidth_,
                        image.pixels.data() + static_cast<std::size_t>(row) * width,
                        static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        }
        POINT place{image.bounds.left, image.bounds.top};
        SIZE size{width, height};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        const std::int64_t begin = Microseconds();
        const BOOL updated = ::UpdateLayeredWindow(window, nullptr, &place, &size, memory_, &source, 0, &blend, ULW_ALPHA);
        g_updateMicroseconds.fetch_add(Microseconds() - begin, std::memory_order_relaxed);
        g_updateCalls.fetch_add(1, std::memory_order_relaxed);
        g_updatePoints.fetch_add(std::int64_t{width} * height, std::memory_order_relaxed);
        if (!updated) {
            HideWindow(window);
            return;
        }
        if (!visible_) {
            ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
            visible_ = true;
        }
    }

    void HideWindow(HWND window)
    {
        if (visible_) {
            ::ShowWindow(window, SW_HIDE);
            visible_ = false;
        }
    }

    // A memory device context holding a top-down 32-bit DIB of at least the given size; it grows
    // and is never made anew for a smaller picture.
    bool HoldBuffer(int width, int height)
    {
        if (memory_ != nullptr && width <= bufferWidth_ && height <= bufferHeight_) {
            return true;
        }
        const int newWidth = width > bufferWidth_ ? width : bufferWidth_;
        const int newHeight = height > bufferHeight_ ? height : bufferHeight_;
        FreeBuffer();
        memory_ = ::CreateCompatibleDC(nullptr);
        if (memory_ == nullptr) {
            return false;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = newWidth;
        info.bmiHeader.biHeight = -newHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dib_ = ::CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib_ == nullptr) {
            FreeBuffer();
            return false;
        }
        previous_ = ::SelectObject(memory_, dib_);
        bits_ = static_cast<std::uint32_t*>(bits);
        bufferWidth_ = newWidth;
        bufferHeight_ = newHeight;
        return true;
    }

    void FreeBuffer()
    {
        if (memory_ != nullptr) {
            if (previous_ != nullptr) {
                ::SelectObject(memory_, previous_);
            }
            ::DeleteDC(memory_);
        }
        if (dib_ != nullptr) {
            ::DeleteObject(dib_);
        }
        memory_ = nullptr;
        dib_ = nullptr;
        previous_ = nullptr;
        bits_ = nullptr;
        bufferWidth_ = 0;
        bufferHeight_ = 0;
    }

    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    HWND window_ = nullptr;
    bool visible_ = false;
    HDC memory_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int bufferWidth_ = 0;
    int bufferHeight_ = 0;
    std::thread thread_; // last: it starts once everything above is made
};

std::unique_ptr<Win32Layer> Win32Layer::Create()
{
    auto thread = std::make_unique<Thread>();
    if (thread->Window() == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Win32Layer>(new Win32Layer(std::move(thread)));
}

Win32Layer::Win32Layer(std::unique_ptr<Thread> thread) : thread_(std::move(thread)) {}

Win32Layer::~Win32Layer() = default;

void Win32Layer::Show(const LayerImage& image)
{
    ::SendMessageW(thread_->Window(), kShowMessage, 0, reinterpret_cast<LPARAM>(&image));
}

void Win32Layer::Hide() { ::SendMessageW(thread_->Window(), kHideMessage, 0, 0); }

void* Win32Layer::Window() const { return thread_->Window(); }

LayerUpdateCounts LayerUpdates()
{
    return {g_updateCalls.load(), g_updatePoints.load(), g_updateMicroseconds.load()};
}

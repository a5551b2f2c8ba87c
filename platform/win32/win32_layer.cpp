#include "win32_layer.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "win32_dib_buffer.h"
#include "win32_handles.h"
#include "win32_window_thread.h"

namespace {

constexpr UINT kShowMessage = WM_APP + 1;
constexpr UINT kHideMessage = WM_APP + 2;
constexpr wchar_t kClassName[] = L"EmberwispLayer";
constexpr wchar_t kNonRudeProperty[] = L"NonRudeHWND";
// Windows kept made and hidden beyond those a picture shows: making one takes too long to wait for
// in the middle of a picture (docs/MEASUREMENTS.md).
constexpr std::size_t kSpareWindows = 4;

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

// The windows and everything drawn into them; touched only on the layer's own thread, apart from
// the first window's handle, which is set before the constructor returns and never changes and
// through which the workers talk to the thread, the count of shown windows and the observer.
class Win32Layer::Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    HWND Window() const { return thread_.Window(); }
    int ShownCount() const { return shownCount_.load(); }
    void Observe(LayerObserver* observer) { observer_.store(observer); }

    // Keeps a copy of the picture for the thread, in place of one it has not shown yet, and asks
    // for it to be shown unless that is asked already.
    void Hand(const LayerImage& image)
    {
        if (LayerObserver* const observer = observer_.load(); observer != nullptr) {
            observer->PictureHanded();
        }
        bool post = false;
        {
            std::lock_guard lock(pictureMutex_);
            pending_.tiles.resize(image.tiles.size());
            for (std::size_t k = 0; k < image.tiles.size(); ++k) {
                pending_.tiles[k].bounds = image.tiles[k].bounds;
                pending_.tiles[k].pixels.assign(image.tiles[k].pixels.begin(), image.tiles[k].pixels.end());
            }
            pendingSet_ = true;
            pendingHandedAt_ = Microseconds();
            post = !posted_;
            posted_ = true;
        }
        if (post && !::PostMessageW(Window(), kShowMessage, 0, 0)) {
            std::lock_guard lock(pictureMutex_);
            posted_ = false;
        }
    }

    // Drops the picture not shown yet and hides every window; returns once they are hidden. A
    // request to show that is still on its way then finds nothing to show.
    void Withdraw()
    {
        {
            std::lock_guard lock(pictureMutex_);
            pendingSet_ = false;
        }
        ::SendMessageW(Window(), kHideMessage, 0, 0);
    }

private:
    struct Shown {
        UniqueWindow window;
        bool visible;
    };

    HWND Begin()
    {
        RegisterWindowClass(kClassName, &Thread::Procedure);
        UniqueWindow first = MakeWindow();
        const HWND window = first.Get();
        if (first) {
            windows_.push_back({std::move(first), false});
        }
        return window;
    }

    // Here, on the thread that made them: no other thread can destroy them.
    void End()
    {
        windows_.clear();
        buffer_.Free();
    }

    UniqueWindow MakeWindow()
    {
        return UniqueWindow(
            ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST,
                              kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                              this));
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
            self->PresentPending();
            self->MakeSpares();
            return 1;
        case kHideMessage:
            self->HideFrom(0);
            return 1;
        case WindowThread::kEndMessage:
            ::PostQuitMessage(0);
            return 0;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_CLOSE:
            return 0; // the program ends its layer itself
        // A topmost window over a whole monitor would otherwise be taken by the shell for a
        // fullscreen program, which hides the taskbar and holds notifications back.
        case WM_CREATE:
            ::SetPropW(window, kNonRudeProperty, reinterpret_cast<HANDLE>(TRUE));
            return 0;
        case WM_DESTROY:
            ::RemovePropW(window, kNonRudeProperty);
            return 0;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
        }
    }

    // Makes windows until kSpareWindows lie beyond those shown, one at a time, and none while a
    // picture waits to be shown.
    void MakeSpares()
    {
        while (windows_.size() < static_cast<std::size_t>(shownCount_.load()) + kSpareWindows) {
            {
                std::lock_guard lock(pictureMutex_);
                if (pendingSet_) {
                    return;
                }
            }
            UniqueWindow window = MakeWindow();
            if (!window) {
                return;
            }
            windows_.push_back({std::move(window), false});
        }
    }

    void PresentPending()
    {
        {
            std::lock_guard lock(pictureMutex_);
            posted_ = false;
            if (!pendingSet_) {
                return;
            }
            std::swap(pending_, current_);
            pendingSet_ = false;
            currentHandedAt_ = pendingHandedAt_;
        }
        Present(current_);
        if (LayerObserver* const observer = observer_.load(); observer != nullptr) {
            observer->PictureShown(std::chrono::microseconds(Microseconds() - currentHandedAt_));
        }
    }

    void Present(const LayerImage& image)
    {
        std::size_t shown = 0;
        for (const LayerTile& tile : image.tiles) {
            if (shown == windows_.size()) {
                UniqueWindow window = MakeWindow();
                if (!window) {
                    break;
                }
                windows_.push_back({std::move(window), false});
            }
            if (PresentTile(windows_[shown], tile)) {
                ++shown;
            }
        }
        HideFrom(shown);
    }

    // False, with the window left as it was, when the tile cannot be shown.
    bool PresentTile(Shown& shown, const LayerTile& tile)
    {
        const int width = static_cast<int>(tile.bounds.Width());
        const int height = static_cast<int>(tile.bounds.Height());
        if (tile.bounds.Empty() || !buffer_.Hold(nullptr, width, height)) {
            return false;
        }
        const DibRows rows = buffer_.Rows();
        for (int row = 0; row < height; ++row) {
            const std::uint32_t* from = tile.pixels.data() + static_cast<std::size_t>(row) * width;
            std::memcpy(rows[row], from, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        }
        POINT place{tile.bounds.left, tile.bounds.top};
        SIZE size{width, height};
        POINT source{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        LayerObserver* const observer = observer_.load();
        const std::int64_t begin = observer != nullptr ? Microseconds() : 0;
        const BOOL updated = ::UpdateLayeredWindow(shown.window.Get(), nullptr, &place, &size, buffer_.Dc(), &source, 0,
                                                   &blend, ULW_ALPHA);
        if (observer != nullptr) {
            observer->WindowUpdated(std::int64_t{width} * height, std::chrono::microseconds(Microseconds() - begin));
        }
        if (!updated) {
            return false;
        }
        if (!shown.visible) {
            ::SetWindowPos(shown.window.Get(), HWND_TOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
            shown.visible = true;
            ++shownCount_;
        }
        return true;
    }

    // Hides every window from the given one on; the first ones may show a tile.
    void HideFrom(std::size_t first)
    {
        for (std::size_t k = first; k < windows_.size(); ++k) {
            if (windows_[k].visible) {
                ::ShowWindow(windows_[k].window.Get(), SW_HIDE);
                windows_[k].visible = false;
                --shownCount_;
            }
        }
    }

    std::vector<Shown> windows_; // the first is the thread's window
    std::atomic<int> shownCount_{0};
    std::atomic<LayerObserver*> observer_{nullptr};
    // The picture handed over and not shown yet, and the one the windows show.
    std::mutex pictureMutex_;
    LayerImage pending_;
    bool pendingSet_ = false;
    bool posted_ = false;
    std::int64_t pendingHandedAt_ = 0; // microseconds
    LayerImage current_;
    std::int64_t currentHandedAt_ = 0;
    DibBuffer buffer_;
    // Last: it starts once everything above is made.
    WindowThread thread_{[this] { return Begin(); }, [this] { MakeSpares(); }, [this] { End(); }};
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

void Win32Layer::Show(const LayerImage& image) { thread_->Hand(image); }

void Win32Layer::Hide() { thread_->Withdraw(); }

int Win32Layer::ShownWindows() const { return thread_->ShownCount(); }

void Win32Layer::Observe(LayerObserver* observer) { thread_->Observe(observer); }

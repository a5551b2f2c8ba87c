#include "win32_platform.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "win32_dib_buffer.h"
#include "win32_gdi_objects.h"
#include "win32_wine.h"

static_assert(kInvalidColor == CLR_INVALID, "the engine's unreadable colour is what GetPixel returns");

namespace {

// The screen device context, taken at the first call that needs it. A failed GetDC leaves it
// null: reads then give kInvalidColor and writes do nothing, as they would outside the screen.
class ScreenDc {
public:
    explicit ScreenDc(GdiObjects& objects) : objects_(objects) {}

    HDC Get()
    {
        if (!taken_) {
            taken_ = true;
            dc_ = ScreenDcOwner(&objects_, objects_.TakeScreenDc());
        }
        return dc_.Get();
    }

private:
    GdiObjects& objects_;
    ScreenDcOwner dc_;
    bool taken_ = false;
};

// One pixel per call.
class PixelScreen final : public PixelSurface {
public:
    explicit PixelScreen(GdiObjects& objects) : dc_(objects) {}

    ColorRef GetPixel(int x, int y) override
    {
        const HDC dc = dc_.Get();
        return dc != nullptr ? ::GetPixel(dc, x, y) : kInvalidColor;
    }

    void SetPixel(int x, int y, ColorRef color) override
    {
        if (const HDC dc = dc_.Get(); dc != nullptr) {
            ::SetPixel(dc, x, y, color);
        }
    }

private:
    ScreenDc dc_;
};

// A DIB stores a pixel as blue, green, red, unused; a COLORREF has red in the low byte.
constexpr std::uint32_t SwapRedBlue(std::uint32_t p)
{
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// The screen as areas, for the life of one worker: the screen DC and two memory DCs, each with a
// DIB section (one for what is read, one for the change being staged), are made at the first call
// that needs them, each DIB grows when an area needs more, and all are freed with the object. A
// steady frame makes no GDI object: a write needs no clip, since a point whose change is zero
// stays as it is.
class AreaScreenDc final : public AreaScreen {
public:
    explicit AreaScreenDc(GdiObjects& objects) : screen_(objects), read_(objects), change_(objects) {}
    ~AreaScreenDc() override { EndWrite(); }
    AreaScreenDc(const AreaScreenDc&) = delete;
    AreaScreenDc& operator=(const AreaScreenDc&) = delete;

    // Sparks live on the primary display.
    PixelRect Bounds() override { return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

    bool ReadArea(const PixelRect& area, ColorRef* pixels) override
    {
        const int width = static_cast<int>(area.Width());
        const int height = static_cast<int>(area.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || !read_.Hold(screen, width, height) ||
            !::BitBlt(read_.Dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            return false;
        }
        const DibRows rows = read_.Rows();
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = rows[y];
            for (int x = 0; x < width; ++x) {
                *pixels++ = SwapRedBlue(row[x]);
            }
        }
        return true;
    }

    bool StageChange(const PixelRect& area, const ColorRef* change, std::span<const PixelRect> written) override
    {
        EndWrite();
        const int width = static_cast<int>(area.Width());
        const int height = static_cast<int>(area.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || written.empty() || !change_.Hold(screen, width, height)) {
            return false;
        }
        const DibRows rows = change_.Rows();
        PixelRect bounds = written.front();
        for (const PixelRect& r : written) {
            bounds = Union(bounds, r);
        }
        for (std::int32_t y = bounds.top; y < bounds.bottom; ++y) {
            std::fill_n(rows[y - area.top] + (bounds.left - area.left), bounds.Width(), 0u);
        }
        const auto areaWidth = static_cast<std::size_t>(width);
        for (const PixelRect& r : written) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                std::uint32_t* out = rows[y - area.top];
                const ColorRef* in = change + static_cast<std::size_t>(y - area.top) * areaWidth;
                for (std::int32_t x = r.left; x < r.right; ++x) {
                    const auto column = static_cast<std::size_t>(x - area.left);
                    out[column] = SwapRedBlue(in[column]);
                }
            }
        }
        staged_ = true;
        area_ = area;
        return true;
    }

    bool Look(const PixelRect& piece, ColorRef* pixels) override
    {
        // A read waits for the screen, so every write before it is there.
        const bool looked = ReadArea(piece, pixels);
        unsent_ = unsent_ && !looked;
        return looked;
    }

    bool Write(const PixelRect& piece, std::span<const RepaintedPoint> leftAlone) override
    {
        if (!staged_) {
            return false;
        }
        if (!leftAlone.empty()) {
            const DibRows rows = change_.Rows();
            for (const RepaintedPoint& p : leftAlone) {
                rows[p.y - area_.top][p.x - area_.left] = 0;
            }
        }
        return Flip(piece);
    }

    bool TakeBack(const PixelRect& piece, std::span<const RepaintedPoint> points) override
    {
        if (!staged_) {
            return false;
        }
        // Only these points keep their change; none of the others is flipped again.
        const DibRows rows = change_.Rows();
        kept_.clear();
        for (const RepaintedPoint& p : points) {
            kept_.push_back(rows[p.y - area_.top][p.x - area_.left]);
        }
        for (std::int32_t y = piece.top; y < piece.bottom; ++y) {
            std::fill_n(rows[y - area_.top] + (piece.left - area_.left), piece.Width(), 0u);
        }
        for (std::size_t k = 0; k < points.size(); ++k) {
            rows[points[k].y - area_.top][points[k].x - area_.left] = kept_[k];
        }
        return Flip(piece);
    }

    // Under Wine each write reaches the screen at the look after it, which waits for the screen;
    // a write with no look after it here.
    void EndWrite() override
    {
        staged_ = false;
        if (unsent_) {
            SendNow(screen_.Get(), sent_);
            unsent_ = false;
        }
    }

    // The write must reach the screen now, and not after the next frame's copy has found the
    // screen without it. Windows needs only the batch flushed. Wine queues drawing for the display
    // server until a request that waits for an answer: reading a pixel is one. Its value is not
    // used.
    static void SendNow(HDC screen, const PixelRect& area)
    {
        ::GdiFlush();
        if (RunningUnderWine()) {
            ::GetPixel(screen, area.left, area.top);
        }
    }

private:
    // The staged change of the piece, XORed onto the screen by the screen's own device.
    bool Flip(const PixelRect& piece)
    {
        const int width = static_cast<int>(piece.Width());
        const int height = static_cast<int>(piece.Height());
        const bool flipped = ::BitBlt(screen_.Get(), piece.left, piece.top, width, height, change_.Dc(),
                                      piece.left - area_.left, piece.top - area_.top, SRCINVERT) != FALSE;
        if (flipped) {
            unsent_ = true;
            sent_ = piece;
        }
        return flipped;
    }

    ScreenDc screen_;
    DibBuffer read_;
    DibBuffer change_;
    // The staged write-back: whether there is one and its area; whether a write may not have
    // reached the screen yet, and where.
    bool staged_ = false;
    PixelRect area_;
    bool unsent_ = false;
    PixelRect sent_;
    std::vector<std::uint32_t> kept_;
};

std::wstring Widen(std::string_view utf8)
{
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int inLength = static_cast<int>(utf8.size());
    const int outLength = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
    if (outLength <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(outLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, wide.data(), outLength);
    return wide;
}

} // namespace

std::unique_ptr<AreaScreen> TakeScreenAreas(GdiObjects& objects) { return std::make_unique<AreaScreenDc>(objects); }

// dwmapi is loaded from System32 only, so that no DLL beside the program is ever loaded.
bool DesktopIsComposited()
{
    const HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dwm == nullptr) {
        return false;
    }
    using IsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
    const auto query = reinterpret_cast<IsCompositionEnabled>(
        reinterpret_cast<void (*)()>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    BOOL enabled = FALSE;
    const bool composited = query != nullptr && SUCCEEDED(query(&enabled)) && enabled;
    ::FreeLibrary(dwm);
    return composited;
}

SparkDisplay ChooseSparkDisplay(const wchar_t* commandLine, bool composited)
{
    SparkDisplay display = composited ? SparkDisplay::Layer : SparkDisplay::Screen;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return display;
    }
    for (int k = 1; k < count; ++k) {
        if (::lstrcmpiW(arguments[k], L"/overlay") == 0) {
            display = SparkDisplay::Layer;
        } else if (::lstrcmpiW(arguments[k], L"/screen") == 0) {
            display = SparkDisplay::Screen;
        }
    }
    ::LocalFree(arguments);
    return display;
}

Win32Platform::Win32Platform(ScreenAccess access, SparkDisplay display, GdiObjects& objects)
    : access_(access),
      objects_(objects),
      composited_(DesktopIsComposited()),
      layer_(display == SparkDisplay::Layer ? Win32Layer::Create() : nullptr),
      highResolutionWaits_(WaitTimer().HighResolution())
{
}

Win32Platform::Win32Platform(const wchar_t* commandLine) : Win32Platform()
{
    if (ChooseSparkDisplay(commandLine, composited_) == SparkDisplay::Layer) {
        layer_ = Win32Layer::Create();
    }
}

CallCost ScreenCopyCost(bool composited) { return composited ? kCompositedScreenCopyCost : kScreenCopyCost; }

std::unique_ptr<PixelSurface> Win32Platform::TakeScreen()
{
    if (access_ == ScreenAccess::PerPixel) {
        return std::make_unique<PixelScreen>(objects_);
    }
    return std::make_unique<BatchedSurface>(TakeScreenAreas(objects_), ScreenCopyCost(composited_));
}

std::int32_t Win32Platform::ScreenWidth() { return ::GetSystemMetrics(SM_CXSCREEN); }

std::int32_t Win32Platform::ScreenHeight() { return ::GetSystemMetrics(SM_CYSCREEN); }

bool Win32Platform::GetCursorPos(std::int32_t& x, std::int32_t& y)
{
    POINT point{};
    if (!::GetCursorPos(&point)) {
        return false;
    }
    x = point.x;
    y = point.y;
    return true;
}

namespace {

PixelRect ToPixelRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Whether a foreground window could be a fullscreen program at all: visible, of another process,
// and not the shell's desktop or taskbar.
bool MayBeFullscreenProgram(HWND window)
{
    if (window == nullptr || window == ::GetShellWindow() || window == ::GetDesktopWindow() ||
        !::IsWindowVisible(window)) {
        return false;
    }
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId()) {
        return false;
    }
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
    for (const wchar_t* shell : {L"Progman", L"WorkerW", L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd"}) {
        if (std::wcscmp(name, shell) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Win32Platform::FullscreenProgramInFront()
{
    QUERY_USER_NOTIFICATION_STATE state{};
    if (SUCCEEDED(::SHQueryUserNotificationState(&state)) &&
        (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE)) {
        return true;
    }
    // Every window call is a round trip to the window server, so what cannot change while the
    // same window stays in front is worked out once: a tick costs one or two calls.
    std::lock_guard lock(foregroundMutex_);
    const HWND window = ::GetForegroundWindow();
    if (window != foreground_) {
        foreground_ = window;
        candidate_ = MayBeFullscreenProgram(window);
        windowRect_ = {};
    }
    RECT rect{};
    if (!candidate_ || !::GetWindowRect(window, &rect)) {
        return false;
    }
    if (ToPixelRect(rect) != windowRect_) {
        // Moved or resized, perhaps to another monitor.
        windowRect_ = ToPixelRect(rect);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        monitorRect_ = ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)
                           ? ToPixelRect(monitor.rcMonitor)
                           : PixelRect{};
    }
    return !monitorRect_.Empty() && windowRect_.left <= monitorRect_.left && windowRect_.top <= monitorRect_.top &&
           windowRect_.right >= monitorRect_.right && windowRect_.bottom >= monitorRect_.bottom;
}

std::uint16_t Win32Platform::GetLeftButtonState()
{
    return static_cast<std::uint16_t>(::GetAsyncKeyState(VK_LBUTTON));
}

void Win32Platform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    const std::wstring wideCaption = Widen(caption);
    const std::wstring wideText = Widen(text);
    ::MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_ICONERROR);
}

TickTime Win32Platform::Now() { return PerformanceCounterNow(); }

void Win32Platform::WaitUntil(TickTime deadline)
{
    thread_local WaitTimer timer;
    timer.WaitUntil(deadline);
}

void Win32Platform::HoldFineTimer(bool hold)
{
    if (!highResolutionWaits_) {
        fineTimer_.Hold(hold);
    }
}

std::uint32_t Win32Platform::CurrentTime()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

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

// How the screen stores colours: true colour at 24 and 32 bits a point; at 16, the masks of a
// bitmap made like the screen tell 5-6-5 from 5-5-5. A palette, or what cannot be learnt, is no
// known format.
ScreenFormat FormatOf(HDC screen)
{
    if (screen == nullptr || (::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0) {
        return {};
    }
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    if (bits >= 24) {
        return kTrueColor;
    }
    if (bits == 15) {
        return kHighColor555;
    }
    if (bits != 16) {
        return {};
    }
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 1, 1);
    if (bitmap == nullptr) {
        return {};
    }
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(info.header);
    auto* asInfo = reinterpret_cast<BITMAPINFO*>(&info);
    // The first call fills the header in, the second the masks.
    bool learnt = ::GetDIBits(screen, bitmap, 0, 1, nullptr, asInfo, DIB_RGB_COLORS) != 0;
    if (learnt && info.header.biCompression == BI_BITFIELDS) {
        learnt = ::GetDIBits(screen, bitmap, 0, 1, nullptr, asInfo, DIB_RGB_COLORS) != 0;
    }
    ::DeleteObject(bitmap);
    if (!learnt) {
        return {};
    }
    if (info.header.biCompression == BI_RGB) {
        return kHighColor555;
    }
    if (info.header.biCompression != BI_BITFIELDS) {
        return {};
    }
    if (info.masks[0] == 0xF800 && info.masks[1] == 0x07E0 && info.masks[2] == 0x001F) {
        return kHighColor565;
    }
    if (info.masks[0] == 0x7C00 && info.masks[1] == 0x03E0 && info.masks[2] == 0x001F) {
        return kHighColor555;
    }
    return {};
}

// The screen as rectangles, for the life of one worker: the screen DC and two memory DCs, each
// with a DIB section (one for what is read, one for a change to flip), are made at the first call
// that needs them, each DIB grows when a rectangle needs more, and all are freed with the object.
// A steady frame makes no GDI object.
class AreaScreenDc final : public AreaScreen {
public:
    explicit AreaScreenDc(GdiObjects& objects) : screen_(objects), read_(objects), change_(objects) {}
    ~AreaScreenDc() override { EndWrite(); }
    AreaScreenDc(const AreaScreenDc&) = delete;
    AreaScreenDc& operator=(const AreaScreenDc&) = delete;

    // Sparks live on the primary display.
    PixelRect Bounds() override { return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

    ScreenFormat Format() override { return FormatOf(screen_.Get()); }

    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        const int width = static_cast<int>(rect.Width());
        const int height = static_cast<int>(rect.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || !read_.Hold(screen, width, height) ||
            !::BitBlt(read_.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
            return false;
        }
        // A read waits for the screen, so every flip before it is there.
        unsent_ = false;
        const DibRows rows = read_.Rows();
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = rows[y];
            for (int x = 0; x < width; ++x) {
                *pixels++ = SwapRedBlue(row[x]);
            }
        }
        return true;
    }

    // The change goes into a DIB and is XORed onto the screen by the screen's own device.
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        const int width = static_cast<int>(rect.Width());
        const int height = static_cast<int>(rect.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || !change_.Hold(screen, width, height)) {
            return false;
        }
        const DibRows rows = change_.Rows();
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = rows[y];
            for (int x = 0; x < width; ++x) {
                row[x] = SwapRedBlue(*change++);
            }
        }
        if (!::BitBlt(screen, rect.left, rect.top, width, height, change_.Dc(), 0, 0, SRCINVERT)) {
            return false;
        }
        unsent_ = true;
        sent_ = rect;
        return true;
    }

    // Under Wine each flip reaches the screen at the read after it, which waits for the screen;
    // a flip with no read after it here.
    void EndWrite() override
    {
        if (unsent_) {
            SendNow(screen_.Get(), sent_);
            unsent_ = false;
        }
    }

    // The write must reach the screen now, and not after the next frame's copy has found the
    // screen without it. Windows needs only the batch flushed. Wine queues drawing for the display
    // server until a request that waits for an answer: reading a pixel is one. Its value is not
    // used.
    static void SendNow(HDC screen, const PixelRect& rect)
    {
        ::GdiFlush();
        if (RunningUnderWine()) {
            ::GetPixel(screen, rect.left, rect.top);
        }
    }

private:
    ScreenDc screen_;
    DibBuffer read_;
    DibBuffer change_;
    // Whether a flip may not have reached the screen yet, and where.
    bool unsent_ = false;
    PixelRect sent_;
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

Win32Platform::Win32Platform(ScreenAccess access, SparkDisplay display, GdiObjects& objects)
    : access_(access),
      objects_(objects),
      composited_(DesktopIsComposited()),
      layer_(display == SparkDisplay::Layer ? Win32Layer::Create() : nullptr),
      highResolutionWaits_(WaitTimer().HighResolution())
{
    for (void*& wake : wakes_) {
        wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
}

Win32Platform::~Win32Platform()
{
    mouseWake_.reset();
    for (void* wake : wakes_) {
        if (wake != nullptr) {
            ::CloseHandle(wake);
        }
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

namespace {

// Asks Windows to run the process for efficiency (lower clocks, efficient cores) or lets it go
// back to full speed: SetProcessInformation with ProcessPowerThrottling, Windows 10 1709 and
// later. Where the call is missing, nothing changes.
void RunForEfficiency(bool efficient)
{
    struct PowerThrottlingState {
        ULONG version;
        ULONG controlMask;
        ULONG stateMask;
    };
    constexpr int kProcessPowerThrottling = 4;
    constexpr ULONG kThrottlingVersion = 1;
    constexpr ULONG kExecutionSpeed = 0x1;
    using SetInformationCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    static const auto call = reinterpret_cast<SetInformationCall>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetProcessInformation")));
    if (call == nullptr) {
        return;
    }
    PowerThrottlingState state{kThrottlingVersion, kExecutionSpeed, efficient ? kExecutionSpeed : 0};
    call(::GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

} // namespace

// Without both events the workers tick as ever.
bool Win32Platform::IdleWaits() { return wakes_[0] != nullptr && wakes_[1] != nullptr; }

bool Win32Platform::WaitForWake(Worker worker, TickTime deadline)
{
    void* const wake = wakes_[static_cast<int>(worker)];
    if (worker == Worker::Input) {
        std::lock_guard lock(mouseWakeMutex_);
        if (!mouseWakeTried_) {
            mouseWakeTried_ = true;
            mouseWake_ = MouseWake::Start(wake);
        }
    }
    DWORD timeout = INFINITE;
    if (deadline != TickTime::max()) {
        const TickTime left = std::max(deadline - PerformanceCounterNow(), TickTime::zero());
        timeout = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    // While the render worker waits for work nothing is drawn: the process may run for efficiency
    // until its next frame, and gives that up before it.
    if (worker == Worker::Render) {
        RunForEfficiency(true);
    }
    const bool woken = ::WaitForSingleObject(wake, timeout) == WAIT_OBJECT_0;
    if (worker == Worker::Render) {
        RunForEfficiency(false);
    }
    return woken;
}

void Win32Platform::Wake(Worker worker)
{
    if (void* const wake = wakes_[static_cast<int>(worker)]; wake != nullptr) {
        ::SetEvent(wake);
    }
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

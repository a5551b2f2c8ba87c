/*
 * Fills a window with one of two colours, chosen by whether the flash count is even or odd. A
 * click only starts a timer; its tick raises the count, draws through GetDC and reports the
 * colour, while WM_PAINT draws the current count again and leaves it alone. The counts live in
 * RunFlasher's Flasher, which must outlast the message loop.
 */
#include "flasher.h"

#include "json_line.h"
#include "probe_window.h"

namespace {

struct Flasher {
    int flashes = 0;
    int paints = 0;
};

COLORREF FlasherColour(int flashes) { return flashes % 2 == 0 ? RGB(40, 120, 200) : RGB(200, 64, 40); }

void FillFlasher(HWND hwnd, HDC dc, int flashes)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    const HBRUSH brush = ::CreateSolidBrush(FlasherColour(flashes));
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
}

LRESULT CALLBACK FlasherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = WindowObject<Flasher>(hwnd, message, lParam);
    if (!window) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd, &paint);
        FillFlasher(hwnd, dc, window->flashes);
        ::EndPaint(hwnd, &paint);
        // The first paint, forced by UpdateWindow in RunFlasher, is counted too and printed ahead
        // of the ready line.
        Json().Int("painted", ++window->paints).Print();
        return 0;
    }
    case kPaintCommand:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
        return 0;
    // The wait is 80 ms at first, 133 after one flash and 124 after five (265 % 221 = 44). Another
    // click before the tick restarts timer 1, so the two give one flash.
    case WM_LBUTTONDOWN:
        // Spread over the burst's life, the same from run to run.
        ::SetTimer(hwnd, 1, 80 + static_cast<UINT>(window->flashes * 53 % 221), nullptr);
        return 0;
    // A timer repeats until it is killed, and one wait must give one flash.
    case WM_TIMER: {
        ::KillTimer(hwnd, 1);
        ++window->flashes;
        const HDC dc = ::GetDC(hwnd);
        FillFlasher(hwnd, dc, window->flashes);
        ::ReleaseDC(hwnd, dc);
        ::GdiFlush();
        const COLORREF c = FlasherColour(window->flashes);
        Json()
            .Int("flashed", window->flashes)
            .Int("r", GetRValue(c))
            .Int("g", GetGValue(c))
            .Int("b", GetBValue(c))
            .Print();
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int RunFlasher(const RECT& r)
{
    const wchar_t* className = RegisterProbeClass(L"EmberwispProbeFlasher", FlasherProc);
    Flasher window;
    const HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, className, L"flasher", WS_POPUP, r.left,
                                        r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                        ::GetModuleHandleW(nullptr), &window);
    if (!hwnd) {
        return 1;
    }
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd);
    Json().Bool("ready", true).Print();
    return ServeCommands(hwnd);
}

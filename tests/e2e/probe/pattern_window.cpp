/*
 * Computes each pixel from its place and the window's phase, and paints the whole client area from
 * that on every WM_PAINT. The phase changes only through kPaintCommand, so a paint caused by
 * something else shows the same picture and raises only the paint count. RunPattern holds the
 * PatternWindow that the procedure reads and changes, shows it unless it starts hidden, then
 * serves commands until the window is destroyed.
 */
#include "pattern_window.h"

#include <vector>

#include "json_line.h"
#include "probe_window.h"

namespace {

// The pixel as 0x00RRGGBB, the layout of a 32-bit DIB and the reverse of a COLORREF. One phase
// adds 7 to red, 11 to green and 16 to blue, each modulo 256. At x 10, y 4, phase 1: red 41, green
// 14 * 5 + 11 = 81, blue 2 << 4 = 32, so 0x295120.
DWORD PatternPixel(int x, int y, int phase)
{
    // Blue is always a multiple of 16, so never 99, the spark colour's blue.
    const DWORD red = static_cast<DWORD>(x * 3 + y + phase * 7) & 0xFF;
    const DWORD green = static_cast<DWORD>((x ^ y) * 5 + phase * 11) & 0xFF;
    const DWORD blue = (static_cast<DWORD>(x / 8 + y / 8 + phase) & 0x0F) << 4;
    return (red << 16) | (green << 8) | blue;
}

void PaintPattern(HWND hwnd, const PatternWindow& window)
{
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(hwnd, &paint);
    RECT client;
    ::GetClientRect(hwnd, &client);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the rows run from the top down, as the loop below fills them.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<size_t>(client.right) * client.bottom);
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            pixels[static_cast<size_t>(y) * client.right + x] = PatternPixel(x, y, window.phase);
        }
    }
    ::SetDIBitsToDevice(dc, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom, pixels.data(), &info,
                        DIB_RGB_COLORS);
    ::EndPaint(hwnd, &paint);
}

// Reports every WM_PAINT, so that a test can tell whether something repainted the window and
// which picture it shows.
LRESULT CALLBACK PatternProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = WindowObject<PatternWindow>(hwnd, message, lParam);
    if (!window) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_PAINT:
        PaintPattern(hwnd, *window);
        Json()
            .Int("painted", ++window->paints)
            .Int("phase", window->phase)
            .Bool("foreground", ::GetForegroundWindow() == hwnd)
            .Print();
        return 0;
    case WM_ERASEBKGND:
        // Nothing needs erasing, since WM_PAINT covers the whole client area.
        return 1;
    case WM_MOUSEACTIVATE:
        return window->activates ? MA_ACTIVATE : MA_NOACTIVATE;
    case kShowCommand:
        ::ShowWindow(hwnd, window->activates ? SW_SHOW : SW_SHOWNOACTIVATE);
        // Under the taskbar and every window the program shows, whenever they show.
        if (window->layer == Layer::kBottom) {
            ::SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        if (window->activates) {
            ::SetForegroundWindow(hwnd);
        }
        ::UpdateWindow(hwnd);
        return 0;
    case kPaintCommand:
        // Moves by 1 for "paint" and by 0 for "repaint". A hidden window gets no WM_PAINT from
        // this, but its phase still moves on.
        window->phase += static_cast<int>(wParam);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int RunPattern(PatternWindow window)
{
    const wchar_t* className = RegisterProbeClass(L"EmberwispProbePattern", PatternProc);
    const DWORD style = WS_EX_TOOLWINDOW | (window.layer == Layer::kTopmost ? WS_EX_TOPMOST : 0) |
                        (window.activates ? 0 : WS_EX_NOACTIVATE);
    const RECT& r = window.rect;
    const HWND hwnd = ::CreateWindowExW(style, className, L"pattern", WS_POPUP, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), &window);
    if (!hwnd) {
        return 1;
    }
    // A hidden window paints nothing yet, so it reports ready; a shown one is announced by its
    // first paint report, printed before SendMessageW returns.
    if (window.startsHidden) {
        Json().Bool("ready", true).Print();
    } else {
        ::SendMessageW(hwnd, kShowCommand, 0, 0);
    }
    return ServeCommands(hwnd);
}

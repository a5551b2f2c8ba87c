/*
 * Draws coloured bands that shift with a frame counter, and reports the paint, erase and frame
 * messages that reach the window. RunAnimator keeps the one Animator on its stack and the window
 * procedure finds it through the window's user data, so it has to live until ServeCommands
 * returns. Timer ticks draw directly through GetDC and invalidate nothing, which keeps them out of
 * the reports.
 */
#include "animator.h"

#include "json_line.h"
#include "probe_window.h"

namespace {

struct Animator {
    bool animates;
    int frame = 0;
    bool ready = false;
};

void DrawAnimator(HWND hwnd, HDC dc, int frame)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    for (int band = 0; band < client.bottom; band += 8) {
        // The mask brings each sum into a byte and makes it even, also when 200 - band + frame
        // falls below zero. Band 8 in frame 1 gives red 31, green 11 and blue 193, drawn as 30, 10
        // and 192.
        const HBRUSH brush = ::CreateSolidBrush(
            RGB((band * 3 + frame * 7) & 0xFE, (band + frame * 3) & 0xFE, (200 - band + frame) & 0xFE));
        const RECT r{0, band, client.right, band + 8};
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
    }
}

LRESULT CALLBACK AnimatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = WindowObject<Animator>(hwnd, message, lParam);
    if (!window) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    const auto report = [window](const wchar_t* what) {
        if (window->ready) {
            Json().Str("asked", what).Print();
        }
    };
    switch (message) {
    case WM_NCPAINT:
        report(L"frame");
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        report(L"erase");
        return 1;
    case WM_PAINT: {
        // Reported before BeginPaint, which can itself send the frame and erase messages.
        report(L"paint");
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd, &paint);
        DrawAnimator(hwnd, dc, window->frame);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_TIMER: {
        ++window->frame;
        const HDC dc = ::GetDC(hwnd);
        DrawAnimator(hwnd, dc, window->frame);
        ::ReleaseDC(hwnd, dc);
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

int RunAnimator(const RECT& r, bool animates)
{
    // The class brush a repaint request would wipe the window to.
    const wchar_t* className = RegisterProbeClass(L"EmberwispProbeAnimator", AnimatorProc,
                                                  static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Animator window{animates};
    const HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, className,
                                        animates ? L"animated" : L"still", WS_POPUP, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), &window);
    if (!hwnd) {
        return 1;
    }
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd);
    // Creating, showing and first painting the window send the same messages, so reports start
    // only here.
    window.ready = true;
    Json().Bool("ready", true).Print();
    if (animates) {
        ::SetTimer(hwnd, 1, 16, nullptr);
    }
    return ServeCommands(hwnd);
}

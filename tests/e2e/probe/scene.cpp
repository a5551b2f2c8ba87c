#include "scene.h"

#include <windows.h>

#include <cmath>
#include <vector>

#include "json_line.h"
#include "probe_window.h"

namespace {

// An evening landscape as the desktop's wallpaper, drawn with plain GDI: a sky in bands from
// night blue to a warm horizon and two ranges of hills. Its blues are all even, so no pixel has
// the spark colour; nothing in it is as small as a spark.
void PaintLandscape(HDC dc, const RECT& area)
{
    const int width = area.right;
    const int height = area.bottom;
    constexpr int kBand = 4;
    for (int y = 0; y < height; y += kBand) {
        const int t = y * 256 / height;
        const COLORREF sky = RGB(16 + t * 200 / 256, 22 + t * 90 / 256, (70 + t * 40 / 256) & ~1);
        const HBRUSH brush = ::CreateSolidBrush(sky);
        const RECT band{0, y, width, y + kBand};
        ::FillRect(dc, &band, brush);
        ::DeleteObject(brush);
    }
    const struct {
        int base, swell;
        double phase;
        COLORREF color;
    } ranges[] = {{height * 68 / 100, height / 10, 0.0, RGB(44, 38, 62)},
                  {height * 82 / 100, height / 14, 2.0, RGB(22, 24, 36)}};
    for (const auto& range : ranges) {
        std::vector<POINT> outline;
        for (int x = 0; x <= width; x += 4) {
            const double wave = 0.6 * std::sin(x * 0.009 + range.phase) + 0.4 * std::sin(x * 0.023 + 3 * range.phase);
            outline.push_back({x, range.base - static_cast<int>(wave * range.swell)});
        }
        outline.push_back({width, height});
        outline.push_back({0, height});
        const HBRUSH brush = ::CreateSolidBrush(range.color);
        const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        const HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        ::Polygon(dc, outline.data(), static_cast<int>(outline.size()));
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(brush);
    }
}

LRESULT CALLBACK LandscapeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(hwnd, &paint);
        RECT client;
        ::GetClientRect(hwnd, &client);
        PaintLandscape(dc, client);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    // Clicks on the wallpaper leave it at the bottom, as the desktop's own would be.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING:
        reinterpret_cast<WINDOWPOS*>(lParam)->hwndInsertAfter = HWND_BOTTOM;
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// A captioned window of the kind any program shows, filled with one control.
HWND OrdinaryWindow(const wchar_t* title, const RECT& place, const wchar_t* controlClass, DWORD controlStyle,
                    HFONT font)
{
    const HWND window = ::CreateWindowExW(0, L"EmberwispProbeWindow", title, WS_OVERLAPPEDWINDOW, place.left, place.top,
                                          place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    RECT client{};
    ::GetClientRect(window, &client);
    const HWND control = ::CreateWindowExW(WS_EX_CLIENTEDGE, controlClass, L"", WS_CHILD | WS_VISIBLE | controlStyle, 0,
                                           0, client.right, client.bottom, window, nullptr, nullptr, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    return control;
}

} // namespace

int RunScene()
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const wchar_t* landscape = RegisterProbeClass(L"EmberwispProbeLandscape", LandscapeProc);
    const wchar_t* ordinary = RegisterProbeClass(L"EmberwispProbeWindow", ::DefWindowProcW,
                                                 reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));

    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    // The wallpaper ends where the taskbar begins: under Wine the taskbar, shown later for the
    // windows' buttons, can stay below a window that covers it.
    int wallpaperHeight = height;
    RECT taskbarRect{};
    if (const HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
        taskbar && ::GetWindowRect(taskbar, &taskbarRect) && taskbarRect.top > 0) {
        wallpaperHeight = taskbarRect.top;
    }
    // Owned by a hidden window, so that the taskbar shows no button for it.
    const HWND owner = ::CreateWindowExW(0, ordinary, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    const HWND wallpaper = ::CreateWindowExW(WS_EX_TOOLWINDOW, landscape, L"landscape", WS_POPUP, 0, 0, width,
                                             wallpaperHeight, owner, nullptr, instance, nullptr);
    if (!wallpaper) {
        return 1;
    }
    // Below every window, also the taskbar, which is still hidden while no program has a button.
    ::SetWindowPos(wallpaper, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    const int x = width / 2;
    const int y = height / 2;
    const HWND notes = OrdinaryWindow(L"Заметки.txt - Блокнот", {x - 270, y - 190, x + 40, y + 20}, L"EDIT",
                                      ES_MULTILINE | WS_VSCROLL, font);
    ::SetWindowTextW(notes, L"Список дел на неделю\r\n\r\n- купить хлеб и молоко\r\n- позвонить маме\r\n"
                            L"- отправить отчёт до пятницы\r\n- записаться к зубному\r\n"
                            L"- вернуть книгу в библиотеку\r\n\r\nВстреча в четверг в 15:00.");
    const HWND files = OrdinaryWindow(L"Документы", {x + 10, y - 80, x + 270, y + 150}, L"LISTBOX",
                                      LBS_NOINTEGRALHEIGHT | WS_VSCROLL, font);
    for (const wchar_t* name : {L"Отчёт за март.docx", L"Фото с дачи", L"Бюджет 2026.xlsx", L"Рецепты.txt",
                                L"Билеты.pdf", L"Музыка", L"Резюме.doc"}) {
        ::SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // The editor in front and active from the start, as the recording's click on it leaves it:
    // the last frame of the recording then shows the windows as its first does.
    ::SetForegroundWindow(::GetParent(notes));
    ::UpdateWindow(wallpaper);
    Json().Bool("scene", true).Print();
    ::CloseHandle(::CreateThread(nullptr, 0, ReadCommands, wallpaper, 0, nullptr));
    // Keys typed into the editor become its characters.
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::DeleteObject(font);
    return 0;
}

#include "text_measures.h"

#include <string>

#include "json_line.h"
#include "window_reads.h"

namespace {

// Ink of a text drawn in the menu font, normal and bold: the left and right ends of the columns
// where a glyph covers more than half of a pixel, black on white.
int InkWidth(const std::wstring& text, bool bold)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMenuFont;
    if (bold) {
        font.lfWeight = font.lfWeight + 300 > 1000 ? 1000 : font.lfWeight + 300;
    }
    constexpr int kWidth = 600;
    constexpr int kHeight = 80;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HFONT handle = ::CreateFontIndirectW(&font);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = ::SelectObject(dc, handle);
    RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutW(dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
    ::GdiFlush();
    const auto* pixels = static_cast<const unsigned char*>(bits);
    int left = kWidth;
    int right = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = pixels + (y * kWidth + x) * 4;
            if ((p[0] + p[1] + p[2]) / 3 < 128) {
                if (x < left) {
                    left = x;
                }
                if (x > right) {
                    right = x;
                }
            }
        }
    }
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(handle);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return right < left ? 0 : right - left + 1;
}

} // namespace

// The dialogs' font is 8-point "MS Shell Dlg", as the program's templates name it. Another
// process's font cannot be selected here, so the font is made anew. An edit's room is its client
// width less its margins, a push button's its client width, and a static text, which wraps, is
// measured by the height DrawText gives it.
int PrintTextFit(HWND dialog)
{
    const HDC dc = ::GetDC(nullptr);
    LOGFONTW face{};
    face.lfHeight = -::MulDiv(8, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    face.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(face.lfFaceName, L"MS Shell Dlg");
    const HFONT font = ::CreateFontIndirectW(&face);
    const HGDIOBJ old = ::SelectObject(dc, font);
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring kind = ClassName(child);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        const std::wstring text = WindowText(child);
        RECT client{};
        ::GetClientRect(child, &client);
        Json json;
        json.Int("id", ::GetDlgCtrlID(child)).Str("class", kind).Str("text", text);
        if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
            DWORD_PTR margins = 0;
            ::SendMessageTimeoutW(child, EM_GETMARGINS, 0, 0, SMTO_ABORTIFHUNG, 2000, &margins);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            json.Int("need", extent.cx).Int("room", client.right - LOWORD(margins) - HIWORD(margins));
        } else if (_wcsicmp(kind.c_str(), L"Button") == 0 &&
                   ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
            RECT need{};
            ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
            json.Int("need", need.right).Int("room", client.right);
        } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && !text.empty() && (style & SS_TYPEMASK) <= SS_RIGHT) {
            RECT need{0, 0, client.right, 0};
            const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
            ::DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
            // The widest line unwrapped, to tell how much wider a box would have to be.
            RECT line{};
            ::DrawTextW(dc, text.c_str(), -1, &line, DT_CALCRECT | DT_EXPANDTABS | prefix);
            json.Int("need", need.bottom)
                .Int("room", client.bottom)
                .Bool("height", true)
                .Int("width", line.right)
                .Int("boxWidth", client.right);
        } else {
            continue;
        }
        json.Print();
    }
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, dc);
    return 0;
}

int PrintMenuTextWidths(std::span<wchar_t* const> texts)
{
    for (const wchar_t* text : texts) {
        Json().Str("text", text).Int("normal", InkWidth(text, false)).Int("bold", InkWidth(text, true)).Print();
    }
    return 0;
}

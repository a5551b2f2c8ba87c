/*
 * Answers the probe's questions about the primary display, changes its mode and tries a flip on
 * it, with results printed as JSON lines.
 */
#include "display.h"

#include "json_line.h"

RECT WholeScreen() { return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}; }

int SetDisplayMode(int width, int height)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // Flags of 0 change the mode for now without storing it in the registry.
    const LONG result = ::ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
    Json()
        .Int("changed", result)
        .Int("width", ::GetSystemMetrics(SM_CXSCREEN))
        .Int("height", ::GetSystemMetrics(SM_CYSCREEN))
        .Print();
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

int PrintWorkArea()
{
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    Json().Rect("rect", area).Print();
    return 0;
}

namespace {

// Turns a crash during the flip into an answer, with exit code 0 because dying is a result here
// too.
LONG WINAPI PrintDied(EXCEPTION_POINTERS*)
{
    Json().Bool("survived", false).Print();
    ::ExitProcess(0);
}

} // namespace

int TryFlip()
{
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    ::SetUnhandledExceptionFilter(PrintDied);
    const HDC screen = ::GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP zero = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC memory = ::CreateCompatibleDC(screen);
    ::SelectObject(memory, zero);
    // SRCINVERT XORs source into destination: 0x123456 ^ 0 stays 0x123456.
    const bool flipped = ::BitBlt(screen, 0, 0, 1, 1, memory, 0, 0, SRCINVERT) != FALSE;
    ::GdiFlush();
    ::GetPixel(screen, 0, 0);
    // Comes after the flush and the read of the point, so a flip still batched in GDI is carried
    // out before survival is reported.
    Json().Bool("survived", true).Bool("flipped", flipped).Print();
    return 0;
}

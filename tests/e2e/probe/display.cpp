/*
 * Reads the primary display's metrics and changes its mode for the probe's commands.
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
    // Only the members flagged here count, so colour depth and refresh rate are not asked for.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // Flags of 0 change the mode without saving it to the registry.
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

/*
 * Owning wrappers for brushes, menus and the device context of a paint.
 */
#pragma once

#include <windows.h>

#include "win32_handles.h"

using CBrush = UniqueGdiObject<HBRUSH>;
using CMenu = UniqueHandle<HMENU, &DestroyMenu>;

// The device context of one WM_PAINT, from BeginPaint to EndPaint.
class CPaintDC {
public:
    explicit CPaintDC(HWND window) : m_window(window), m_dc(BeginPaint(window, &m_paint)) {}
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC()
    {
        if (m_dc) {
            EndPaint(m_window, &m_paint);
        }
    }

    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    // Declared before m_dc so that it is cleared before BeginPaint fills it; the reverse order
    // would wipe the result.
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

#pragma once

#include <windows.h>

#include <cstdint>

#include "win32_handles.h"

// Where the screen's GDI objects come from and go back to: the screen's device context, memory
// device contexts and DIB sections. The program's are GDI's own (SystemGdiObjects); the tests and
// the benchmark put one in between that counts them.
class GdiObjects {
public:
    virtual ~GdiObjects() = default;
    // GetDC and ReleaseDC of the screen.
    virtual HDC TakeScreenDc() = 0;
    virtual void ReleaseScreenDc(HDC dc) = 0;
    // A memory DC compatible with `like` (null: the screen).
    virtual HDC MakeMemoryDc(HDC like) = 0;
    virtual void DeleteMemoryDc(HDC dc) = 0;
    // A top-down 32-bit DIB section; its bits in `bits`.
    virtual HBITMAP MakeDib(HDC dc, int width, int height, std::uint32_t** bits) = 0;
    virtual void DeleteDib(HBITMAP dib) = 0;
};

GdiObjects& SystemGdiObjects();

// Owners that give their objects back to the maker they came from.
using ScreenDcOwner = UniqueHandle<HDC, &GdiObjects::ReleaseScreenDc, GdiObjects*>;
using MemoryDcOwner = UniqueHandle<HDC, &GdiObjects::DeleteMemoryDc, GdiObjects*>;
using DibOwner = UniqueHandle<HBITMAP, &GdiObjects::DeleteDib, GdiObjects*>;

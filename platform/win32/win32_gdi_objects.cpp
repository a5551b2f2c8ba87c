/*
 * Passes each request for a device context or DIB section straight to GDI, through one stateless
 * object that the whole process shares and that the owners call again to release what they hold.
 */
#include "win32_gdi_objects.h"

namespace {

class SystemObjects final : public GdiObjects {
public:
    HDC TakeScreenDc() override { return ::GetDC(nullptr); }
    void ReleaseScreenDc(HDC dc) override { ::ReleaseDC(nullptr, dc); }
    HDC MakeMemoryDc(HDC like) override { return ::CreateCompatibleDC(like); }
    void DeleteMemoryDc(HDC dc) override { ::DeleteDC(dc); }

    HBITMAP MakeDib(HDC dc, int width, int height, std::uint32_t** bits) override
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down: for 600 rows it is -600, and `bits` then
        // points at the top row.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* start = nullptr;
        const HBITMAP dib = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &start, nullptr, 0);
        *bits = static_cast<std::uint32_t*>(start);
        return dib;
    }
    void DeleteDib(HBITMAP dib) override { ::DeleteObject(dib); }
};

} // namespace

GdiObjects& SystemGdiObjects()
{
    // Made at the first call, which C++ keeps to one thread even when several arrive together.
    static SystemObjects objects;
    return objects;
}

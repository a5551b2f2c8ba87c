#include "win32_screen.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "win32_dib_buffer.h"
#include "win32_gdi_objects.h"
#include "win32_screen_layout.h"
#include "win32_wine.h"

static_assert(kInvalidColor == CLR_INVALID, "the engine's unreadable colour is what GetPixel returns");

namespace {

// The screen device context, taken at the first call that needs it. A failed GetDC leaves it
// null: reads then give kInvalidColor and writes do nothing, as they would outside the screen.
class ScreenDc {
public:
    explicit ScreenDc(GdiObjects& objects) : objects_(objects) {}

    HDC Get()
    {
        if (!taken_) {
            taken_ = true;
            dc_ = ScreenDcOwner(&objects_, objects_.TakeScreenDc());
        }
        return dc_.Get();
    }

private:
    GdiObjects& objects_;
    ScreenDcOwner dc_;
    bool taken_ = false;
};

// One pixel per call.
class PixelScreen final : public PixelSurface {
public:
    explicit PixelScreen(GdiObjects& objects) : dc_(objects) {}

    ColorRef GetPixel(int x, int y) override
    {
        const HDC dc = dc_.Get();
        return dc != nullptr ? ::GetPixel(dc, x, y) : kInvalidColor;
    }

    void SetPixel(int x, int y, ColorRef color) override
    {
        if (const HDC dc = dc_.Get(); dc != nullptr) {
            ::SetPixel(dc, x, y, color);
        }
    }

private:
    ScreenDc dc_;
};

// A DIB stores a pixel as blue, green, red, unused; a COLORREF has red in the low byte.
constexpr std::uint32_t SwapRedBlue(std::uint32_t p)
{
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// GDI's word on the screen: its bits a point, whether it has a palette, and the masks of a bitmap
// made like it (none where the bitmap has no masks, as a 24-bit one).
ScreenLayout ReadLayout(HDC screen)
{
    ScreenLayout layout;
    if (screen == nullptr) {
        return layout;
    }
    layout.palette = (::GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    layout.bitsPerPixel = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    layout.underWine = RunningUnderWine();
    layout.flipSurvived = ScreenFlipSurvives();
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 1, 1);
    if (bitmap == nullptr) {
        layout.bitsPerPixel = 0;
        return layout;
    }
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(info.header);
    auto* asInfo = reinterpret_cast<BITMAPINFO*>(&info);
    // The first call fills the header in, the second the masks.
    bool learnt = ::GetDIBits(screen, bitmap, 0, 1, nullptr, asInfo, DIB_RGB_COLORS) != 0;
    if (learnt && info.header.biCompression == BI_BITFIELDS) {
        learnt = ::GetDIBits(screen, bitmap, 0, 1, nullptr, asInfo, DIB_RGB_COLORS) != 0;
        std::copy(std::begin(info.masks), std::end(info.masks), std::begin(layout.masks));
    }
    ::DeleteObject(bitmap);
    if (!learnt) {
        layout.bitsPerPixel = 0;
    }
    return layout;
}

// The screen as rectangles, for the life of one worker: the screen DC and two memory DCs, each
// with a DIB section (one for what is read, one for a change to flip), are made at the first call
// that needs them, each DIB grows when a rectangle needs more, and all are freed with the object.
// A steady frame makes no GDI object.
class AreaScreenDc final : public AreaScreen {
public:
    explicit AreaScreenDc(GdiObjects& objects) : screen_(objects), read_(objects), change_(objects) {}
    ~AreaScreenDc() override { EndWrite(); }
    AreaScreenDc(const AreaScreenDc&) = delete;
    AreaScreenDc& operator=(const AreaScreenDc&) = delete;

    ScreenFormat Format() override { return DrawableFormat(ReadLayout(screen_.Get())); }

    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        const int width = static_cast<int>(rect.Width());
        const int height = static_cast<int>(rect.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || !read_.Hold(screen, width, height) ||
            !::BitBlt(read_.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
            return false;
        }
        // A read waits for the screen, so every flip before it is there.
        unsent_ = false;
        const DibRows rows = read_.Rows();
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = rows[y];
            for (int x = 0; x < width; ++x) {
                *pixels++ = SwapRedBlue(row[x]);
            }
        }
        return true;
    }

    // The change goes into a DIB and is XORed onto the screen by the screen's own device.
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        const int width = static_cast<int>(rect.Width());
        const int height = static_cast<int>(rect.Height());
        const HDC screen = screen_.Get();
        if (screen == nullptr || !change_.Hold(screen, width, height)) {
            return false;
        }
        const DibRows rows = change_.Rows();
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = rows[y];
            for (int x = 0; x < width; ++x) {
                row[x] = SwapRedBlue(*change++);
            }
        }
        if (!::BitBlt(screen, rect.left, rect.top, width, height, change_.Dc(), 0, 0, SRCINVERT)) {
            return false;
        }
        unsent_ = true;
        sent_ = rect;
        return true;
    }

    // Under Wine each flip reaches the screen at the read after it, which waits for the screen;
    // a flip with no read after it here.
    void EndWrite() override
    {
        if (unsent_) {
            SendNow(screen_.Get(), sent_);
            unsent_ = false;
        }
    }

    // The write must reach the screen now, and not after the next frame's copy has found the
    // screen without it. Windows needs only the batch flushed. Wine queues drawing for the display
    // server until a request that waits for an answer: reading a pixel is one. Its value is not
    // used.
    static void SendNow(HDC screen, const PixelRect& rect)
    {
        ::GdiFlush();
        if (RunningUnderWine()) {
            ::GetPixel(screen, rect.left, rect.top);
        }
    }

private:
    ScreenDc screen_;
    DibBuffer read_;
    DibBuffer change_;
    // Whether a flip may not have reached the screen yet, and where.
    bool unsent_ = false;
    PixelRect sent_;
};

} // namespace

std::unique_ptr<PixelSurface> TakeScreenPixels(GdiObjects& objects) { return std::make_unique<PixelScreen>(objects); }

std::unique_ptr<AreaScreen> TakeScreenAreas(GdiObjects& objects) { return std::make_unique<AreaScreenDc>(objects); }

ScreenLayout ScreenLayoutNow()
{
    const HDC screen = ::GetDC(nullptr);
    const ScreenLayout layout = ReadLayout(screen);
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    return layout;
}

// dwmapi is loaded from System32 only, so that no DLL beside the program is ever loaded.
bool DesktopIsComposited()
{
    const HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dwm == nullptr) {
        return false;
    }
    using IsCompositionEnabled = HRESULT(WINAPI*)(BOOL*);
    const auto query = reinterpret_cast<IsCompositionEnabled>(
        reinterpret_cast<void (*)()>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    BOOL enabled = FALSE;
    const bool composited = query != nullptr && SUCCEEDED(query(&enabled)) && enabled;
    ::FreeLibrary(dwm);
    return composited;
}

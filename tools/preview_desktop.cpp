/*
 * Builds a fixed desktop picture out of filled rectangles, with no fonts or image files. All
 * painting ends in FillRect, which overwrites what is there, so the order of the calls is the
 * stacking order: background, icons, windows from back to front, then the taskbar. Icons and
 * windows sit at fixed coordinates, while the background and taskbar follow the size of the
 * surface. No state is kept between calls, so surfaces of equal size get the same picture.
 */
#include "preview_desktop.h"

#include <cstdint>

#include "color.h"

namespace {

struct Rect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

// Right and bottom edges are exclusive: {70, 24, 230, 170} covers x 70 to 299 and y 24 to 193. A
// width or height of zero or less paints nothing.
void FillRect(MemorySurface& screen, Rect r, ColorRef color)
{
    for (std::int32_t y = r.top; y < r.top + r.height; ++y) {
        for (std::int32_t x = r.left; x < r.left + r.width; ++x) {
            screen.SetPixel(x, y, color);
        }
    }
}

// The one-pixel border lies inside r, so where a rectangle is both filled and framed, the fill has
// to come first or it would erase the border.
void FrameRect(MemorySurface& screen, Rect r, ColorRef color)
{
    FillRect(screen, {r.left, r.top, r.width, 1}, color);
    FillRect(screen, {r.left, r.top + r.height - 1, r.width, 1}, color);
    FillRect(screen, {r.left, r.top, 1, r.height}, color);
    FillRect(screen, {r.left + r.width - 1, r.top, 1, r.height}, color);
}

// Rows of dashes of varying length, like lines of small text. The lengths come from a fixed
// scramble so that every run paints the same picture.
void PaintText(MemorySurface& screen, Rect area, ColorRef ink, std::uint32_t salt)
{
    constexpr std::int32_t kLineHeight = 9;
    for (std::int32_t y = area.top; y + 2 <= area.top + area.height; y += kLineHeight) {
        std::int32_t x = area.left;
        // Lines stop 0 to 39 pixels short of the area, which gives a ragged right margin. A salt
        // of 91 gives 91 >> 3 = 11, so the first line is 11 pixels short.
        const std::int32_t lineEnd = area.left + area.width - static_cast<std::int32_t>((salt >> 3) % 40u);
        while (true) {
            // The unsigned product wraps, which is well defined. Each word is 3 to 16 pixels long
            // and is followed by a gap of 3, so x grows by at least 6 per round and the loop ends.
            // The salt carries over into the next line, so line breaks vary.
            salt = salt * 1103515245u + 12345u;
            const auto word = static_cast<std::int32_t>(3 + (salt >> 16) % 14u);
            if (x + word > lineEnd) {
                break;
            }
            FillRect(screen, {x, y, word, 2}, ink);
            x += word + 3;
        }
    }
}

struct Window {
    Rect frame;
    ColorRef titleColor;
    ColorRef clientColor;
    ColorRef inkColor;
    std::uint32_t textSalt;
};

void PaintWindow(MemorySurface& screen, const Window& w)
{
    constexpr ColorRef kBorder = MakeColor(64, 64, 64);
    constexpr ColorRef kFace = MakeColor(212, 208, 200);
    constexpr ColorRef kTitleText = MakeColor(236, 236, 244);
    constexpr std::int32_t kTitleHeight = 14;
    const Rect& f = w.frame;

    FillRect(screen, f, kFace);
    FrameRect(screen, f, kBorder);
    FillRect(screen, {f.left + 2, f.top + 2, f.width - 4, kTitleHeight}, w.titleColor);
    FillRect(screen, {f.left + 6, f.top + 8, 10 + f.width / 5, 3}, kTitleText);
    for (std::int32_t k = 0; k < 3; ++k) {
        // Placed from the right edge inwards: with left 70 and width 230 the boxes start at x 286,
        // 274 and 262.
        const Rect box = {f.left + f.width - 14 - 12 * k, f.top + 4, 10, 10};
        FillRect(screen, box, kFace);
        FrameRect(screen, box, kBorder);
    }
    // Starts 3 pixels below the title bar and leaves 4 pixels at the sides and bottom: a frame of
    // {70, 24, 230, 170} gives {74, 43, 222, 147}.
    const Rect client = {f.left + 4, f.top + kTitleHeight + 5, f.width - 8, f.height - kTitleHeight - 9};
    FillRect(screen, client, w.clientColor);
    FrameRect(screen, client, MakeColor(128, 128, 128));
    PaintText(screen, {client.left + 5, client.top + 5, client.width - 10, client.height - 8}, w.inkColor, w.textSalt);
}

} // namespace

void PaintDesktop(MemorySurface& screen)
{
    const std::int32_t width = screen.Width();
    const std::int32_t height = screen.Height();
    constexpr std::int32_t kTaskbarHeight = 22;

    FillRect(screen, {0, 0, width, height}, MakeColor(30, 98, 128));
    // A lighter band across the desktop, so that sparks cross two background shades.
    FillRect(screen, {0, height / 2 - 40, width, 80}, MakeColor(46, 120, 150));

    for (std::int32_t k = 0; k < 4; ++k) {
        const Rect icon = {12, 12 + 44 * k, 24, 24};
        FillRect(screen, icon, k % 2 == 0 ? MakeColor(240, 200, 80) : MakeColor(220, 220, 228));
        FrameRect(screen, icon, MakeColor(20, 40, 60));
        FillRect(screen, {8, 40 + 44 * k, 32, 2}, MakeColor(236, 236, 244));
    }

    // Each window covers parts of those painted before it. Together they reach x 449 and y 287, so
    // on a 480 x 320 surface they fit whole above the taskbar, which starts at y 298.
    PaintWindow(screen,
                {{70, 24, 230, 170}, MakeColor(10, 36, 106), MakeColor(255, 255, 255), MakeColor(40, 40, 40), 7u});
    PaintWindow(screen,
                {{250, 70, 200, 150}, MakeColor(0, 84, 147), MakeColor(255, 252, 236), MakeColor(30, 60, 120), 91u});
    PaintWindow(screen,
                {{120, 170, 210, 118}, MakeColor(96, 24, 64), MakeColor(28, 28, 32), MakeColor(120, 220, 120), 1234u});

    FillRect(screen, {0, height - kTaskbarHeight, width, kTaskbarHeight}, MakeColor(212, 208, 200));
    FillRect(screen, {0, height - kTaskbarHeight, width, 1}, MakeColor(255, 255, 255));
    const Rect start = {3, height - kTaskbarHeight + 3, 48, kTaskbarHeight - 6};
    FrameRect(screen, start, MakeColor(64, 64, 64));
    FillRect(screen, {start.left + 6, start.top + 6, 34, 3}, MakeColor(20, 20, 20));
    FrameRect(screen, {width - 70, height - kTaskbarHeight + 3, 66, kTaskbarHeight - 6}, MakeColor(128, 128, 128));
}

#pragma once

#include <cstdint>

#include "area_screen.h"

// What Windows says of how the screen stores a point: the bits a point, whether there is a palette
// and the masks of a bitmap made like the screen. Under Wine, and there alone, a flip onto some
// screens brings the X driver down, whatever GDI reports: 64-bit Wine 8 dies of it at X depths 15
// and 30, where GDI reports 16 bits with 5-5-5 masks and 32 bits with 8 bits a channel, as at
// depths 16 and 24. So under Wine a flip that changes nothing is tried first.
struct ScreenLayout {
    int bitsPerPixel = 0; // 0: not learnt
    bool palette = false;
    std::uint32_t masks[3] = {}; // red, green, blue; all 0 where the bitmap has none
    bool underWine = false;
    bool flipSurvived = false; // under Wine: the tried flip left its process running
};

// The format the sparks may be drawn in on a screen so laid out, one the write-back keeps track
// of: true colour, 5-6-5 or 5-5-5. Under Wine only where the tried flip survived, and a screen of
// 16 bits as 5-5-5, which compares only the bits both keep: Wine gives those masks at 15 and 16
// alike. A palette, or a layout not wholly learnt, is no known format.
ScreenFormat DrawableFormat(const ScreenLayout& layout);

// Whether a layer over a screen so laid out shows the sparks alone: not over a palette, where Wine
// shows every point of the layer, black where nothing is drawn.
bool LayerShowsOver(const ScreenLayout& layout);

// Under Wine, whether a flip that changes nothing, made on the screen, leaves its process running.
// Learnt once for the process: by LearnScreenFlipApart, or else at the first call by trying it
// here, which ends this process where it does not survive. True on Windows.
bool ScreenFlipSurvives();

// The argument with which the program only tries the flip, answers in its exit code and ends.
inline constexpr const wchar_t* kTryScreenFlip = L"/try-screen-flip";
[[noreturn]] void TryScreenFlip();

// Under Wine, learns ScreenFlipSurvives() in a start of the program's own file with
// kTryScreenFlip, which dies in the program's place if the flip brings Wine down. A start that
// gives no answer counts as a flip that did not survive. Nothing is started on Windows.
void LearnScreenFlipApart();

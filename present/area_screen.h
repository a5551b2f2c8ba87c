#pragma once

#include <cstdint>

#include "pixel_surface.h"

// How a screen stores a colour: how many of the top bits of each channel it keeps. A point reads
// back with the kept bits of what was written and the others filled in by the screen. No bits: a
// format a write-back cannot be checked against, such as a palette's, or one that could not be
// learnt; nothing is drawn on such a screen.
struct ScreenFormat {
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;

    bool Known() const { return redBits > 0 && greenBits > 0 && blueBits > 0; }
    // Whether two colours are stored as one.
    bool Same(ColorRef a, ColorRef b) const { return ((a ^ b) & Mask()) == 0; }
    // What a point written with `color` reads back as, where the screen fills the bits it does not
    // keep by repeating the top ones, as a 16-bit screen under Wine does.
    ColorRef Stored(ColorRef color) const;

    friend bool operator==(const ScreenFormat&, const ScreenFormat&) = default;

private:
    ColorRef Mask() const;
};

inline constexpr ScreenFormat kTrueColor{8, 8, 8};
inline constexpr ScreenFormat kHighColor565{5, 6, 5};
inline constexpr ScreenFormat kHighColor555{5, 5, 5};

class WriteSteps;

// The screen as rectangles, all a batched surface needs of it; reads and flips are made inside the
// screen. None of these calls keeps any state of a frame: what to write, and what was seen, is the
// caller's.
class AreaScreen {
public:
    virtual ~AreaScreen() = default;
    // How the screen stores colours now.
    virtual ScreenFormat Format() = 0;
    // Copies the rectangle into `pixels` row by row, top row first. False when the screen cannot be
    // read.
    virtual bool Read(const PixelRect& rect, ColorRef* pixels) = 0;
    // XORs each point of the rectangle with its change, given row by row, in one call of the
    // screen's own: a point whose change is zero stays as it is, whatever is painted there. False
    // when nothing was flipped.
    virtual bool Flip(const PixelRect& rect, const ColorRef* change) = 0;
    // Every flip made so far is on the screen when this returns.
    virtual void EndWrite() = 0;
    // Who is told each step of the write-backs made on this screen (write_steps.h); none but a
    // test's or a benchmark's screen.
    virtual WriteSteps* TellStepsTo() { return nullptr; }
};
